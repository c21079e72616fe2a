/*
 * Holds the one constant table of DOS switches and long options, which argument reading and the
 * help screen both work from. A row ties an option's name to its help texts and to the setter that
 * stores its effect. The lookups hand back a row, and the caller then runs its setter: switch
 * setters write into Options and may refuse the argument, while long setters write into
 * LongOptions and cannot. The table is split once, at compile time, into switches followed by long
 * options, and both the lookups and the help lines depend on that order.
 */
#include "args/option_table.h"

#include "text/ascii.h"

namespace kelmar {

namespace {

using Kind = ArgumentError::Kind;

// One setter serves all six archive rows because it takes the letter from the argument itself:
// "/z" stores 'Z'. It reads arg[1] unchecked, so the argument must have at least two characters.
Result<void> SetArchiveLetter(std::string_view arg, Options& options) {
  options.archiveLetter = ToUpperAscii(arg[1]);
  return {};
}

// Sets a flag of its own and leaves archiveLetter as it is.
Result<void> SetUnarchived(std::string_view, Options& options) {
  options.unarchived = true;
  return {};
}

Result<void> SetOffset(std::string_view arg, Options& options) {
  // A bare "/O" has no third character; the '\0' put in its place lies below '0', so the range
  // check refuses it like any other non-digit. "/O3" stores 3, and "/O7" is refused.
  char digit = arg.size() > 2 ? arg[2] : '\0';
  if (digit < '0' || digit > '6') return ArgumentError{Kind::kInvalidOffset, {}, {}, {}};
  options.offset = digit - '0';
  return {};
}

Result<void> SetNewsMode(std::string_view arg, Options& options) {
  // The base is upper-cased before its length is checked, so a refusal shows it in capitals.
  // "/Fsnews" gives "SNEWS", 5 characters, and is taken; "/Fx" is too short with 1, and
  // "/Fabcdefgh" too long with 8. newsBase is written only after both checks pass.
  std::string base = arg.size() > 2 ? ToUpperAscii(arg.substr(2)) : std::string(kDefaultNewsBase);
  if (base.size() > 7) return ArgumentError{Kind::kNewsBaseTooLong, std::move(base), {}, {}};
  if (base.size() < 2) return ArgumentError{Kind::kNewsBaseTooShort, std::move(base), {}, {}};
  options.newsBase = std::move(base);
  return {};
}

// Help asked for by a switch travels as a refusal, which ends the classifying of the arguments at
// once. The long form only sets a flag, so the arguments after it are still read.
Result<void> AskForHelp(std::string_view, Options&) {
  return ArgumentError{Kind::kShowHelp, {}, {}, {}};
}

void SetDryRun(std::string_view, LongOptions& options) { options.dryRun = true; }
void SetQuiet(std::string_view, LongOptions& options) { options.quiet = true; }
// ReadLongOptions refuses a missing or empty value before it calls a setter, so the file name here
// has at least one character.
void SetLogFile(std::string_view file, LongOptions& options) { options.logFile = file; }
void AskForLongHelp(std::string_view, LongOptions& options) { options.help = true; }
void AskForVersion(std::string_view, LongOptions& options) { options.version = true; }

// The null in third place is the long setter, which a switch does not have. A switch with a single
// form leaves the second one empty, and the help screen skips a form whose usage is empty.
constexpr OptionRow Switch(std::string_view name, SwitchSetter set, bool helpNamesListing,
                           OptionForm form, OptionForm second = {}) {
  return {name, set, nullptr, {form, second}, helpNamesListing};
}

// The setter may be null: ReadLongOptions takes a row without one as the end of the long options,
// which is how "--" works.
constexpr OptionRow LongOption(std::string_view name, LongOptionSetter set, OptionForm form) {
  return {name, nullptr, set, {form, {}}, false};
}

// The six archive letters share one item of the manual, whose text the first gives.
constexpr std::string_view kLetters = "/A, /D, /J, /L, /P, /Z";
constexpr std::string_view kHelpSwitches = "/H, /h, /?";

// The help screen prints its lines in the order of these rows. "/?" and "--" have an empty usage
// and so get no help line, though both are still found by the lookups. A name that ends in '='
// belongs to an option with a value, and ReadLongOptions takes what follows that name as the
// value.
constexpr OptionRow kOptions[] = {
    Switch("/H", AskForHelp, false,
           {"/H", "this help screen", kHelpSwitches, "Show the help screen."}),
    Switch("/O", SetOffset, false,
           {"/On", "use n days (0-6) offset from Friday", "/On",
            "The release day is n days (0 to 6) after Friday."}),
    Switch("/F", SetNewsMode, true,
           {"/F", "look for FNEWS???.???", "/F",
            "News mode: find the newest file named FNEWS*.* in the file area (the one "
            "modified last; among equal times the greatest name) and copy its name into the "
            "first news entry of the listing, keeping the entry's extension."},
           {"/Fsnews", "look for SNEWS???.???", "/Fname",
            "News mode with another news base name of 2 to 7 characters, for example "
            "/Fsnews."}),
    Switch("/A", SetArchiveLetter, true,
           {"/A", "look for NODEDIFF.A?? NODELIST.A??", kLetters,
            "Look for NODEDIFF and NODELIST files with that archive letter (default A)."}),
    Switch("/D", SetArchiveLetter, true,
           {"/D", "look for NODEDIFF.D?? NODELIST.D??", kLetters, ""}),
    Switch("/L", SetArchiveLetter, true,
           {"/L", "look for NODEDIFF.L?? NODELIST.L??", kLetters, ""}),
    Switch("/J", SetArchiveLetter, true,
           {"/J", "look for NODEDIFF.J?? NODELIST.J??", kLetters, ""}),
    Switch("/N", SetUnarchived, true,
           {"/N", "look for NODEDIFF.nnn (unarchived)", "/N",
            "Unarchived files: entries end in three digits (NODEDIFF.131)."}),
    Switch("/P", SetArchiveLetter, true,
           {"/P", "look for NODEDIFF.P?? NODELIST.P??", kLetters, ""}),
    Switch("/Z", SetArchiveLetter, true,
           {"/Z", "look for NODEDIFF.Z?? NODELIST.Z??", kLetters, ""}),
    Switch("/?", AskForHelp, false, {"", "", kHelpSwitches, ""}),
    LongOption("--dry-run", SetDryRun,
               {"--dry-run", "all but the writes; ends as the run would", "--dry-run",
                "Do the whole run, the listing opened for update and read, but write nothing: "
                "the report lines are shown, the success line says the listing would be "
                "updated and that nothing was written, and the exit status is the one the real "
                "run would give (a read-only listing still gives 3). It takes the listing's lock "
                "as the real run does, waiting as long, and looks at the listing again under "
                "it: a lock held throughout, or a listing edited, cut short or replaced after "
                "the scan, ends it with 1 as it ends the real run. No write, sync or truncate "
                "reaches the listing; what only a write can show, a file system that drops "
                "writes, is the one thing a dry run cannot tell."}),
    LongOption("--log=", SetLogFile,
               {"--log=FILE", "one line per run appended to FILE", "--log=file, --log file",
                "Append one line for the run to file, made if missing (mode 0644 less the "
                "umask), in one write, so that runs on several areas at once never mix their "
                "lines: the local time, the program and its process number, the file area, the "
                "exit status and what it means, and for an update the entries changed; a dry "
                "run says so. The file is opened for appending only, as the shell's >> opens "
                "it, so a log the runner may write but not read takes the line. Its name's "
                "symbolic links are followed as the listing's are: a link whose owner is "
                "neither root nor the owner of the file it leads to is refused, nothing "
                "appended, and a run whose arguments were accepted ends with 2 before anything "
                "is done; a run refused earlier keeps its status. A log that cannot be written "
                "otherwise, or that memory runs out for, gets a line on standard error and "
                "changes neither the listing nor the exit status."}),
    LongOption("--quiet", SetQuiet,
               {"--quiet", "a line for each rewrite and one for the outcome", "--quiet",
                "No banner, no report lines, no help hint and no blank lines: one line for "
                "each rewrite and one for the outcome, a refusal's line included, so that a "
                "cron mail, a mailer's log or the journal holds only what matters. The help "
                "screen, asked for or after a refused switch, is still shown, without its blank "
                "lines. The exit status and standard error are those of the same run without "
                "it."}),
    LongOption("--help", AskForLongHelp,
               {"--help", "this help", "--help",
                "Show the help screen and exit 0, or 1 when it cannot be written."}),
    LongOption("--version", AskForVersion,
               {"--version", "the version line", "--version",
                "Print the version line and exit 0, or 1 when it cannot be written."}),
    LongOption("--", nullptr,
               {"", "", "--", "Ends the long options: what follows is the DOS command line."}),
};

// The switches come first, then the long options: the table is split where they begin.
constexpr std::size_t CountSwitches() {
  // Counts the rows before the first long option. The bound is tested first, so a table without
  // long options would stop at its end instead of reading past it.
  std::size_t count = 0;
  while (count < std::size(kOptions) && !kOptions[count].IsLongOption()) ++count;
  return count;
}
// With the rows above this is 11, "/H" to "/?", which leaves 6 long options.
constexpr std::size_t kSwitchCount = CountSwitches();
constexpr bool OnlyLongOptionsFrom(std::size_t first) {
  for (std::size_t i = first; i < std::size(kOptions); ++i) {
    if (!kOptions[i].IsLongOption()) return false;
  }
  return true;
}
// A switch added below the first long option would fall into the long part, where FindSwitch does
// not look and the help screen would print it among the long options. The build stops here
// instead.
static_assert(OnlyLongOptionsFrom(kSwitchCount), "the switches come first, then the long options");

}  // namespace

// The spans view a constant with static storage, so they and the row pointers taken from them stay
// valid for the whole run.
std::span<const OptionRow> OptionTable() { return kOptions; }
std::span<const OptionRow> SwitchTable() { return OptionTable().first(kSwitchCount); }
std::span<const OptionRow> LongOptionTable() { return OptionTable().subspan(kSwitchCount); }

// The key is compared exactly as given, with no folding of case here. Null means that no switch
// has it.
const OptionRow* FindSwitch(char key) {
  for (const OptionRow& row : SwitchTable()) {
    if (row.Key() == key) return &row;
  }
  return nullptr;
}

const OptionRow* FindLongOption(std::string_view arg) {
  for (const OptionRow& row : LongOptionTable()) {
    // An option with a value is found with the value attached or by its bare name: "--log=run.txt"
    // and "--log" both find the log row, but "--logs" does not. Any other option must match in
    // full, so "--quiet=1" finds nothing. The full match also keeps the "--" row from taking every
    // argument that begins with two dashes.
    bool found =
        row.TakesValue() ? arg.starts_with(row.name) || arg == row.BareName() : arg == row.name;
    if (found) return &row;
  }
  // ReadLongOptions turns this null into the refusal of an unknown long option.
  return nullptr;
}

}  // namespace kelmar
