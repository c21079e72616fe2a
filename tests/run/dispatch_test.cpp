#include "run/dispatch.h"

#include <gtest/gtest.h>

#include "support/area.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

struct FormCase {
  std::vector<std::string> args;
  std::optional<int> code;
  std::string output;  // when the run ends
  std::string diffBase = "NODEDIFF.A";
  std::string listBase = "NODELIST.A";
  char singleFile = 'n';
  std::string directory;  // DirectoryName; empty when no directory was taken
  char unarchived = 'n';
};

TEST(ClassifyArguments, EveryFormAndEveryFailure) {
  auto stemTooLong = [](const std::string& label, const std::string& stem) {
    return kB + label + stem + " exceeds the max of 8 characters!" + HelpHint();
  };
  auto missingPath = [](const std::string& path) {
    return kB + " Path: " + path + " does not exist." + HelpHint();
  };
  const std::string help = HelpScreen();
  const std::vector<std::string> six(6, "/A");
  const FormCase cases[] = {
      {{}},
      {{"/Z"}, {}, "", "NODEDIFF.Z", "NODELIST.Z"},
      {{"area"}, {}, "", "NODEDIFF.A", "NODELIST.A", 'n', "AREA"},
      {{"nd"}, {}, "", "ND.A", "NODELIST.A", 'y'},
      {{"nodediff99"}, 2, stemTooLong(" Filename: ", "NODEDIFF99")},  // as the path test left it
      {{"/Z", "/D"}, {}, "", "NODEDIFF.D", "NODELIST.D"},
      {{"/Z", "area"}, {}, "", "NODEDIFF.Z", "NODELIST.Z", 'n', "AREA"},
      {{"/Z", "nd"}, {}, "", "ND.Z", "NODELIST.Z", 'y'},
      {{"nd", "area"}, {}, "", "ND.A", "NODELIST.A", 'y', "AREA"},
      {{"nd", "nl"}, {}, "", "ND.A", "NL.A"},  // nl is an existing plain file
      {{"nd", "nx"}, {}, "", "ND.A", "NX.A"},
      {{"nodex", "/A"}, {}, "", "NODEX.A", "/A.A"},
      {{"longareaname", "nd"}, 2, stemTooLong(" Filename1: ", "longareaname")},
      {{"nodediff99", "nl"}, 2, stemTooLong(" Filename1: ", "nodediff99")},
      {{"nd", "nodelist99"}, 2, stemTooLong(" Filename2: ", "nodelist99")},
      {{"/A", "/N", "/H"}, {}, "", "/H.A", "NODELIST.A", 'y', "", 'y'},
      {{"/A", "/D", "D:\\NODES\\WEEKLY"}, 2, stemTooLong(" Filename: ", "D:\\NODES\\WEEKLY")},
      {{"/A", "/D", "area"}, {}, "", "AREA.D", "NODELIST.D", 'y'},  // never a directory here
      {{"/Z", "nd", "nl"}, {}, "", "ND.Z", "NL.Z"},
      {{"/Z", "nd", "area"}, {}, "", "ND.Z", "NODELIST.Z", 'y', "AREA"},
      {{"a", "b", "area"}, {}, "", "A.A", "B.A", 'n', "AREA"},
      {{"a", "b", "c"}, 2, missingPath("C")},
      {{"a", "b", "c:\\x"}, 2, kB + " C:\\X is not a valid subdirectory pathname!" + HelpHint()},
      {{"x", "/A", "y", "z"}, 7, help},
      {{"/A", "nd", "nl", "area"}, {}, "", "ND.A", "NL.A", 'n', "AREA"},
      {{"/A", "nd", "nl", "nowhere"}, 2, missingPath("NOWHERE")},
      {{"/A", "nd", "nl", "C:\\NOWHERE"},
       2,
       kB + " C:\\NOWHERE is not a valid subdirectory pathname!" + HelpHint()},
      {{"/D", "/N", "nd", "nl"}, {}, "", "ND.D", "NL.D", 'n', "", 'y'},
      {{"/D", "/N", "nd", "area"}, {}, "", "ND.D", "NODELIST.D", 'y', "AREA", 'y'},
      {{"/A", "x", "y", "z", "w"}, 7, help},
      {{"x", "y", "z", "w", "v"}, 7, help},
      {{"/A", "/N", "/Z", "x", "area"}, {}, "", "/Z.A", "X.A", 'n', "AREA", 'y'},
      {{"/A", "/N", "nd", "nl", "nowhere"}, 2, missingPath("NOWHERE")},
      {six, 7, help},
      {{"/H", "nd"}, 7, help},
      {{"/Q", "nd"}, 7, kB + " Invalid /option parameter\n\n" + help},
      {{"nd", "/H"}, {}, "", "ND.A", "/H.A"},
  };
  for (const FormCase& c : cases) {
    Stage stage;
    stage.host.AddDirectory("area");
    stage.host.AddDirectory("longareaname");
    stage.host.AddFile("nl", "");
    RunState& run = stage.run;
    StageResult result = stage.Run([&] { ClassifyArguments(run, c.args); });
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(result.code, c.code) << label;
    EXPECT_EQ(result.output, c.output) << label;
    if (c.code) continue;
    EXPECT_EQ(run.diffBase, c.diffBase) << label;
    EXPECT_EQ(run.listBase, c.listBase) << label;
    EXPECT_EQ(run.flags.singleFile, c.singleFile) << label;
    EXPECT_EQ(run.directoryName, c.directory) << label;
    EXPECT_EQ(run.flags.pathGiven, c.directory.empty() ? 'n' : 'y') << label;
    EXPECT_EQ(run.flags.unarchived, c.unarchived) << label;
  }
}

TEST(ClassifyArguments, ADirectoryOfTheStemsNameIsTakenAsTheDirectory) {
  FakeHost host;
  host.AddDirectory("nodex");
  Platform os(host);
  RunState run(os);
  ClassifyArguments(run, std::vector<std::string>{"nodex"});
  EXPECT_EQ(run.flags.singleFile, 'n');
  EXPECT_EQ(run.directoryName, "NODEX");
}

TEST(ClassifyArguments, ALongArgumentIsHeldWholeAndChangesNothingElse) {
  FakeHost host;
  Platform os(host);
  RunState run(os);
  std::string huge(5000, 'q');
  StageResult result = RunStage(host, [&] {
    ClassifyArguments(run, std::vector<std::string>{"/Z", huge});
  });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, Wrapped(kB + " Filename: " + std::string(5000, 'Q') +
                                   " exceeds the max of 8 characters!") +
                               HelpHint());
  EXPECT_EQ(run.diffBase, "NODEDIFF.Z");
  EXPECT_EQ(run.listingName, "FILES.BBS");
  EXPECT_EQ(run.directoryName, "");
}

}  // namespace
}  // namespace kelmar::testing
