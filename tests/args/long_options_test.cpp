#include "args/long_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "args/option_table.h"

namespace kelmar::testing {
namespace {

struct LongCase {
  std::vector<std::string> args;
  std::vector<std::string> dosArgs;  // what is left for the DOS command line
  std::size_t dashSwitches = 0;      // how many of them stood before "--"
  bool dryRun = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> logFile;
  std::optional<std::string> refused;
  bool valueMissing = false;
};

TEST(ReadLongOptions, EachOptionWhereverItStandsAndWhereTheyEnd) {
  const LongCase cases[] = {
      {.args = {}},
      {.args = {"--dry-run", "/Z"}, .dosArgs = {"/Z"}, .dashSwitches = 1, .dryRun = true},
      // Wherever they stand before "--", as getopt_long reads them.
      {.args = {"/Z", "--dry-run"}, .dosArgs = {"/Z"}, .dashSwitches = 1, .dryRun = true},
      {.args = {"/Z", "nd", "--quiet", "area"},
       .dosArgs = {"/Z", "nd", "area"},
       .dashSwitches = 3,
       .quiet = true},
      {.args = {"--help", "--version"}, .help = true, .version = true},
      {.args = {"--log=/var/log/k.log"}, .logFile = "/var/log/k.log"},
      {.args = {"--log", "/var/log/k.log", "/Z"},
       .dosArgs = {"/Z"},
       .dashSwitches = 1,
       .logFile = "/var/log/k.log"},
      // The next argument is the value whatever it holds, as getopt_long takes it.
      {.args = {"--log", "--dry-run"}, .logFile = "--dry-run"},
      {.args = {"--log", "-Z"}, .logFile = "-Z"},
      {.args = {"--log=a", "--log", "b"}, .logFile = "b"},
      {.args = {"--log="}, .refused = "--log=", .valueMissing = true},
      {.args = {"--log"}, .refused = "--log", .valueMissing = true},
      {.args = {"/Z", "--log"},
       .dosArgs = {"/Z"},
       .dashSwitches = 1,
       .refused = "--log",
       .valueMissing = true},
      {.args = {"--log", ""}, .refused = "--log", .valueMissing = true},
      {.args = {"--dry-run=yes"}, .refused = "--dry-run=yes"},
      {.args = {"--quiet=yes"}, .refused = "--quiet=yes"},
      {.args = {"--logfile"}, .refused = "--logfile"},
      {.args = {"--helpme", "--bogus"}, .refused = "--helpme"},  // the first is named
      {.args = {"--frob", "--log"}, .refused = "--frob"},
      {.args = {"--log", "--frob"}, .logFile = "--frob"},  // a value, not an option
      // "--" ends them, wherever it stands; what follows it is the DOS command line's.
      {.args = {"--", "--help", "/Z"}, .dosArgs = {"--help", "/Z"}},
      {.args = {"--dry-run", "--", "--"}, .dosArgs = {"--"}, .dryRun = true},
      {.args = {"-Z", "nd", "--", "-x", "--quiet"},
       .dosArgs = {"-Z", "nd", "-x", "--quiet"},
       .dashSwitches = 2},
      // A single dash is the DOS command line's, whatever follows it.
      {.args = {"-", "-Z", "-quiet"}, .dosArgs = {"-", "-Z", "-quiet"}, .dashSwitches = 3},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    LongOptions options = ReadLongOptions(c.args);
    EXPECT_EQ(options.dosArgs, c.dosArgs);
    EXPECT_EQ(options.dashSwitches, c.dashSwitches);
    EXPECT_EQ(options.dryRun, c.dryRun);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.logFile, c.logFile);
    EXPECT_EQ(options.refused, c.refused);
    EXPECT_EQ(options.valueMissing, c.valueMissing);
  }
}

// A row that shares a name or a letter with an earlier one could never be reached.
TEST(OptionTable, EveryOptionIsFoundByItsOwnRow) {
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(std::string(row.name));
    if (row.IsLongOption()) {
      std::string written(row.name);
      if (row.TakesValue()) {
        written += "FILE";
        EXPECT_EQ(FindLongOption(row.BareName()), &row);  // the value in the next argument
      }
      EXPECT_EQ(FindLongOption(written), &row);
      EXPECT_EQ(row.setSwitch, nullptr);
    } else {
      EXPECT_EQ(FindSwitch(row.Key()), &row);
      EXPECT_NE(row.setSwitch, nullptr);
      EXPECT_EQ(row.setLong, nullptr);
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
