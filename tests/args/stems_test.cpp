/*
 * Checks how one or two file name stems replace the default base names, and how too long a stem is
 * refused. A case may first apply a switch; the stems then go into the same Options, from which
 * WeeklyBase builds the archived and unarchived names that are compared.
 */
#include "args/stems.h"

#include <gtest/gtest.h>

#include "args/switches.h"
#include "support/expected.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

// The base names and singleFile count only where code is unset, so refused cases leave them out.
struct StemCase {
  std::vector<std::string> stems;  // one or two
  std::string letterSwitch;        // applied first, or empty
  std::optional<int> code;
  std::string output;
  std::string diffBase, unarchivedDiffBase, listBase, unarchivedListBase;
  bool singleFile;
};

// The archived and the unarchived base name of a stem, as the options give them.
std::string Archived(std::string_view stem, Options options) {
  // Options comes by value, so setting the flag here leaves the caller's copy alone and one
  // Options can yield both names.
  options.unarchived = false;
  return WeeklyBase(stem, options);
}
std::string Unarchived(std::string_view stem, Options options) {
  options.unarchived = true;
  return WeeklyBase(stem, options);
}

TEST(Stems, OneOrTwoReplaceTheDefaultNames) {
  // Eight characters is the limit: NODEDIF2 passes, nodediff2 has nine and is refused, quoted as
  // typed. One stem replaces the diff name and leaves NODELIST. A dot in a stem is kept, so node.x
  // gives NODE.X.A.
  const StemCase cases[] = {
      {.stems = {"nd"},
       .diffBase = "ND.A",
       .unarchivedDiffBase = "ND.",
       .listBase = "NODELIST.A",
       .unarchivedListBase = "NODELIST.",
       .singleFile = true},
      {.stems = {"nd", "nl"},
       .diffBase = "ND.A",
       .unarchivedDiffBase = "ND.",
       .listBase = "NL.A",
       .unarchivedListBase = "NL.",
       .singleFile = false},
      {.stems = {"nd", "nl"},
       .letterSwitch = "/Z",
       .diffBase = "ND.Z",
       .unarchivedDiffBase = "ND.",
       .listBase = "NL.Z",
       .unarchivedListBase = "NL.",
       .singleFile = false},
      {.stems = {"NODEDIF2"},
       .diffBase = "NODEDIF2.A",
       .unarchivedDiffBase = "NODEDIF2.",
       .listBase = "NODELIST.A",
       .unarchivedListBase = "NODELIST.",
       .singleFile = true},
      {.stems = {"node.x"},
       .diffBase = "NODE.X.A",
       .unarchivedDiffBase = "NODE.X.",
       .listBase = "NODELIST.A",
       .unarchivedListBase = "NODELIST.",
       .singleFile = true},
      {.stems = {"nodediff2"}, .code = 2, .output = StemTooLong("Filename", "nodediff2")},
      {.stems = {"nodediff2", "nl"}, .code = 2, .output = StemTooLong("Filename1", "nodediff2")},
      {.stems = {"nd", "nodelist2"}, .code = 2, .output = StemTooLong("Filename2", "nodelist2")},
  };
  for (const StemCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stems) + " " + c.letterSwitch);
    Options options;
    if (!c.letterSwitch.empty()) {
      ASSERT_TRUE(ParseSwitch(c.letterSwitch, options).ok());
    }
    // The number of stems picks the call, and with it the wording of a refusal: "Filename" for a
    // lone stem, "Filename1" or "Filename2" for one of a pair.
    StageResult result =
        ShowRefusal(c.stems.size() == 1 ? TakeOneStem(c.stems[0], options)
                                        : TakeTwoStems(c.stems[0], c.stems[1], options));
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.output, c.output);
    if (c.code) continue;
    EXPECT_EQ(Archived(options.diffStem, options), c.diffBase);
    EXPECT_EQ(Unarchived(options.diffStem, options), c.unarchivedDiffBase);
    EXPECT_EQ(Archived(options.listStem, options), c.listBase);
    EXPECT_EQ(Unarchived(options.listStem, options), c.unarchivedListBase);
    EXPECT_EQ(options.singleFile, c.singleFile);
  }
}

}  // namespace
}  // namespace kelmar::testing
