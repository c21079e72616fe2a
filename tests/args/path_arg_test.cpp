#include "args/path_arg.h"

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/stage.h"
#include "text/ascii.h"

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

// A drive alone, a drive's root and a "drive" whose letter is no letter (a digit, or a
// character next to A or Z in the ASCII table) all have a colon second: under either
// system's rules each is refused as no subdirectory, even where a folder of that very name
// stands in the current directory (which a POSIX system allows) and where the drive's
// current directory is there to be found.
TEST(TestPath, AnyColonSecondIsADriveThatNamesNoSubdirectory) {
  const char* const args[] = {"C:", "c:", "Z:", "a:", "C:/", "C:\\", "c:\\",    "1:",
                              "0:", "9:", "@:", "[:", "`:",  "{:",   "1:nodes", "@:nodes"};
  for (PathSyntax syntax : {kPosixPaths, kWindowsPaths}) {
    for (const char* arg : args) {
      SCOPED_TRACE(std::string(arg) + (syntax.drives ? " with drives" : " without drives"));
      FakeHost host;
      for (const char* drive : {"C:", "c:", "Z:", "a:", "1:", "0:", "9:", "@:", "[:", "`:", "{:"}) {
        host.AddDirectory(drive);
        host.AddDirectory(std::string(drive) + ".");  // a drive's current directory
        host.AddDirectory(std::string(drive) + "/");  // and its root
      }
      host.AddDirectory("1:nodes");
      host.AddDirectory("@:nodes");
      FileArea area(host, syntax);
      Result<PathArg> tested = TestPath(area, arg);
      std::string shown = syntax.namesIgnoreCase ? ToUpperAscii(arg) : arg;
      EXPECT_EQ(ShowRefusal(tested).output, InvalidSubdirectory(shown));
    }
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
