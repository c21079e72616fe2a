#include "args/path_arg.h"

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

TEST(TestPath, DirectoriesFilesAndMissingNames) {
  struct Case {
    std::string arg;
    std::optional<int> code;
    std::string output;
    std::string argBuffer;
    char pathGiven;
    std::string directoryName;
  };
  const Case cases[] = {
      {.arg = "nodes", .argBuffer = "NODES", .pathGiven = 'y', .directoryName = "NODES"},
      {.arg = "nodes\\weekly",
       .argBuffer = "NODES\\WEEKLY",
       .pathGiven = 'y',
       .directoryName = "NODES\\WEEKLY"},
      {.arg = "NODES/Weekly",
       .argBuffer = "NODES/WEEKLY",
       .pathGiven = 'y',
       .directoryName = "NODES/WEEKLY"},
      {.arg = "nosuch", .argBuffer = "NOSUCH", .pathGiven = 'n'},
      {.arg = "\\nosuch", .argBuffer = "\\NOSUCH", .pathGiven = 'n'},
      {.arg = "files.bbs", .argBuffer = "FILES.BBS", .pathGiven = 'n'},
      {.arg = "c:\\nodes", .code = 2, .output = InvalidSubdirectory("C:\\NODES")},
      {.arg = "C:\\NOSUCH", .code = 2, .output = InvalidSubdirectory("C:\\NOSUCH")},
      {.arg = "a:nodes", .code = 2, .output = InvalidSubdirectory("A:NODES")},
      {.arg = "C:\\", .code = 2, .output = InvalidSubdirectory("C:\\")},
      {.arg = "\\", .argBuffer = "\\", .pathGiven = 'n'},
  };
  for (const Case& c : cases) {
    Stage stage;
    stage.host.AddDirectory("nodes");
    stage.host.AddDirectory("nodes/weekly");
    stage.host.AddFile("FILES.BBS", "");
    RunState& run = stage.run;
    run.argBuffer = c.arg;
    StageResult result = stage.Run([&] { TestPath(run); });
    EXPECT_EQ(result.code, c.code) << c.arg;
    EXPECT_EQ(result.output, c.output) << c.arg;
    if (c.code) continue;
    EXPECT_EQ(run.argBuffer, c.argBuffer) << c.arg;
    EXPECT_EQ(run.flags.pathGiven, c.pathGiven) << c.arg;
    EXPECT_EQ(run.directoryName, c.directoryName) << c.arg;
  }
}

TEST(TestPath, AnExistingFileLeavesAnEarlierDirectoryAlone) {
  FakeHost host;
  host.AddDirectory("nodes");
  host.AddFile("FILES.BBS", "");
  Platform os(host);
  RunState run(os);
  for (const char* arg : {"nodes", "files.bbs"}) {
    run.argBuffer = arg;
    TestPath(run);
  }
  EXPECT_EQ(run.flags.pathGiven, 'y');
  EXPECT_EQ(run.directoryName, "NODES");
}

}  // namespace
}  // namespace kelmar::testing
