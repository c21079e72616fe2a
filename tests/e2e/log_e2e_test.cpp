// The log's name under the listing's rules for links, run by root where others can write,
// a chain of links to the log, and a log the runner may append to but not read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "e2e/binary.h"
#include "support/expected.h"
#include "support/link_chain.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

const std::string kListing = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n";
const std::string kUpdated = "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n";
const std::string kRootsLog = "root's own record\n";
constexpr uid_t kOther = 65534;  // nobody

// The line of a run that updated the area's listing, whatever the area's path.
const std::regex kUpdateLine(
    R"(2024-05-14 12:00:\d\d kelmar\[\d+\] /.*/area: 0 updated FILES\.BBS: )"
    R"(NODEDIFF\.A24 -> NODEDIFF\.A31, NODELIST\.A24 -> NODELIST\.A31\n)");

// A file area of this week in dir/area.
void MakeArea(const TempDir& dir) {
  fs::create_directory(dir / "area");
  dir.Write("area/FILES.BBS", kListing);
  dir.Write("area/NODEDIFF.A31", "d");
  dir.Write("area/NODELIST.A31", "l");
}

Result RunInArea(const TempDir& dir, std::vector<std::string> args, Invocation invocation = {}) {
  invocation.args = std::move(args);
  invocation.directory = (dir / "area").string();
  return RunBinary(invocation);
}

#define KELMAR_AS_ROOT_ON_POSIX(why)                                 \
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules"); \
  if (::geteuid() != 0) GTEST_SKIP() << (why)

// Root runs with its log in a directory another user may write to. That user's link to a
// file of root's is refused before the run does anything: 2, the reason on standard error,
// nothing appended and the listing untouched; a dry run asks the same. Root's own link, the
// target's owner's, and a chain of root's links are followed.
TEST(Log, AnotherUsersLinkToSomeoneElsesFileIsRefusedBeforeTheRun) {
  KELMAR_AS_ROOT_ON_POSIX("giving links other owners needs root");
  struct Case {
    const char* name;
    uid_t linkOwner;    // of logs/kelmar.log, the link the option names
    uid_t middleOwner;  // of a link between it and the file, when there is one
    uid_t targetOwner;
    bool dryRun;
    bool refused;
  };
  const Case cases[] = {
      {"AnotherUsersLink", kOther, 0, 0, false, true},
      {"AnotherUsersLinkInADryRun", kOther, 0, 0, true, true},
      {"AnotherUsersLinkInTheMiddle", 0, kOther, 0, false, true},
      {"RootsLink", 0, 0, kOther, false, false},
      {"TheTargetOwnersLink", kOther, kOther, kOther, false, false},
      {"RootsLinksAllTheWay", 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeArea(dir);
    fs::create_directory(dir / "logs");
    ASSERT_EQ(::chown((dir / "logs").c_str(), kOther, kOther), 0);
    dir.Write("root.log", kRootsLog);
    ASSERT_EQ(::chown((dir / "root.log").c_str(), c.targetOwner, c.targetOwner), 0);
    fs::create_symlink(dir / "root.log", dir / "logs/middle");
    ASSERT_EQ(::lchown((dir / "logs/middle").c_str(), c.middleOwner, c.middleOwner), 0);
    const fs::path log = dir / "logs/kelmar.log";
    fs::create_symlink(dir / "logs/middle", log);
    ASSERT_EQ(::lchown(log.c_str(), c.linkOwner, c.linkOwner), 0);
    std::vector<std::string> args = {"--log=" + log.string()};
    if (c.dryRun) args.push_back("--dry-run");
    Result result = RunInArea(dir, args);
    std::string logged = dir.Read("root.log");
    if (c.refused) {
      EXPECT_EQ(result.code, 2) << result.output;
      EXPECT_EQ(result.output,
                Banner() + Refusal(" Log file: " + log.string() + " is another user's link!"));
      EXPECT_EQ(result.errors, "kelmar: " + log.string() +
                                   ": a symbolic link whose owner is neither root nor the owner "
                                   "of the file it leads to; nothing written\n");
      EXPECT_EQ(logged, kRootsLog);
      EXPECT_EQ(dir.Read("area/FILES.BBS"), kListing);
    } else {
      EXPECT_EQ(result.code, 0) << result.output;
      EXPECT_EQ(result.errors, "");
      ASSERT_TRUE(logged.starts_with(kRootsLog)) << logged;
      EXPECT_TRUE(std::regex_match(logged.substr(kRootsLog.size()), kUpdateLine)) << logged;
      EXPECT_EQ(dir.Read("area/FILES.BBS"), kUpdated);
    }
  }
}

// The log's name on standard error has its control bytes escaped, as every name there:
// refused as another user's link before the run, and by the append itself after a run
// that ended first.
TEST(Log, AnotherUsersLinkIsNamedWithItsControlBytesEscaped) {
  KELMAR_AS_ROOT_ON_POSIX("giving links other owners needs root");
  for (bool beforeTheRun : {true, false}) {
    SCOPED_TRACE(beforeTheRun ? "before the run" : "by the append");
    TempDir dir;
    MakeArea(dir);
    dir.Write("root.log", kRootsLog);
    const std::string name = "kel\x1b[2Jmar\n.log";
    fs::create_symlink(dir / "root.log", dir / name);
    ASSERT_EQ(::lchown((dir / name).c_str(), kOther, kOther), 0);
    std::vector<std::string> args = {"--log=" + (dir / name).string()};
    if (!beforeTheRun) args.push_back("--help");
    Result result = RunInArea(dir, args);
    std::string shown = (dir / "kel\\x1B[2Jmar\\x0A.log").string();
    EXPECT_EQ(result.code, beforeTheRun ? 2 : 0) << result.output;
    if (beforeTheRun) {
      EXPECT_EQ(result.errors, "kelmar: " + shown +
                                   ": a symbolic link whose owner is neither root nor the owner "
                                   "of the file it leads to; nothing written\n");
    } else {
      EXPECT_TRUE(result.errors.starts_with("kelmar: " + shown + ": cannot append: "))
          << result.errors;
    }
    EXPECT_EQ(result.errors.find('\x1b'), std::string::npos);
    EXPECT_EQ(dir.Read("root.log"), kRootsLog);
  }
}

// A run that ends before the log's name is looked at (the help screen, a bad switch) is
// still not logged through another user's link: the append itself refuses it, says so on
// standard error and leaves the run's code as it was.
TEST(Log, TheAppendRefusesAnotherUsersLinkOfItsOwn) {
  KELMAR_AS_ROOT_ON_POSIX("giving links other owners needs root");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {{"HelpAskedFor", {"--help"}, 0}, {"ABadSwitch", {"/Q"}, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeArea(dir);
    dir.Write("root.log", kRootsLog);
    const fs::path log = dir / "kelmar.log";
    fs::create_symlink(dir / "root.log", log);
    ASSERT_EQ(::lchown(log.c_str(), kOther, kOther), 0);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--log=" + log.string());
    Result result = RunInArea(dir, args);
    EXPECT_EQ(result.code, c.code) << result.output;
    EXPECT_EQ(result.errors, "kelmar: " + log.string() +
                                 ": cannot append: a symbolic link whose owner is neither root "
                                 "nor the owner of the file it leads to\n");
    EXPECT_EQ(dir.Read("root.log"), kRootsLog);
  }
}

// A log the runner may append to and not read, as the shell's >> appends to it: the line
// goes in. A line an earlier run left unfinished is ended first where the log can be read;
// where it cannot, the last byte is not known and the line is added as it comes.
TEST(Log, ALogTheRunnerMayAppendToButNotReadTakesTheLine) {
  KELMAR_AS_ROOT_ON_POSIX("running as another user with a group of its own needs root");
  KELMAR_NATIVE_ONLY("an emulator's launcher lies in the build, which another user may not reach");
  constexpr gid_t kGroup = 65534;  // nogroup
  struct Case {
    const char* name;
    mode_t mode;
    std::string before;
    std::string between;  // what stands between the earlier bytes and the run's line
  };
  const Case cases[] = {
      {"WriteOnlyForTheGroup", 0220, "earlier line\n", ""},
      {"WriteOnlyAndUnfinished", 0220, "unfinished", ""},
      {"ReadableAndUnfinished", 0660, "unfinished", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeArea(dir);
    for (const char* name : {"area", "area/FILES.BBS"}) {
      ASSERT_EQ(::chown((dir / name).c_str(), kOther, kGroup), 0);
    }
    const fs::path log = dir / "kelmar.log";
    dir.Write("kelmar.log", c.before);
    ASSERT_EQ(::chown(log.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(log.c_str(), c.mode), 0);
    Invocation invocation;
    invocation.user = {kOther, kGroup};
    Result result = RunInArea(dir, {"--log=" + log.string()}, invocation);
    EXPECT_EQ(result.code, 0) << result.output << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(dir.Read("area/FILES.BBS"), kUpdated);
    std::string logged = dir.Read("kelmar.log");
    std::string earlier = c.before + c.between;
    ASSERT_TRUE(logged.starts_with(earlier)) << logged;
    EXPECT_TRUE(std::regex_match(logged.substr(earlier.size()), kUpdateLine)) << logged;
  }
}

// The log's name as a chain of links is followed as far as the listing's is, 40 links:
// the line goes into the file at its end. One link more, or a loop, reaches no file: the
// line is lost, and standard error says why in the words given of the listing's name; the
// run's code and the listing are as without the log.
TEST(Log, AChainOfLinksIsFollowedToTheSystemsLimitAndNoFurther) {
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules");
  for (const LinkChainCase& c : kLinkChains) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeArea(dir);
    dir.Write("logs.txt", kRootsLog);
    MakeLinkChain(dir, "kelmar.log", "logs.txt", c.links);
    const fs::path log = dir / "kelmar.log";
    Result result = RunInArea(dir, {"--log=" + log.string()});
    EXPECT_EQ(result.code, 0) << result.output;
    EXPECT_EQ(dir.Read("area/FILES.BBS"), kUpdated);
    std::string logged = dir.Read("logs.txt");
    ASSERT_TRUE(logged.starts_with(kRootsLog)) << logged;
    if (c.reaches) {
      EXPECT_EQ(result.errors, "");
      EXPECT_TRUE(std::regex_match(logged.substr(kRootsLog.size()), kUpdateLine)) << logged;
    } else {
      EXPECT_EQ(result.errors, "kelmar: " + log.string() +
                                   ": cannot append: symbolic links in a loop, or more than 40 "
                                   "in a chain; not followed\n");
      EXPECT_EQ(logged, kRootsLog);
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
