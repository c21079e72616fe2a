#include "run/dispatch.h"

#include <array>

#include "args/path_arg.h"
#include "args/stems.h"
#include "args/switches.h"
#include "console/help.h"
#include "console/message.h"

namespace kelmar {

namespace {

// What the arguments after the leading switches may be.
enum class Rest {
  kNothing,
  kDirectoryOrStem,          // one: a directory if it is one, else the single stem
  kStemOnly,                 // one: the single stem, never tried as a directory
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

bool IsSwitch(RunState& run, const std::string& arg) {
  run.argBuffer = arg;
  ParseSwitch(run);
  return run.flags.notOption == 'n';
}

bool IsDirectory(RunState& run, const std::string& arg) {
  run.argBuffer = arg;
  TestPath(run);
  return run.flags.pathGiven == 'y';
}

void TakeStem(RunState& run, const std::string& arg) {
  run.argBuffer = arg;
  TakeOneStem(run);
}

void TakeStems(RunState& run, const std::string& first, const std::string& second) {
  run.argBuffer = first;
  TakeTwoStems(run, second);
}

[[noreturn]] void ReportMissingPath(RunState& run) {
  WriteMessage(run.os,
               {{kLightRed, " Path: "}, {kWhite, run.argBuffer}, {kLightRed, " does not exist."}});
  ShowHelpHint(run.os);
  run.os.EndRun(2);
}

}  // namespace

void ClassifyArguments(RunState& run, std::span<const std::string> args) {
  if (args.size() > 5) ShowHelpScreen(run.os, run.listingName);
  std::size_t switches = 0;
  while (switches < args.size() && switches < 2 && IsSwitch(run, args[switches])) ++switches;
  std::span<const std::string> rest = args.subspan(switches);

  switch (kForms[args.size()][switches]) {
    case Rest::kNothing:
      return;
    case Rest::kDirectoryOrStem:
      // A name that is no directory becomes the stem as the path test left it, upper-cased.
      if (!IsDirectory(run, rest[0])) TakeOneStem(run);
      return;
    case Rest::kStemOnly:
      TakeStem(run, rest[0]);
      return;
    case Rest::kStemAndDirectoryOrStems:
      if (IsDirectory(run, rest[1])) {
        TakeStem(run, rest[0]);
      } else {
        TakeStems(run, rest[0], rest[1]);
      }
      return;
    case Rest::kStemsThenDirectory:
      TakeStems(run, rest[0], rest[1]);
      if (!IsDirectory(run, rest[2])) ReportMissingPath(run);
      return;
    case Rest::kHelp:
      ShowHelpScreen(run.os, run.listingName);
  }
}

}  // namespace kelmar
