#include "args/dispatch.h"

#include <algorithm>
#include <array>
#include <optional>

#include "args/path_arg.h"
#include "args/stems.h"
#include "args/switches.h"

namespace kelmar {

namespace {

// What the arguments after the leading switches may be.
enum class Rest {
  kNothing,
  kDirectoryOrStem,          // one: a directory if it is one, else the single stem
  kStemOnly,                 // one: the single stem, tried as a directory only if a path
  kStemAndDirectoryOrStems,  // two: the last a directory and one stem, else two stems
  kStemsThenDirectory,       // three: two stems, then a directory that must exist
  kHelp,                     // a form the command line does not have
};

// By the number of arguments (row) and of leading switches found (column). Only the first
// two places are tried as switches, and the second only after the first was one.
constexpr std::array<std::array<Rest, 3>, 6> kForms = {{
    {Rest::kNothing, Rest::kHelp, Rest::kHelp},
    {Rest::kDirectoryOrStem, Rest::kNothing, Rest::kHelp},
    {Rest::kStemAndDirectoryOrStems, Rest::kDirectoryOrStem, Rest::kNothing},
    {Rest::kStemsThenDirectory, Rest::kStemAndDirectoryOrStems, Rest::kStemOnly},
    {Rest::kHelp, Rest::kStemsThenDirectory, Rest::kStemAndDirectoryOrStems},
    {Rest::kHelp, Rest::kHelp, Rest::kStemsThenDirectory},
}};

void TakeDirectory(const PathArg& tested, Options& options) {
  options.directory = tested.shown;
  options.directoryAsWritten = tested.asWritten;
}

// The refusal of a path that names no directory: missing, or too long to be looked at.
ArgumentError MissingPath(PathArg tested) {
  using Kind = ArgumentError::Kind;
  return ArgumentError{tested.tooLong ? Kind::kPathTooLong : Kind::kMissingPath,
                       std::move(tested.shown),
                       {},
                       std::move(tested.asWritten)};
}

// An argument in a stem's place that can only be a path (IsPathForm) is no stem: it is
// refused as the path it is, before any stem is taken. One that names no directory gets
// the message of a missing path; a directory where a stem must stand is a form the command
// line does not have.
Result<void> RefusePathsAsStems(FileArea& area, std::span<const std::string> stems) {
  for (const std::string& stem : stems) {
    if (!IsPathForm(stem)) continue;
    KELMAR_TRY_ASSIGN(tested, TestPath(area, stem));
    if (tested.isDirectory) return ArgumentError{ArgumentError::Kind::kShowHelp, {}, {}, {}};
    return MissingPath(std::move(tested));
  }
  return {};
}

// Takes what follows the switches, by its form, into the options.
Result<void> TakeRest(FileArea& area, Rest form, std::span<const std::string> rest,
                      Options& options) {
  switch (form) {
    case Rest::kNothing:
      return {};
    case Rest::kStemOnly:
      if (!IsPathForm(rest[0])) return TakeOneStem(rest[0], options);
      // An argument that can only be a path is tried as the directory after all.
      [[fallthrough]];
    case Rest::kDirectoryOrStem: {
      KELMAR_TRY_ASSIGN(tested, TestPath(area, rest[0]));
      if (tested.isDirectory) {
        TakeDirectory(tested, options);
        return {};
      }
      if (IsPathForm(rest[0])) return MissingPath(std::move(tested));
      // A name that is no directory becomes the stem as the path test left it, upper-cased:
      // a refusal shows it so.
      return TakeOneStem(tested.path, options);
    }
    case Rest::kStemAndDirectoryOrStems: {
      KELMAR_TRY_ASSIGN(tested, TestPath(area, rest[1]));
      if (!tested.isDirectory && IsPathForm(rest[1])) return MissingPath(std::move(tested));
      KELMAR_TRY(RefusePathsAsStems(area, rest.first(1)));
      if (!tested.isDirectory) return TakeTwoStems(rest[0], rest[1], options);
      TakeDirectory(tested, options);
      return TakeOneStem(rest[0], options);
    }
    case Rest::kStemsThenDirectory: {
      KELMAR_TRY(RefusePathsAsStems(area, rest.first(2)));
      KELMAR_TRY(TakeTwoStems(rest[0], rest[1], options));
      KELMAR_TRY_ASSIGN(tested, TestPath(area, rest[2]));
      if (!tested.isDirectory) return MissingPath(std::move(tested));
      TakeDirectory(tested, options);
      return {};
    }
    case Rest::kHelp:
      break;
  }
  return ArgumentError{ArgumentError::Kind::kShowHelp, {}, {}, {}};
}

}  // namespace

Result<Options> ClassifyArguments(FileArea& area, std::span<const std::string> args,
                                  std::size_t dashSwitches) {
  Options options;
  if (args.size() > 5) return ArgumentError{ArgumentError::Kind::kShowHelp, {}, {}, {}};
  std::span<const std::string> dashed = args.first(std::min(dashSwitches, args.size()));
  if (std::ranges::find(dashed, "-") != dashed.end()) {
    return ArgumentError{ArgumentError::Kind::kLoneDash, "-", {}, {}};
  }
  auto isSwitch = [&](std::size_t at) {
    return IsSwitch(args[at]) || (at < dashed.size() && IsDashSwitch(args[at]));
  };
  std::size_t switches = 0;
  while (switches < args.size() && switches < 2 && isSwitch(switches)) {
    KELMAR_TRY(ParseSwitch(args[switches], options));
    ++switches;
  }
  for (std::size_t at = switches; at < dashed.size(); ++at) {
    if (IsDashSwitch(args[at])) return ArgumentError{ArgumentError::Kind::kShowHelp, {}, {}, {}};
  }
  KELMAR_TRY(TakeRest(area, kForms[args.size()][switches], args.subspan(switches), options));
  return options;
}

}  // namespace kelmar
