// One allocation made to fail in turn, the first, then the second, and so on until a run
// meets none: the run's line is then in the log, with the code the run ended with, or
// standard error says it could not be appended. It is never lost in silence. This program
// replaces operator new, so it is a test program apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>

#include "support/area.h"
#include "support/replaced_delete.h"

namespace {

// The allocation to fail, counted down; none while it is 0.
std::size_t failIn = 0;
bool failed = false;

void* Allocate(std::size_t size) {
  if (failIn > 0 && --failIn == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
namespace kelmar::testing {
namespace {

const std::string kCannotAppend = "kelmar: kelmar.log: cannot append: out of memory\n";

struct Case {
  const char* name;
  std::string listing;
  std::vector<std::string> args;
  std::vector<std::string> files;
};

TEST(LogAllocation, ALineThatCannotBeAppendedIsAlwaysSaid) {
  const Case cases[] = {
      {"Update", "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n", {}, {}},
      {"News", "FNEWS512.ZIP n\r\n", {"/F"}, {"FNEWS523.ZIP"}},
      {"DryRun", "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n", {"--dry-run"}, {}},
      {"AlreadyUpdated", "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n", {}, {}},
      {"Refused", "NODEDIFF.A24 d\r\n", {"/O9"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--log=kelmar.log"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> files = {"NODEDIFF.A31", "NODELIST.A31"};
    files.insert(files.end(), c.files.begin(), c.files.end());
    int logged = 0, said = 0, beforeTheRun = 0;
    for (std::size_t failAt = 1;; ++failAt) {
      FakeHost host = Area(c.listing, files);
      host.AddFile("kelmar.log", "");
      failed = false;
      failIn = failAt;
      bool escaped = false;
      int code = -1;
      try {
        // RunToEnd itself: RunFake's copy of the output would be an allocation of the test's.
        code = RunToEnd({host, nullptr, kPosixPaths}, args);
      } catch (const std::bad_alloc&) {
        escaped = true;
      }
      failIn = 0;
      if (!failed) break;
      std::string label = "allocation " + std::to_string(failAt);
      const std::string& log = host.Contents("kelmar.log");
      if (escaped) {
        // Memory gone before the run began, as the program starts: in the binary the last
        // words say so. Nothing was done yet.
        ++beforeTheRun;
        EXPECT_EQ(log, "") << label;
        EXPECT_EQ(host.errors, "") << label;
        continue;
      }
      bool hasLine = !log.empty();
      if (hasLine) {
        ++logged;
        EXPECT_TRUE(log.ends_with("\n") && std::count(log.begin(), log.end(), '\n') == 1)
            << label << ": " << log;
        EXPECT_NE(log.find("kelmar[4242] /srv/bbs/nodes: " + std::to_string(code) + " "),
                  std::string::npos)
            << label << ": " << code << ": " << log;
        EXPECT_EQ(host.errors.find("cannot append"), std::string::npos) << label;
      } else {
        ++said;
        EXPECT_TRUE(host.errors.ends_with(kCannotAppend)) << label << ": " << host.errors;
      }
    }
    std::cout << c.name << ": one failed allocation in turn: " << logged << " logged, " << said
              << " said on standard error, " << beforeTheRun << " before the run\n";
    EXPECT_GT(logged + said, 0);
  }
}

}  // namespace
}  // namespace kelmar::testing
