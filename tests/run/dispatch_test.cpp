/*
 * Checks how ClassifyArguments turns an argument list into the run's base names, directory name
 * and y/n flags, or ends the run with a code and a text. What an argument means depends on its
 * position, on the arguments around it and on whether a directory of that name exists. The table
 * therefore runs against a small fixed set of directories and files, and two further tests cover a
 * stem that is also a directory and a very long argument.
 */
#include "run/dispatch.h"

#include <gtest/gtest.h>

#include "support/area.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

// The defaults are the outcome of a run without arguments, so a row states only what its arguments
// change.
struct FormCase {
  std::vector<std::string> args;
  // Empty when classification returns and the run would go on.
  std::optional<int> code;
  std::string output;  // when the run ends
  // The stem, the dot and the letter, without the day. The letter stays even with /N, which only
  // sets unarchived: /D /N nd nl gives ND.D and NL.D.
  std::string diffBase = "NODEDIFF.A";
  std::string listBase = "NODELIST.A";
  // 'y' when one stem alone was given. listBase then keeps its default stem but still takes the
  // letter: /Z nd leaves NODELIST.Z.
  char singleFile = 'n';
  std::string directory;  // DirectoryName; empty when no directory was taken
  char unarchived = 'n';
};

TEST(ClassifyArguments, EveryFormAndEveryFailure) {
  const std::string help = HelpScreen();
  // Six arguments are too many even when each is a valid switch; five can still be accepted.
  const std::vector<std::string> six(6, "/A");
  // Switches count only at the front. In /A /N /Z x area, the first two are taken as switches, /Z
  // becomes the first stem, giving /Z.A, and x the second. A third name after two stems must be a
  // directory: a b c ends with 2.
  const FormCase cases[] = {
      {.args = {}},
      {.args = {"/Z"}, .diffBase = "NODEDIFF.Z", .listBase = "NODELIST.Z"},
      {.args = {"area"}, .directory = "AREA"},
      {.args = {"nd"}, .diffBase = "ND.A", .singleFile = 'y'},
      {.args = {"nodediff99"},  // as the path test left it
       .code = 2,
       .output = StemTooLong("Filename", "NODEDIFF99")},
      {.args = {"/Z", "/D"}, .diffBase = "NODEDIFF.D", .listBase = "NODELIST.D"},
      {.args = {"/Z", "area"},
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .directory = "AREA"},
      {.args = {"/Z", "nd"}, .diffBase = "ND.Z", .listBase = "NODELIST.Z", .singleFile = 'y'},
      {.args = {"nd", "area"}, .diffBase = "ND.A", .singleFile = 'y', .directory = "AREA"},
      {.args = {"nd", "nl"},
       .diffBase = "ND.A",
       .listBase = "NL.A"},  // nl is an existing plain file
      {.args = {"nd", "nx"}, .diffBase = "ND.A", .listBase = "NX.A"},
      {.args = {"nodex", "/A"}, .diffBase = "NODEX.A", .listBase = "/A.A"},
      {.args = {"longareaname", "nd"},
       .code = 2,
       .output = StemTooLong("Filename1", "longareaname")},
      {.args = {"nodediff99", "nl"}, .code = 2, .output = StemTooLong("Filename1", "nodediff99")},
      {.args = {"nd", "nodelist99"}, .code = 2, .output = StemTooLong("Filename2", "nodelist99")},
      {.args = {"/A", "/N", "/H"}, .diffBase = "/H.A", .singleFile = 'y', .unarchived = 'y'},
      {.args = {"/A", "/D", "D:\\NODES\\WEEKLY"},
       .code = 2,
       .output = StemTooLong("Filename", "D:\\NODES\\WEEKLY")},
      {.args = {"/A", "/D", "area"},  // never a directory here
       .diffBase = "AREA.D",
       .listBase = "NODELIST.D",
       .singleFile = 'y'},
      {.args = {"/Z", "nd", "nl"}, .diffBase = "ND.Z", .listBase = "NL.Z"},
      {.args = {"/Z", "nd", "area"},
       .diffBase = "ND.Z",
       .listBase = "NODELIST.Z",
       .singleFile = 'y',
       .directory = "AREA"},
      {.args = {"a", "b", "area"}, .diffBase = "A.A", .listBase = "B.A", .directory = "AREA"},
      {.args = {"a", "b", "c"}, .code = 2, .output = MissingPath("C")},
      {.args = {"a", "b", "c:\\x"}, .code = 2, .output = InvalidSubdirectory("C:\\X")},
      {.args = {"x", "/A", "y", "z"}, .code = 7, .output = help},
      {.args = {"/A", "nd", "nl", "area"},
       .diffBase = "ND.A",
       .listBase = "NL.A",
       .directory = "AREA"},
      {.args = {"/A", "nd", "nl", "nowhere"}, .code = 2, .output = MissingPath("NOWHERE")},
      {.args = {"/A", "nd", "nl", "C:\\NOWHERE"},
       .code = 2,
       .output = InvalidSubdirectory("C:\\NOWHERE")},
      {.args = {"/D", "/N", "nd", "nl"}, .diffBase = "ND.D", .listBase = "NL.D", .unarchived = 'y'},
      {.args = {"/D", "/N", "nd", "area"},
       .diffBase = "ND.D",
       .listBase = "NODELIST.D",
       .singleFile = 'y',
       .directory = "AREA",
       .unarchived = 'y'},
      {.args = {"/A", "x", "y", "z", "w"}, .code = 7, .output = help},
      {.args = {"x", "y", "z", "w", "v"}, .code = 7, .output = help},
      {.args = {"/A", "/N", "/Z", "x", "area"},
       .diffBase = "/Z.A",
       .listBase = "X.A",
       .directory = "AREA",
       .unarchived = 'y'},
      {.args = {"/A", "/N", "nd", "nl", "nowhere"}, .code = 2, .output = MissingPath("NOWHERE")},
      {.args = six, .code = 7, .output = help},
      {.args = {"/H", "nd"}, .code = 7, .output = help},
      {.args = {"/Q", "nd"}, .code = 7, .output = InvalidSwitch()},
      {.args = {"nd", "/H"}, .diffBase = "ND.A", .listBase = "/H.A"},
  };
  for (const FormCase& c : cases) {
    // A new stage for each row, since classification writes into its run and a letter or flag
    // would carry over.
    Stage stage;
    stage.host.AddDirectory("area");
    // A directory, yet refused as too long when it is the first of two arguments: that position is
    // read as a stem.
    stage.host.AddDirectory("longareaname");
    stage.host.AddFile("nl", "");
    RunState& run = stage.run;
    StageResult result = stage.Run([&] { ClassifyArguments(run, c.args); });
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(result.code, c.code) << label;
    // Also checked when the run goes on: classification must then print nothing.
    EXPECT_EQ(result.output, c.output) << label;
    // A run that ended may have set some fields already, so they are not compared.
    if (c.code) continue;
    EXPECT_EQ(run.diffBase, c.diffBase) << label;
    EXPECT_EQ(run.listBase, c.listBase) << label;
    EXPECT_EQ(run.flags.singleFile, c.singleFile) << label;
    EXPECT_EQ(run.directoryName, c.directory) << label;
    EXPECT_EQ(run.flags.pathGiven, c.directory.empty() ? 'n' : 'y') << label;
    EXPECT_EQ(run.flags.unarchived, c.unarchived) << label;
  }
}

// Five letters would make a valid stem, but for a lone argument an existing directory wins.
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
  // Kept outside the stage's function so that its fields can still be read after the run has
  // ended.
  RunState run(os);
  std::string huge(5000, 'q');
  StageResult result = RunStage(host, [&] {
    ClassifyArguments(run, std::vector<std::string>{"/Z", huge});
  });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, Wrapped(StemTooLong("Filename", std::string(5000, 'Q'))));
  // /Z had taken effect before the name was refused; the listing and directory names show no trace
  // of the long argument.
  EXPECT_EQ(run.diffBase, "NODEDIFF.Z");
  EXPECT_EQ(run.listingName, "FILES.BBS");
  EXPECT_EQ(run.directoryName, "");
}

}  // namespace
}  // namespace kelmar::testing
