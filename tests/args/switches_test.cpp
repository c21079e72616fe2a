/*
 * Checks what a slash switch does to Options, or which exit code and text it ends the run with.
 * Cases go through IsSwitch and then ParseSwitch, and the result is read back through WeeklyBase,
 * OffsetRing and the news base. The last test looks up the switch table's letters in the manual's
 * source.
 */
#include "args/switches.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "calendar/calendar.h"
#include "support/expected.h"
#include "support/stage.h"
#include "support/unused_switch.h"

namespace kelmar::testing {
namespace {

// The defaults are what Options gives before a switch changes it, so a row names just what its
// switch alters.
struct SwitchCase {
  std::string arg;
  std::optional<int> code;
  std::string output;  // for the switches that end the run
  std::string diffBase = "NODEDIFF.A";
  std::string ringStart = "Fri";
  bool unarchived = false;
  bool newsMode = false;
  std::string newsBase = "FNEWS";
  bool notOption = false;
};

TEST(ParseSwitch, EachSwitchAndEachRefusal) {
  // Letters work in either case, and text after a letter that takes no value is ignored, as in
  // /Dxyz. /O reads one digit from 0 to 6 as days after Friday: /O3 gives Mon, and /O61 reads the
  // 6 and gives Thu. A news base has two to seven characters; its ASCII letters are raised and
  // other bytes kept.
  const SwitchCase cases[] = {
      {.arg = "/a", .diffBase = "NODEDIFF.A"},
      {.arg = "/A", .diffBase = "NODEDIFF.A"},
      {.arg = "/d", .diffBase = "NODEDIFF.D"},
      {.arg = "/Dxyz", .diffBase = "NODEDIFF.D"},
      {.arg = "/l", .diffBase = "NODEDIFF.L"},
      {.arg = "/J", .diffBase = "NODEDIFF.J"},
      {.arg = "/p", .diffBase = "NODEDIFF.P"},
      {.arg = "/Z", .diffBase = "NODEDIFF.Z"},
      {.arg = "/Nabc", .unarchived = true},
      {.arg = "/O3", .ringStart = "Mon"},
      {.arg = "/o0", .ringStart = "Fri"},
      {.arg = "/O61", .ringStart = "Thu"},
      {.arg = "/O", .code = 7, .output = InvalidOffset()},
      {.arg = "/O7", .code = 7, .output = InvalidOffset()},
      {.arg = "/Ox", .code = 7, .output = InvalidOffset()},
      {.arg = "/F", .newsMode = true, .newsBase = "FNEWS"},
      {.arg = "/Fsnews", .newsMode = true, .newsBase = "SNEWS"},
      {.arg = "/fab", .newsMode = true, .newsBase = "AB"},
      {.arg = "/Fabcdefg", .newsMode = true, .newsBase = "ABCDEFG"},
      {.arg = "/Fx", .code = 2, .output = NewsBaseTooShort("X")},
      {.arg = "/Fabcdefgh", .code = 2, .output = NewsBaseTooLong("ABCDEFGH")},
      {.arg = "/F\xe9t\xe9", .newsMode = true, .newsBase = "\xe9T\xe9"},
      {.arg = "/", .code = 7, .output = InvalidSwitch()},
      {.arg = UnusedSwitch(), .code = 7, .output = InvalidSwitch()},
      {.arg = "//", .notOption = true},  // a path: no switch holds a second /
      {.arg = "/H", .code = 7, .output = HelpScreen()},
      {.arg = "/h", .code = 7, .output = HelpScreen()},
      {.arg = "/?", .code = 7, .output = HelpScreen()},
      {.arg = "/help", .code = 7, .output = HelpScreen()},
      {.arg = "nodex", .notOption = true},
      {.arg = "c:\\nodes", .notOption = true},
      {.arg = "", .notOption = true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.arg);
    Options options;
    EXPECT_EQ(!IsSwitch(c.arg), c.notOption);
    if (c.notOption) continue;
    StageResult result = ShowRefusal(ParseSwitch(c.arg, options));
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.output, c.output);
    // A refused offset such as /O7 must leave the ring starting on its default day.
    if (c.code == 7) {
      EXPECT_EQ(OffsetRing(options.offset)[0], "Fri");
      continue;
    }
    if (c.code) continue;
    Options archived = options;  // the base names /N leaves as they were
    // With the flag set WeeklyBase would leave out the archive letter, and /N could not be seen to
    // keep it.
    archived.unarchived = false;
    EXPECT_EQ(WeeklyBase(options.diffStem, archived), c.diffBase);
    // "NODEDIFF." is nine characters, so substr(9) is the archive letter: NODEDIFF.Z gives Z, and
    // the list base must be NODELIST.Z.
    EXPECT_EQ(WeeklyBase(options.listStem, archived), "NODELIST." + c.diffBase.substr(9));
    EXPECT_EQ(OffsetRing(options.offset)[0], c.ringStart);
    EXPECT_EQ(options.unarchived, c.unarchived);
    EXPECT_EQ(options.newsBase.has_value(), c.newsMode);
    // The check above requires a stored value in news mode, so a plain /F has to store FNEWS
    // itself; the fallback here serves the cases without /F.
    EXPECT_EQ(options.newsBase.value_or("FNEWS"), c.newsBase);
  }
}

TEST(ParseSwitch, SecondNewsSwitchReplacesTheBase) {
  Options options;
  // Both switches go into one Options; the shorter second base must replace the first whole.
  for (const char* arg : {"/Fabcdef", "/Fxy"}) EXPECT_TRUE(ParseSwitch(arg, options).ok());
  EXPECT_EQ(options.newsBase, "XY");
}

// The manual is the other place a switch must be named: every letter of the table appears
// there as a /letter of a switch item.
TEST(SwitchTable, TheManualNamesEverySwitch) {
  std::ifstream manual(KELMAR_MANUAL_PAGE);
  ASSERT_TRUE(manual) << KELMAR_MANUAL_PAGE;
  std::string items;
  for (std::string line; std::getline(manual, line);) {
    // rfind from position 0 matches at the start of the line alone, so a switch mentioned in the
    // manual's prose does not count as its item.
    if (line.rfind(".It Cm /", 0) == 0) items += line + "\n";
  }
  for (const OptionRow& row : SwitchTable()) {
    std::string name = std::string("/") + row.Key();
    EXPECT_NE(items.find(name), std::string::npos) << name << " is not in kelmar(1)";
  }
}

}  // namespace
}  // namespace kelmar::testing
