#include "args/stems.h"

#include <gtest/gtest.h>

#include "args/switches.h"
#include "support/expected.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

struct StemCase {
  std::vector<std::string> stems;  // one or two
  std::string letterSwitch;        // applied first, or empty
  std::optional<int> code;
  std::string output;
  std::string diffBase, unarchivedDiffBase, listBase, unarchivedListBase;
  char singleFile;
};

TEST(Stems, OneOrTwoReplaceTheDefaultNames) {
  const StemCase cases[] = {
      {.stems = {"nd"},
       .diffBase = "ND.A",
       .unarchivedDiffBase = "ND.",
       .listBase = "NODELIST.A",
       .unarchivedListBase = "NODELIST.",
       .singleFile = 'y'},
      {.stems = {"nd", "nl"},
       .diffBase = "ND.A",
       .unarchivedDiffBase = "ND.",
       .listBase = "NL.A",
       .unarchivedListBase = "NL.",
       .singleFile = 'n'},
      {.stems = {"nd", "nl"},
       .letterSwitch = "/Z",
       .diffBase = "ND.Z",
       .unarchivedDiffBase = "ND.",
       .listBase = "NL.Z",
       .unarchivedListBase = "NL.",
       .singleFile = 'n'},
      {.stems = {"NODEDIF2"},
       .diffBase = "NODEDIF2.A",
       .unarchivedDiffBase = "NODEDIF2.",
       .listBase = "NODELIST.A",
       .unarchivedListBase = "NODELIST.",
       .singleFile = 'y'},
      {.stems = {"node.x"},
       .diffBase = "NODE.X.A",
       .unarchivedDiffBase = "NODE.X.",
       .listBase = "NODELIST.A",
       .unarchivedListBase = "NODELIST.",
       .singleFile = 'y'},
      {.stems = {"nodediff2"}, .code = 2, .output = StemTooLong("Filename", "nodediff2")},
      {.stems = {"nodediff2", "nl"}, .code = 2, .output = StemTooLong("Filename1", "nodediff2")},
      {.stems = {"nd", "nodelist2"}, .code = 2, .output = StemTooLong("Filename2", "nodelist2")},
  };
  for (const StemCase& c : cases) {
    Stage stage;
    RunState& run = stage.run;
    if (!c.letterSwitch.empty()) {
      run.argBuffer = c.letterSwitch;
      ParseSwitch(run);
    }
    run.argBuffer = c.stems[0];
    StageResult result = stage.Run([&] {
      if (c.stems.size() == 1) {
        TakeOneStem(run);
      } else {
        TakeTwoStems(run, c.stems[1]);
      }
    });
    EXPECT_EQ(result.code, c.code) << c.stems[0];
    EXPECT_EQ(result.output, c.output) << c.stems[0];
    if (c.code) continue;
    EXPECT_EQ(run.diffBase, c.diffBase);
    EXPECT_EQ(run.unarchivedDiffBase, c.unarchivedDiffBase);
    EXPECT_EQ(run.listBase, c.listBase);
    EXPECT_EQ(run.unarchivedListBase, c.unarchivedListBase);
    EXPECT_EQ(run.flags.singleFile, c.singleFile);
  }
}

}  // namespace
}  // namespace kelmar::testing
