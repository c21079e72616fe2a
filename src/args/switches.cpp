#include "args/switches.h"

#include "dos/ascii.h"

namespace kelmar {

namespace {

using Kind = ArgumentError::Kind;

std::optional<ArgumentError> SetArchiveLetter(std::string_view arg, Options& options) {
  options.archiveLetter = ToUpperAscii(arg[1]);
  return std::nullopt;
}

std::optional<ArgumentError> SetUnarchived(std::string_view, Options& options) {
  options.unarchived = true;
  return std::nullopt;
}

std::optional<ArgumentError> SetOffset(std::string_view arg, Options& options) {
  char digit = arg.size() > 2 ? arg[2] : '\0';
  if (digit < '0' || digit > '6') return ArgumentError{Kind::kInvalidOffset, {}, {}, {}};
  options.offset = digit - '0';
  return std::nullopt;
}

std::optional<ArgumentError> SetNewsMode(std::string_view arg, Options& options) {
  std::string base = arg.size() > 2 ? ToUpperAscii(arg.substr(2)) : std::string(kDefaultNewsBase);
  if (base.size() > 7) return ArgumentError{Kind::kNewsBaseTooLong, std::move(base), {}, {}};
  if (base.size() < 2) return ArgumentError{Kind::kNewsBaseTooShort, std::move(base), {}, {}};
  options.newsBase = std::move(base);
  return std::nullopt;
}

std::optional<ArgumentError> AskForHelp(std::string_view, Options&) {
  return ArgumentError{Kind::kHelpScreen, {}, {}, {}};
}

constexpr std::array<SwitchHelp, 2> Help(std::string_view usage, std::string_view meaning) {
  return {{{usage, meaning}, {}}};
}

constexpr Switch kSwitches[] = {
    {'H', AskForHelp, Help("/H", "this help screen"), false},
    {'O', SetOffset, Help("/On", "use n days (0-6) offset from Friday"), false},
    {'F',
     SetNewsMode,
     {{{"/F", "look for FNEWS???.???"}, {"/Fsnews", "look for SNEWS???.???"}}},
     true},
    {'A', SetArchiveLetter, Help("/A", "look for NODEDIFF.A?? NODELIST.A??"), true},
    {'D', SetArchiveLetter, Help("/D", "look for NODEDIFF.D?? NODELIST.D??"), true},
    {'L', SetArchiveLetter, Help("/L", "look for NODEDIFF.L?? NODELIST.L??"), true},
    {'J', SetArchiveLetter, Help("/J", "look for NODEDIFF.J?? NODELIST.J??"), true},
    {'N', SetUnarchived, Help("/N", "look for NODEDIFF.nnn (unarchived)"), true},
    {'P', SetArchiveLetter, Help("/P", "look for NODEDIFF.P?? NODELIST.P??"), true},
    {'Z', SetArchiveLetter, Help("/Z", "look for NODEDIFF.Z?? NODELIST.Z??"), true},
    {'?', AskForHelp, {}, false},
};

}  // namespace

std::span<const Switch> SwitchTable() { return kSwitches; }

bool IsSwitch(std::string_view arg) {
  return !arg.empty() && arg[0] == '/' && arg.find('/', 1) == std::string_view::npos;
}

std::optional<ArgumentError> ParseSwitch(std::string_view arg, Options& options) {
  char key = arg.size() > 1 ? ToUpperAscii(arg[1]) : '\0';
  for (const Switch& row : kSwitches) {
    if (row.key == key) return row.apply(arg, options);
  }
  return ArgumentError{Kind::kInvalidSwitch, {}, {}, {}};
}

}  // namespace kelmar
