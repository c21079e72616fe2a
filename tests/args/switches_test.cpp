#include "args/switches.h"

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

struct SwitchCase {
  std::string arg;
  std::optional<int> code;
  std::string output;  // for the switches that end the run
  std::string diffBase = "NODEDIFF.A";
  std::string ringStart = "Fri";
  char unarchived = 'n';
  char newsMode = 'n';
  std::string newsBase = "FNEWS";
  char notOption = 'n';
};

TEST(ParseSwitch, EachSwitchAndEachRefusal) {
  const SwitchCase cases[] = {
      {.arg = "/a", .diffBase = "NODEDIFF.A"},
      {.arg = "/A", .diffBase = "NODEDIFF.A"},
      {.arg = "/d", .diffBase = "NODEDIFF.D"},
      {.arg = "/Dxyz", .diffBase = "NODEDIFF.D"},
      {.arg = "/l", .diffBase = "NODEDIFF.L"},
      {.arg = "/J", .diffBase = "NODEDIFF.J"},
      {.arg = "/p", .diffBase = "NODEDIFF.P"},
      {.arg = "/Z", .diffBase = "NODEDIFF.Z"},
      {.arg = "/Nabc", .unarchived = 'y'},
      {.arg = "/O3", .ringStart = "Mon"},
      {.arg = "/o0", .ringStart = "Fri"},
      {.arg = "/O61", .ringStart = "Thu"},
      {.arg = "/O", .code = 7, .output = InvalidOffset()},
      {.arg = "/O7", .code = 7, .output = InvalidOffset()},
      {.arg = "/Ox", .code = 7, .output = InvalidOffset()},
      {.arg = "/F", .newsMode = 'y', .newsBase = "FNEWS"},
      {.arg = "/Fsnews", .newsMode = 'y', .newsBase = "SNEWS"},
      {.arg = "/fab", .newsMode = 'y', .newsBase = "AB"},
      {.arg = "/Fabcdefg", .newsMode = 'y', .newsBase = "ABCDEFG"},
      {.arg = "/Fx", .code = 2, .output = NewsBaseTooShort("X")},
      {.arg = "/Fabcdefgh", .code = 2, .output = NewsBaseTooLong("ABCDEFGH")},
      {.arg = "/F\xe9t\xe9", .newsMode = 'y', .newsBase = "\xe9T\xe9"},
      {.arg = "/", .code = 7, .output = InvalidSwitch()},
      {.arg = "/X", .code = 7, .output = InvalidSwitch()},
      {.arg = "//", .code = 7, .output = InvalidSwitch()},
      {.arg = "/H", .code = 7, .output = HelpScreen()},
      {.arg = "/h", .code = 7, .output = HelpScreen()},
      {.arg = "/?", .code = 7, .output = HelpScreen()},
      {.arg = "/help", .code = 7, .output = HelpScreen()},
      {.arg = "nodex", .notOption = 'y'},
      {.arg = "c:\\nodes", .notOption = 'y'},
      {.arg = "", .notOption = 'y'},
  };
  for (const SwitchCase& c : cases) {
    Stage stage;
    RunState& run = stage.run;
    run.argBuffer = c.arg;
    StageResult result = stage.Run([&] { ParseSwitch(run); });
    EXPECT_EQ(result.code, c.code) << c.arg;
    EXPECT_EQ(result.output, c.output) << c.arg;
    EXPECT_EQ(run.argBuffer, c.arg);
    if (c.code == 7) {
      EXPECT_EQ(run.weekdayRing[0], "Fri") << c.arg;
      continue;
    }
    if (c.code) continue;
    EXPECT_EQ(run.diffBase, c.diffBase) << c.arg;
    EXPECT_EQ(run.listBase, "NODELIST." + c.diffBase.substr(9)) << c.arg;
    EXPECT_EQ(run.weekdayRing[0], c.ringStart) << c.arg;
    EXPECT_EQ(run.flags.unarchived, c.unarchived) << c.arg;
    EXPECT_EQ(run.flags.newsMode, c.newsMode) << c.arg;
    EXPECT_EQ(run.newsBase, c.newsBase) << c.arg;
    EXPECT_EQ(run.flags.notOption, c.notOption) << c.arg;
  }
}

TEST(ParseSwitch, OffsetRowsRunOnThroughTheWeek) {
  EXPECT_EQ(OffsetRing(0), (WeekdayRing{"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"}));
  EXPECT_EQ(OffsetRing(3), (WeekdayRing{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_EQ(OffsetRing(6), (WeekdayRing{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}));
}

TEST(ParseSwitch, SecondNewsSwitchReplacesTheBase) {
  FakeHost host;
  Platform os(host);
  RunState run(os);
  for (const char* arg : {"/Fabcdef", "/Fxy"}) {
    run.argBuffer = arg;
    ParseSwitch(run);
  }
  EXPECT_EQ(run.newsBase, "XY");
}

}  // namespace
}  // namespace kelmar::testing
