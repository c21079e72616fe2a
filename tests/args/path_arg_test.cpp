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
    std::string path;  // the argument as the run goes on with it
    bool isDirectory;
  };
  const Case cases[] = {
      {.arg = "nodes", .path = "NODES", .isDirectory = true},
      {.arg = "nodes\\weekly", .path = "NODES\\WEEKLY", .isDirectory = true},
      {.arg = "NODES/Weekly", .path = "NODES/WEEKLY", .isDirectory = true},
      {.arg = "nosuch", .path = "NOSUCH", .isDirectory = false},
      {.arg = "\\nosuch", .path = "\\NOSUCH", .isDirectory = false},
      {.arg = "files.bbs", .path = "FILES.BBS", .isDirectory = false},
      {.arg = "c:\\nodes", .code = 2, .output = InvalidSubdirectory("C:\\NODES")},
      {.arg = "C:\\NOSUCH", .code = 2, .output = InvalidSubdirectory("C:\\NOSUCH")},
      {.arg = "a:nodes", .code = 2, .output = InvalidSubdirectory("A:NODES")},
      {.arg = "C:\\", .code = 2, .output = InvalidSubdirectory("C:\\")},
      {.arg = "\\", .path = "\\", .isDirectory = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    FakeHost host;
    host.AddDirectory("nodes");
    host.AddDirectory("nodes/weekly");
    host.AddFile("FILES.BBS", "");
    // Shown in upper case, as DOS did, as a system that ignores the case of names shows it.
    FileArea area(host, PathSyntax{.namesIgnoreCase = true});
    Result<PathArg> tested = TestPath(area, c.arg);
    StageResult result = ShowRefusal(tested);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.output, c.output);
    if (c.code) continue;
    EXPECT_EQ(tested.value().path, c.path);
    EXPECT_EQ(tested.value().isDirectory, c.isDirectory);
  }
}

// A directory behind a parent that cannot be listed: the path as written, in its own case,
// is found without reading the parent; only another case needs the listing, and fails.
TEST(TestPath, APathInItsOwnCaseNeedsNoListingOfItsParents) {
  struct Case {
    std::string arg;
    bool isDirectory;
  };
  const Case cases[] = {{"bbs/nodes", true}, {"BBS/NODES", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    FakeHost host;
    host.AddDirectory("bbs");
    host.AddDirectory("bbs/nodes");
    host.fault = [](HostCall operation) { return operation == HostCall::kList; };
    FileArea area(host, kPosixPaths);
    Result<PathArg> tested = TestPath(area, c.arg);
    ASSERT_TRUE(tested.ok());
    EXPECT_EQ(tested.value().isDirectory, c.isDirectory);
    EXPECT_EQ(tested.value().path, "BBS/NODES");  // as a stem takes it
  }
}

}  // namespace
}  // namespace kelmar::testing
