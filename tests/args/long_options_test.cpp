/*
 * Checks the long options that may stand before the DOS command line, and the table that options
 * are looked up in. ReadLongOptions gets whole argument lists, and the test compares both the
 * options it sets and the arguments it leaves over. The table test then looks up each row by its
 * own spelling and expects that same row back.
 */
#include "args/long_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "args/option_table.h"

namespace kelmar::testing {
namespace {

// Fields a case does not name keep their defaults, so each case also checks that no other option
// was set.
struct LongCase {
  std::vector<std::string> args;
  std::vector<std::string> dosArgs;  // what is left for the DOS command line
  bool dryRun = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> logFile;
  std::optional<std::string> unknown;
};

TEST(ReadLongOptions, EachOptionAndWhereTheyEnd) {
  const LongCase cases[] = {
      {.args = {}},
      {.args = {"/Z", "--help"}, .dosArgs = {"/Z", "--help"}},  // none after a DOS argument
      {.args = {"--dry-run", "/Z"}, .dosArgs = {"/Z"}, .dryRun = true},
      {.args = {"--help", "--version"}, .help = true, .version = true},
      {.args = {"--log=/var/log/k.log"}, .logFile = "/var/log/k.log"},
      {.args = {"--log=a", "--log=b"}, .logFile = "b"},
      {.args = {"--log="}, .unknown = "--log="},  // a value is needed
      {.args = {"--log"}, .unknown = "--log"},
      {.args = {"--dry-run=yes"}, .unknown = "--dry-run=yes"},
      {.args = {"--helpme", "--bogus"}, .unknown = "--helpme"},  // the first is named
      {.args = {"--", "--help", "/Z"}, .dosArgs = {"--help", "/Z"}},
      {.args = {"--dry-run", "--", "--"}, .dosArgs = {"--"}, .dryRun = true},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    LongOptions options = ReadLongOptions(c.args);
    EXPECT_EQ(std::vector<std::string>(options.dosArgs.begin(), options.dosArgs.end()), c.dosArgs);
    EXPECT_EQ(options.dryRun, c.dryRun);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.logFile, c.logFile);
    EXPECT_EQ(options.unknown, c.unknown);
  }
}

// A row that shares a name or a letter with an earlier one could never be reached.
TEST(OptionTable, EveryOptionIsFoundByItsOwnRow) {
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(std::string(row.name));
    if (row.IsLongOption()) {
      std::string written(row.name);
      // An option with a value is not found by its bare name, so some value has to follow.
      if (row.TakesValue()) written += "FILE";
      // The address is compared, not the contents: an earlier row that matches the same text would
      // be returned in its place and fail here.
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
