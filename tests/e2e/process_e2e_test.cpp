// The binary whatever its process starts with or meets on the way: closed standard
// descriptors, a file-size limit, a full file system, a listing changed under it, a signal
// between its writes, a terminal that obeys C1 controls, a huge file area.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "calendar/calendar.h"
#include "e2e/temp_area.h"
#include "support/expected.h"
#include "support/fake_host.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string Filler(std::size_t size) {
  std::string filler;
  while (filler.size() < size) filler += "FILE0001.ZIP  A file of the area, described\r\n";
  return filler;
}

// A small tmpfs of its own at dir/name, or nullopt where mounting is not permitted.
bool MountTmpfs(const TempDir& dir, const std::string& name, const std::string& options) {
  fs::create_directory(dir / name);
  return mount("kelmar", (dir / name).c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// This week's two digits for the real clock (the binary runs with TZ=UTC), worked out by
// the program's own calendar from the date the test reads.
std::string ThisWeeksDigits() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::optional<Today> today =
      TodayFromClock(LocalTime{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_wday});
  DaySuffix suffix = MakeDaySuffix(ComputeTargetDay(*today, OffsetRing(0)).number);
  return {suffix.tens, suffix.units};
}

// The descriptor each open of the listing gave, from an strace log.
std::vector<int> ListingDescriptors(const std::string& log) {
  std::vector<int> fds;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("FILES.BBS") == std::string::npos &&
        line.find("/proc/self/fd/") == std::string::npos) {
      continue;
    }
    std::size_t equals = line.rfind(" = ");
    if (equals != std::string::npos) fds.push_back(std::stoi(line.substr(equals + 3)));
  }
  return fds;
}

// Started with standard input, output or error closed (and without libfaketime, which
// would take the lowest free descriptor itself), the run never gets the listing as one of
// them: no console text lands in it and the exit code tells the truth.
TEST(Process, ClosedStandardDescriptorsNeverBecomeTheListing) {
  KELMAR_NOT_UNDER_WINE(
      "Windows handles are no numbered descriptors: a closed one is never given to a file");
  const std::vector<std::vector<int>> closedSets = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closedSets) {
    std::string label;
    for (int fd : closed) label += std::to_string(fd) + " ";
    std::string digits = ThisWeeksDigits();
    std::string old = digits == "00" ? "01" : "00";
    TempArea dir("NODEDIFF.A" + old + " d\r\nNODELIST.A" + old + " l\r\n",
                 {"NODEDIFF.A" + digits, "NODELIST.A" + digits});
    Invocation invocation;
    invocation.date = "";
    invocation.closed = closed;
    invocation.strace = {"-o", (dir / "trace.log").string(), "-e", "trace=openat,open"};
    Result result = dir.Run({}, invocation);
    if (ThisWeeksDigits() != digits) GTEST_SKIP() << "the week turned during the run";
    EXPECT_EQ(result.code, 0) << label;
    EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A" + digits + " d\r\nNODELIST.A" + digits + " l\r\n")
        << label;
    std::vector<int> fds = ListingDescriptors(dir.Read("trace.log"));
    EXPECT_FALSE(fds.empty()) << label;
    for (int fd : fds) EXPECT_GT(fd, 2) << label;
  }
}

// Under a file-size limit the write past it fails instead of killing the run: the entry
// before the limit is written, the one after is not, and the run ends as a disk error.
TEST(Process, AFileSizeLimitIsADiskErrorNotADeath) {
  KELMAR_NOT_UNDER_WINE("a file-size limit (RLIMIT_FSIZE, SIGXFSZ) is POSIX only");
  const std::string filler = Filler(200000);
  TempArea dir("NODEDIFF.A24 d\r\n" + filler + "NODELIST.A24 l\r\n");
  Invocation invocation;
  invocation.fileSizeLimit = 65536;
  Result result = dir.Run({}, invocation);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(result.output.ends_with(DiskError())) << result.output;
  EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A31 d\r\n" + filler + "NODELIST.A24 l\r\n");
  // The next run completes the half-updated listing rather than calling it up to date: it
  // rewrites the one entry still old, and says so of that one alone.
  Result rerun = dir.Run();
  EXPECT_EQ(rerun.code, 0) << rerun.output;
  EXPECT_TRUE(rerun.output.ends_with(Using() + JulianDate(135) +
                                     Changed("NODELIST.A24", "NODELIST.A31") + Updated()))
      << rerun.output;
  EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A31 d\r\n" + filler + "NODELIST.A31 l\r\n");
}

// On a full file system a sparse listing's hole between the entries is left a hole: only
// the entries' own bytes are written, and they need no new space.
TEST(Process, ASparseListingOnAFullFileSystem) {
  TempArea dir("", {});
  if (!MountTmpfs(dir, "area", "size=1m")) GTEST_SKIP() << "no mount here";
  dir.Fill("area/", "");
  const std::string second = "NODELIST.A24 l\r\n";
  const std::size_t at = 200000;
  {
    std::ofstream listing(dir / "area/FILES.BBS", std::ios::binary);
    listing << "NODEDIFF.A24 d\r\n";
    listing.seekp(static_cast<std::streamoff>(at - 2));
    listing << "\r\n" << second;
  }
  {
    std::ofstream fill(dir / "area/fill", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  struct stat before {};
  ASSERT_EQ(stat((dir / "area/FILES.BBS").c_str(), &before), 0);
  Result result = dir.Run({"area"});
  std::string after = dir.Read("area/FILES.BBS");
  struct stat now {};
  stat((dir / "area/FILES.BBS").c_str(), &now);
  umount((dir / "area").c_str());
  EXPECT_EQ(result.code, 0) << result.output;
  std::string expected =
      "NODEDIFF.A31 d\r\n" + std::string(at - 18, '\0') + "\r\nNODELIST.A31 l\r\n";
  EXPECT_TRUE(after == expected) << "the listing is not as expected";
  EXPECT_EQ(now.st_blocks, before.st_blocks);
}

// Another program cuts the listing short while the run scans it (strace holds the run just
// after its first read): the scan meets the end before the length the file had, which
// must end the run as a disk error rather than let what is left pass for the listing.
// Nothing is written past the new end, nor anywhere else.
TEST(Process, AListingCutShortDuringTheScanIsADiskError) {
  KELMAR_NATIVE_ONLY("strace holds the system calls of a native program only");
  const std::string listing = "NODEDIFF.A24 d\r\n" + Filler(200000) + "NODELIST.A24 l\r\n";
  TempArea dir(listing);
  Invocation invocation;
  invocation.strace = {"-P", (dir / "FILES.BBS").string(),
                       "-e", "trace=pread64",
                       "-e", "inject=pread64:delay_exit=1500000:when=1"};
  invocation.waitFor = JulianDate(135);
  invocation.then = [&](int) {
    std::this_thread::sleep_for(milliseconds(300));
    fs::resize_file(dir / "FILES.BBS", 100);
  };
  Result result = dir.Run({}, invocation);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.output, Banner() + Using() + JulianDate(135) + DiskError());
  EXPECT_EQ(result.errors, "kelmar: FILES.BBS: cut short while it was read\n");
  EXPECT_EQ(dir.Read("FILES.BBS"), listing.substr(0, 100));
}

// Another program at work on the listing between the scan and the commit, or during the
// sync, while strace holds the run: the run never reports success for writes that did not
// land in the listing as it now is, and says why on standard error. The first read of the
// listing, the scan's, is held once it has read.
TEST(Process, AListingEditedOrReplacedDuringTheRunIsNotReportedUpdated) {
  KELMAR_NOT_UNDER_WINE("strace cannot hold the calls of Wine's file functions");
  const std::string edited = "A header line, added\r\n" + kEntries;
  struct Case {
    const char* name;
    const char* call;  // the call strace holds
    std::function<void(const TempDir&)> act;
    std::string after;
    std::string reason;
    std::string ending;  // the last line on standard output
  };
  const Case cases[] = {
      {"Edited", "pread64", [&](const TempDir& dir) { dir.Write("FILES.BBS", edited); }, edited,
       "kelmar: FILES.BBS changed during the run; nothing written\n", ChangedMeanwhile()},
      {"Replaced", "pread64",
       [&](const TempDir& dir) {
         dir.Write("NEW.BBS", kEntries);
         fs::rename(dir / "NEW.BBS", dir / "FILES.BBS");
       },
       kEntries, "kelmar: FILES.BBS was replaced during the run; nothing written\n",
       ReplacedMeanwhile()},
      {"Deleted", "pread64", [](const TempDir& dir) { fs::remove(dir / "FILES.BBS"); }, "",
       "kelmar: FILES.BBS was replaced during the run; nothing written\n", ReplacedMeanwhile()},
      {"CutShortAfterTheWrites", "fdatasync,fsync",
       [](const TempDir& dir) { fs::resize_file(dir / "FILES.BBS", 14); }, "NODEDIFF.A31 d",
       "kelmar: FILES.BBS changed while it was written; it may not hold the update\n",
       ChangedWhileWritten()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempArea dir(kEntries);
    const char* hold = ":delay_exit=1500000:when=1";
    Invocation invocation;
    invocation.strace = {"-P", (dir / "FILES.BBS").string(),
                         "-e", std::string("trace=") + c.call,
                         "-e", std::string("inject=") + c.call + hold};
    invocation.waitFor = JulianDate(135);
    invocation.then = [&](int) {
      std::this_thread::sleep_for(milliseconds(300));
      c.act(dir);
    };
    Result result = dir.Run({}, invocation);
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_TRUE(result.output.ends_with(c.ending)) << result.output;
    EXPECT_EQ(result.errors, c.reason);
    EXPECT_EQ(fs::exists(dir / "FILES.BBS") ? dir.Read("FILES.BBS") : "", c.after);
  }
}

// No directory can be listed (strace fails every getdents64): a file area named in its own
// case, with the listing and the week's files under their exact names, is still updated.
TEST(Process, AnAreaInItsOwnCaseNeedsNoDirectoryListing) {
  KELMAR_NATIVE_ONLY("strace reaches only native system calls");
  TempArea dir("", {});
  dir.Fill("bbs/nodes/");
  Invocation invocation;
  invocation.strace = {"-e", "trace=getdents64", "-e", "inject=getdents64:error=EACCES"};
  Result result = dir.Run({"bbs/nodes"}, invocation);
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(dir.Read("bbs/nodes/FILES.BBS"), kUpdated);
}

// A listing that is a symbolic link is followed only when the link's owner is root or owns
// the file it leads to: in an area others can write to, a link of theirs cannot turn a
// root cron job's rewrite onto someone else's file.
TEST(Process, AListingLinkedIntoSomeoneElsesFileIsNotOpened) {
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules");
  if (geteuid() != 0) GTEST_SKIP() << "giving files and links other owners needs root";
  const uid_t other = 65534;  // nobody
  struct Case {
    const char* name;
    uid_t linkOwner, targetOwner;
    int code;
  };
  const Case cases[] = {
      {"ByAnotherUser", other, 0, 3},
      {"ByRoot", 0, other, 0},
      {"ByTheTargetsOwner", other, other, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempArea dir("");
    dir.Write("elsewhere.conf", kEntries);
    ASSERT_EQ(chown((dir / "elsewhere.conf").c_str(), c.targetOwner, c.targetOwner), 0);
    fs::create_symlink(dir / "elsewhere.conf", dir / "FILES.BBS");
    ASSERT_EQ(lchown((dir / "FILES.BBS").c_str(), c.linkOwner, c.linkOwner), 0);
    Result result = dir.Run();
    EXPECT_EQ(result.code, c.code) << result.output;
    if (c.code == 3) {
      EXPECT_TRUE(result.output.ends_with(NotFoundHere("FILES.BBS"))) << result.output;
      EXPECT_EQ(result.errors,
                "kelmar: FILES.BBS: a symbolic link whose owner is neither root nor the owner of "
                "the file it leads to; not opened\n");
      EXPECT_EQ(dir.Read("elsewhere.conf"), kEntries);
    } else {
      EXPECT_EQ(dir.Read("elsewhere.conf"), kUpdated);
    }
  }
}

// --dry-run through the binary: strace sees the listing read and locked, as the real run
// locks it, and not one write, sync or truncate of it.
TEST(Process, ADryRunWritesNothingToTheListing) {
  KELMAR_NATIVE_ONLY("strace reaches only native system calls");
  TempArea dir(kEntries);
  const std::string log = (dir / "trace.log").string();
  Invocation invocation;
  invocation.strace = {"-o", log, "-P", (dir / "FILES.BBS").string()};
  Result result = dir.Run({"--dry-run", "/A"}, invocation);
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_TRUE(result.output.ends_with(Changed("NODELIST.A24", "NODELIST.A31") + WouldUpdate()))
      << result.output;
  EXPECT_EQ(dir.Read("FILES.BBS"), kEntries);
  std::string calls = dir.Read("trace.log");
  EXPECT_NE(calls.find("pread64("), std::string::npos) << calls;
  EXPECT_NE(calls.find("F_WRLCK"), std::string::npos) << calls;
  for (const char* call : {"write", "sync(", "truncate"}) {
    EXPECT_EQ(calls.find(call), std::string::npos) << call << " in\n" << calls;
  }
}

// Another program that takes no lock changes the listing while the commit is under way:
// under the lock before the second look, just before each write (after the last look at
// the name), and right after the sync. strace holds the run at that call while the other
// program acts. No cell ends with 0 unless the listing is the one scanned with the
// rewrites in it; every other ends with 1 and says the listing changed.
TEST(Process, NoEditByAnotherProgramDuringTheCommitEndsInSuccess) {
  KELMAR_NATIVE_ONLY("strace holds the system calls of a native program only");
  const std::string listing = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\nFILE0001.ZIP f\r\n";
  const std::string updated = "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\nFILE0001.ZIP f\r\n";
  struct Hold {
    const char* name;
    std::string call, inject;
  };
  const Hold holds[] = {
      {"UnderTheLock", "fcntl", "fcntl:delay_exit=1500000:when=1"},
      {"BeforeTheFirstWrite", "pwrite64", "pwrite64:delay_enter=1500000:when=1"},
      {"BeforeTheSecondWrite", "pwrite64", "pwrite64:delay_enter=1500000:when=2"},
      {"AfterTheSync", "fdatasync,fsync", "fdatasync,fsync:delay_exit=1500000:when=1"},
  };
  struct Act {
    const char* name;
    std::function<void(const TempDir&)> act;
  };
  const Act acts[] = {
      {"Emptied", [](const TempDir& dir) { fs::resize_file(dir / "FILES.BBS", 0); }},
      {"CutAfterTheEntries", [](const TempDir& dir) { fs::resize_file(dir / "FILES.BBS", 32); }},
      {"RewrittenWithAHeader",
       [&](const TempDir& dir) { dir.Write("FILES.BBS", "A header\r\n" + listing); }},
      {"DescriptionEdited",
       [](const TempDir& dir) {
         int fd = open((dir / "FILES.BBS").c_str(), O_WRONLY | O_CLOEXEC);
         EXPECT_EQ(pwrite(fd, "D", 1, 13), 1);
         close(fd);
       }},
  };
  const std::string before = "kelmar: FILES.BBS changed during the run; nothing written\n";
  const std::string during =
      "kelmar: FILES.BBS changed while it was written; it may not hold the update\n";
  for (const Hold& hold : holds) {
    for (const Act& act : acts) {
      std::string cell = std::string(hold.name) + "/" + act.name;
      TempArea dir(listing);
      Invocation invocation;
      invocation.strace = {"-P", (dir / "FILES.BBS").string(), "-e", "trace=" + hold.call,
                           "-e", "inject=" + hold.inject};
      invocation.waitFor = JulianDate(135);
      invocation.then = [&](int) {
        std::this_thread::sleep_for(milliseconds(300));
        act.act(dir);
      };
      Result result = dir.Run({}, invocation);
      std::string after = dir.Read("FILES.BBS");
      if (result.code == 0) {
        EXPECT_EQ(after, updated) << cell;
        continue;
      }
      EXPECT_EQ(result.code, 1) << cell << result.output;
      // Under the lock nothing is written yet; from the first write on, the read-back
      // finds the change.
      EXPECT_EQ(result.errors, std::string(hold.name) == "UnderTheLock" ? before : during) << cell;
      EXPECT_FALSE(result.output.ends_with(Updated())) << cell;
    }
  }
}

// --log=FILE through the binary: runs on two areas at once append to one log, and every
// line comes out whole, after the lines the log held before; a log that cannot be opened
// is said on standard error, and the run goes on as without it. Under Wine the log's name
// is relative to the areas, a name that reaches the same file from the Windows side.
TEST(Process, RunsAtOnceAppendWholeLinesToOneLog) {
  TempArea dir("", {});
  const bool windows = TestedSystem() == System::kWindows;
  const std::string log = windows ? "../kelmar.log" : (dir / "kelmar.log").string();
  const std::string missing =
      windows ? "../no/such/folder/kelmar.log" : (dir / "no/such/folder/kelmar.log").string();
  const std::string earlier = "2024-05-07 12:00:00 kelmar[1] /bbs/one: 6 already updated\n";
  dir.Write("kelmar.log", earlier);
  for (const char* area : {"one/", "two/"}) dir.Fill(area);
  constexpr int kRuns = 20;
  auto runs = [&](const char* area) {
    for (int i = 0; i < kRuns; ++i) {
      Invocation invocation;
      invocation.directory = (dir / area).string();
      dir.Run({"--log=" + log}, invocation);
    }
  };
  std::thread first(runs, "one");
  std::thread second(runs, "two");
  first.join();
  second.join();
  std::string logged = dir.Read("kelmar.log");
  ASSERT_TRUE(logged.starts_with(earlier)) << logged;
  std::istringstream lines(logged.substr(earlier.size()));
  // The area as the host shows it: /tmp/.../one, or Z:\TMP\...\ONE under Windows.
  const std::regex whole(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d kelmar\[\d+\] (/|[A-Z]:\\).*[/\\](one|two|ONE|TWO): )"
      R"((0 updated FILES\.BBS: NODEDIFF\.A24 -> NODEDIFF\.A31, NODELIST\.A24 -> )"
      R"(NODELIST\.A31|6 already updated FILES\.BBS))");
  int count = 0, updates = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    if (line.find(": 0 ") != std::string::npos) ++updates;
  }
  EXPECT_EQ(count, 2 * kRuns);
  EXPECT_EQ(updates, 2);

  Invocation unwritable;
  dir.Write("one/FILES.BBS", kEntries);
  unwritable.directory = (dir / "one").string();
  Result result = dir.Run({"--log=" + missing}, unwritable);
  EXPECT_EQ(result.code, 0) << result.output;
  // The system's own words for a folder that is not there (Wine's are not Windows' own).
  const std::string cannot = "kelmar: " + missing + ": cannot append: ";
  if (windows) {
    EXPECT_TRUE(result.errors.starts_with(cannot) && result.errors.size() > cannot.size() + 1 &&
                result.errors.ends_with("\n"))
        << result.errors;
  } else {
    EXPECT_EQ(result.errors, cannot + "No such file or directory\n");
  }
  EXPECT_EQ(dir.Read("one/FILES.BBS"), kUpdated);
}

// A descriptor of the file holding a lock of the type on the whole of it, taken by command
// (F_OFD_SETLK or F_SETLK), open for reading only when the lock is a reader's; -1 when the
// lock cannot be had. Not inherited by the program: its copy would hold the lock on after
// this one closes.
int HoldLock(const fs::path& file, short type, int command) {
  int fd = open(file.c_str(), (type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  if (fd >= 0 && fcntl(fd, command, &whole) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// An open-file-description lock on the whole listing, as another program that edits it
// takes: the run waits for it, and gives up after ten seconds with nothing written.
TEST(Process, TheRunWaitsForAnotherProgramsLockOnTheListing) {
  KELMAR_NOT_UNDER_WINE("a POSIX program's fcntl lock is not a lock Windows programs see");
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "released after half a second" : "held throughout");
    TempArea dir(kEntries);
    int fd = HoldLock(dir / "FILES.BBS", F_WRLCK, F_OFD_SETLK);
    ASSERT_GE(fd, 0);
    std::string whileLocked;
    Invocation invocation;
    invocation.waitFor = "edition\n\n";
    invocation.then = [&](int) {
      std::this_thread::sleep_for(milliseconds(500));
      whileLocked = dir.Read("FILES.BBS");
      if (released) close(fd);
    };
    auto start = std::chrono::steady_clock::now();
    Result result = dir.Run({}, invocation);
    auto took = std::chrono::steady_clock::now() - start;
    if (!released) close(fd);
    EXPECT_EQ(whileLocked, kEntries);  // the run had not written while the lock was held
    if (released) {
      EXPECT_EQ(result.code, 0) << result.output;
      EXPECT_EQ(dir.Read("FILES.BBS"), kUpdated);
    } else {
      EXPECT_EQ(result.code, 1) << result.output;
      EXPECT_TRUE(result.output.ends_with(Locked())) << result.output;
      EXPECT_EQ(result.errors, "kelmar: FILES.BBS is locked by another program; nothing written\n");
      EXPECT_EQ(dir.Read("FILES.BBS"), kEntries);
      // It waited ten seconds for the lock, the run's own start and end besides: an editor
      // saving a large listing over a slow network holds its lock for seconds.
      EXPECT_GE(took, std::chrono::seconds(10));
      EXPECT_LT(took, std::chrono::seconds(20));
    }
  }
}

// A reader that locks the listing (a shared lock, as a program that only reads it takes)
// keeps the run out as a writer's lock does: the run's lock is exclusive. Both the
// open-file-description and the classic process-owned read lock conflict with it; the
// real run and the dry run alike end with 1 and leave the listing as it was. strace makes
// every pause of the wait return at once, so that the ten seconds pass in a moment.
TEST(Process, AReadLockOfAnotherProgramKeepsTheRunOutAsAWriteLockDoes) {
  KELMAR_NATIVE_ONLY("strace shortens the wait of a native program only");
  struct Kind {
    const char* name;
    int command;  // the fcntl call that takes the test's read lock
  };
  const Kind kinds[] = {{"OpenFileDescriptionReadLock", F_OFD_SETLK}, {"ProcessReadLock", F_SETLK}};
  for (const Kind& kind : kinds) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (dry ? ", dry run" : ", real run"));
      TempArea dir(kEntries);
      int fd = HoldLock(dir / "FILES.BBS", F_RDLCK, kind.command);
      ASSERT_GE(fd, 0);
      Invocation invocation;
      invocation.strace = {"-e", "trace=clock_nanosleep,nanosleep", "-e",
                           "inject=clock_nanosleep,nanosleep:retval=0"};
      std::vector<std::string> args;
      if (dry) args.push_back("--dry-run");
      Result result = dir.Run(args, invocation);
      close(fd);
      EXPECT_EQ(result.code, 1) << result.output;
      EXPECT_EQ(result.output, Banner() + Using() + JulianDate(135) + Locked());
      EXPECT_EQ(result.errors, "kelmar: FILES.BBS is locked by another program; nothing written\n");
      EXPECT_EQ(dir.Read("FILES.BBS"), kEntries);
    }
  }
}

// A Windows program that has the listing open and shares it with none (an editor saving
// it, a backup) is waited for as a lock is, by the real run and the dry run: held throughout,
// the run gives up after ten seconds with the words of a lock held throughout, nothing
// written; let go within the wait, the run goes on. The holder is a Windows program of the
// tests' own (tests/support/hold_lock.cpp), started under Wine by the launcher that
// KELMAR_E2E_HOLDER names.
TEST(Process, TheRunWaitsForAWindowsProgramThatSharesTheListingWithNone) {
  const char* holder = std::getenv("KELMAR_E2E_HOLDER");
  if (TestedSystem() != System::kWindows || !holder) {
    GTEST_SKIP() << "a Windows program's sharing mode, under Wine with KELMAR_E2E_HOLDER";
  }
  for (bool dry : {false, true}) {
    for (bool released : {true, false}) {
      SCOPED_TRACE(std::string(dry ? "dry run, " : "real run, ") +
                   (released ? "let go after half a second" : "held throughout"));
      TempArea dir(kEntries);
      std::string start =
          "cd '" + dir.path().string() + "' && exec '" + holder + "' FILES.BBS release unshared";
      FILE* holding = popen(start.c_str(), "r");
      ASSERT_NE(holding, nullptr);
      char said[64] = {};
      bool holds = std::fgets(said, sizeof said, holding) != nullptr &&
                   std::string_view(said).starts_with("locked");
      if (!holds) {
        dir.Write("release", "");
        pclose(holding);
        FAIL() << "the holder does not hold: " << said;
      }
      Invocation invocation;
      invocation.waitFor = "edition";  // the banner, its line ends Windows' own
      invocation.then = [&](int) {
        std::this_thread::sleep_for(milliseconds(500));
        if (released) dir.Write("release", "");
      };
      auto begun = std::chrono::steady_clock::now();
      Result result = dir.Run(
          dry ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{}, invocation);
      auto took = std::chrono::steady_clock::now() - begun;
      dir.Write("release", "");
      EXPECT_EQ(pclose(holding), 0);
      if (released) {
        EXPECT_EQ(result.code, 0) << result.output << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(dir.Read("FILES.BBS"), dry ? kEntries : kUpdated);
      } else {
        EXPECT_EQ(result.code, 1) << result.output;
        EXPECT_TRUE(result.output.ends_with(Locked())) << result.output;
        EXPECT_EQ(result.errors,
                  "kelmar: FILES.BBS is locked by another program; nothing written\n");
        EXPECT_EQ(dir.Read("FILES.BBS"), kEntries);
        EXPECT_GE(took, std::chrono::seconds(10));
        EXPECT_LT(took, std::chrono::seconds(20));
      }
    }
  }
}

// A catchable signal that comes between the writes of two entries more than a read window
// apart (strace holds the first write's return) waits until the file is closed: both
// entries are new, and only then does the signal end the run. The report lines come after
// the close, so the signal is sent once the scan has begun.
TEST(Process, ASignalBetweenTheWritesWaitsForTheClose) {
  KELMAR_NOT_UNDER_WINE("Windows has console control events, not signals");
  const std::string filler = Filler(3 * (std::size_t{1} << 18));
  // 32 and 33 are the real-time signals glibc reserves for itself and leaves out of every
  // mask set through sigprocmask; their default action ends the process all the same.
  // qemu-user keeps host real-time signals of its own, so they are tried natively only.
  for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, 32, 33}) {
    if (signal >= 32 && TestedSystem() != System::kNative) continue;
    TempArea dir("NODEDIFF.A24 d\r\n" + filler + "NODELIST.A24 l\r\n");
    Invocation invocation;
    invocation.strace = {"-P", (dir / "FILES.BBS").string(),
                         "-e", "trace=pwrite64",
                         "-e", "inject=pwrite64:delay_exit=1500000:when=1"};
    invocation.waitFor = JulianDate(135);
    invocation.then = [&](int pid) {
      std::this_thread::sleep_for(milliseconds(300));
      kill(pid, signal);
    };
    Result result = dir.Run({}, invocation);
    // strace, which ran it, dies of the same signal, or, for the two glibc reserves (which
    // it cannot raise on itself), exits with 128 and the signal's number.
    EXPECT_TRUE(result.signal == signal || (signal >= 32 && result.code == 128 + signal))
        << signal << ": " << result.signal << " " << result.code << result.output;
    EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A31 d\r\n" + filler + "NODELIST.A31 l\r\n")
        << signal;
    EXPECT_EQ(result.output.find(Updated()), std::string::npos) << signal;
  }
}

// Whether text holds a C1 control a terminal would obey: a raw byte 0x80-0x9F outside
// UTF-8, or the code points U+0080-U+009F (and any broken sequence) in it.
bool HoldsC1Control(const std::string& text, bool utf8) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!utf8 || c < 0x80) {
      if (c >= 0x80 && c <= 0x9F) return true;
      continue;
    }
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return true;
    std::uint32_t code = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return true;
      code = code << 6 | (next & 0x3F);
    }
    if (code >= 0x80 && code <= 0x9F) return true;
    i += length - 1;
  }
  return false;
}

// A listing byte of the C1 range never reaches the terminal as a control, where an 8-bit
// terminal would take 0x9B as CSI: outside UTF-8 (the C locale, an 8-bit character set) it
// is shown as '?', in UTF-8 (named by the variables, installed or not) as its code page 437
// glyph. The variables are asked as setlocale asks them: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty names the character set, in any case, with or without
// its dash, before any "@" modifier.
TEST(Process, NoC1ControlReachesTheTerminal) {
  KELMAR_NOT_UNDER_WINE("Wine's console host draws a terminal its own way");
  TempArea dir("");
  const std::string listing =
      "NODEDIFF.A24\x9b"
      "2J\x9d"
      "0;x d\r\nNODELIST.A24 l\r\n";
  struct Case {
    std::map<std::string, std::string> env;
    bool utf8;
    std::string shown;
  };
  const Case cases[] = {
      {.env = {{"LC_ALL", "C"}}, .utf8 = false, .shown = "NODEDIFF.A24?2J?0;x now "},
      {.env = {{"LC_ALL", ""}, {"LANG", "fr_FR.ISO-8859-1"}},
       .utf8 = false,
       .shown = "NODEDIFF.A24?2J?0;x now "},
      {.env = {{"LC_ALL", "xx_NOWHERE.UTF-8"}},
       .utf8 = true,
       .shown = "NODEDIFF.A24\u00a2"
                "2J\u00a5"
                "0;x now "},
      {.env = {{"LC_ALL", "C"}, {"LC_CTYPE", "xx_NOWHERE.UTF-8"}, {"LANG", "xx_NOWHERE.UTF-8"}},
       .utf8 = false,
       .shown = "NODEDIFF.A24?2J?0;x now "},
      {.env = {{"LC_ALL", ""}, {"LC_CTYPE", "C"}, {"LANG", "xx_NOWHERE.UTF-8"}},
       .utf8 = false,
       .shown = "NODEDIFF.A24?2J?0;x now "},
      {.env = {{"LC_ALL", ""}, {"LC_CTYPE", "xx_NOWHERE.UTF-8"}, {"LANG", "C"}},
       .utf8 = true,
       .shown = "NODEDIFF.A24\u00a2"},
      {.env = {{"LC_ALL", ""}, {"LANG", "xx_NOWHERE.utf8"}},
       .utf8 = true,
       .shown = "NODEDIFF.A24\u00a2"},
      {.env = {{"LC_ALL", ""}, {"LANG", "xx_NOWHERE.UTF-8@euro"}},
       .utf8 = true,
       .shown = "NODEDIFF.A24\u00a2"},
      {.env = {{"LC_ALL", ""}, {"LANG", "xx_NOWHERE.UTF-16"}},
       .utf8 = false,
       .shown = "NODEDIFF.A24?2J?0;x now "},
  };
  for (const Case& c : cases) {
    dir.Write("FILES.BBS", listing);
    Invocation invocation;
    invocation.terminal = true;
    invocation.env = c.env;
    Result result = dir.Run({}, invocation);
    std::string label = ::testing::PrintToString(c.env);
    EXPECT_EQ(result.code, 0) << label;
    EXPECT_FALSE(HoldsC1Control(result.output, c.utf8)) << label;
    EXPECT_NE(result.output.find(c.shown), std::string::npos) << label;
  }
}

// Peak memory of a run over a file area of count names besides the week's files.
long PeakMemoryKb(int count) {
  TempArea dir("", {});
  bool mounted = MountTmpfs(dir, "area", "size=256m,nr_inodes=400000");
  fs::create_directories(dir / "area");
  dir.Fill("area/");
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "F%07d.ZIP", i);
    int fd = open((dir / "area" / name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
  }
  Invocation invocation;
  invocation.measureMemory = true;
  // Freed memory is used again at once, so the peak is what the run holds, not what the
  // sanitizer keeps back to catch a use after free.
  invocation.env = {{"ASAN_OPTIONS",
                     "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1:"
                     "quarantine_size_mb=0"}};
  Result result = dir.Run({"area"}, invocation);
  if (mounted) umount((dir / "area").c_str());
  EXPECT_EQ(result.code, 0) << result.output;
  return result.maxRssKb;
}

// Names are looked at one by one as the directory is read, so a file area of 200,000
// names takes no more memory than one of 1,000.
TEST(Process, MemoryStaysFlatWhateverTheDirectoryHolds) {
  long small = PeakMemoryKb(1000);
  long huge = PeakMemoryKb(200000);
  std::cout << "peak resident memory: " << small << " KB with 1,000 names, " << huge
            << " KB with 200,000\n";
  EXPECT_LT(huge - small, 4096);
}

}  // namespace
}  // namespace kelmar::testing
