// What the binary claims about the listing against what the listing holds afterwards: a
// file system that loses writes, an upload appended during the commit, a lock call that
// fails, the lock held only for the commit, calls a signal cuts short, and the run's log
// line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/temp_area.h"
#include "support/expected.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kReportLines = Using() + JulianDate(135);
const std::string kRewriteLines =
    Changed("NODEDIFF.A24", "NODEDIFF.A31") + Changed("NODELIST.A24", "NODELIST.A31");

// Every write said it went out and the sync succeeded, yet the file holds none of it: the
// read-back through a new open finds that out, and no rewrite is claimed.
TEST(Commit, WritesAFileSystemLostAreTheDiskError) {
  TempArea area;
  if (TestedSystem() == System::kWindows) GTEST_SKIP() << "the Win32 host writes with WriteFile";
  Invocation invocation;
  invocation.shortWrites = "drop";
  Result result = area.Run({}, invocation);
  EXPECT_EQ(result.code, 1) << result.output;
  EXPECT_EQ(result.output, Banner() + kReportLines + DiskError());
  EXPECT_EQ(result.errors,
            "kelmar: FILES.BBS was written and synced, but the bytes are not there when read "
            "back\n");
  EXPECT_EQ(area.Read("FILES.BBS"), kEntries);
}

// An upload's line appended while the run syncs its writes (strace holds the sync) is no
// failure: both entries are written and the name still leads to the file.
TEST(Commit, ALineAppendedDuringTheCommitIsNoFailure) {
  TempArea area;
  KELMAR_NATIVE_ONLY("strace holds the system calls of a native program only");
  Invocation invocation;
  invocation.strace = {"-P", (area / "FILES.BBS").string(),
                       "-e", "trace=fdatasync,fsync",
                       "-e", "inject=fdatasync,fsync:delay_enter=1000000:when=1"};
  invocation.waitFor = JulianDate(135);
  invocation.then = [&](int) {
    std::this_thread::sleep_for(milliseconds(400));
    std::ofstream(area / "FILES.BBS", std::ios::app | std::ios::binary) << "UPLOAD.ZIP u\r\n";
  };
  Result result = area.Run({}, invocation);
  EXPECT_EQ(result.code, 0) << result.output << result.errors;
  EXPECT_EQ(result.output, Banner() + kReportLines + kRewriteLines + Updated());
  EXPECT_EQ(area.Read("FILES.BBS"), kUpdated + "UPLOAD.ZIP u\r\n");
}

// A lock call that fails is said in the system's words, never as another program's lock;
// a file system that has no locks at all lets the run go on unlocked.
TEST(Commit, ALockCallThatFailsIsSaidAsItIs) {
  TempArea area;
  KELMAR_NATIVE_ONLY("strace injects faults into the system calls of a native program only");
  struct Case {
    const char* error;
    int code;
  };
  const Case cases[] = {{"EIO", 1}, {"ENOMEM", 1}, {"ENOLCK", 0}, {"EINVAL", 0}, {"EOPNOTSUPP", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    area.Write("FILES.BBS", kEntries);
    Invocation invocation;
    invocation.strace = {"-P", (area / "FILES.BBS").string(),
                         "-e", "trace=fcntl",
                         "-e", std::string("inject=fcntl:error=") + c.error};
    Result result = area.Run({}, invocation);
    EXPECT_EQ(result.code, c.code) << result.output;
    if (c.code == 0) {
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(area.Read("FILES.BBS"), kUpdated);
    } else {
      EXPECT_EQ(result.output, Banner() + kReportLines + DiskError());
      EXPECT_TRUE(result.errors.starts_with("kelmar: FILES.BBS: lock: ")) << result.errors;
      EXPECT_EQ(result.errors.find("another program"), std::string::npos) << result.errors;
      EXPECT_EQ(area.Read("FILES.BBS"), kEntries);
    }
  }
}

// Standard output that stalls (strace holds every write from the fourth on, 0.7 s each,
// as a full pipe or a stopped terminal would) never holds the lock: the scan takes none,
// and the report goes out after the commit has closed the listing. Another program tries
// the lock every 0.1 s while the run's output crawls; at most one try can meet the few
// milliseconds of the commit itself.
TEST(Commit, AStalledOutputHoldsNoLock) {
  TempArea area;
  KELMAR_NATIVE_ONLY("strace holds the system calls of a native program only");
  Invocation invocation;
  invocation.strace = {"-e", "trace=write", "-e", "inject=write:delay_enter=700000:when=4+"};
  invocation.waitFor = Using();
  int tries = 0, refused = 0;
  invocation.then = [&](int) {
    for (; tries < 25; ++tries) {
      int fd = ::open((area / "FILES.BBS").c_str(), O_RDWR | O_CLOEXEC);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0) ++refused;
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(milliseconds(100));
    }
  };
  Result result = area.Run({}, invocation);
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(tries, 25);
  EXPECT_LE(refused, 1);
  EXPECT_EQ(area.Read("FILES.BBS"), kUpdated);
}

// A log that is no regular file (a FIFO nobody reads, a writer waiting on it) is refused at
// once, without waiting for a reader, and never opened: the writer is let go only by the
// reader the test opens afterwards. The run's own code and the listing are as without the
// log.
TEST(Commit, ALogThatIsAFifoIsRefusedWithoutWaiting) {
  TempArea area;
  KELMAR_NOT_UNDER_WINE("a FIFO is a POSIX file");
  const fs::path fifo = area / "RUN.LOG";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<bool> readerOpened{false};
  bool letGoBeforeTheReader = false;
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
    letGoBeforeTheReader = !readerOpened.load();
    if (fd >= 0) ::close(fd);
  });
  Result result = area.Run({"--log=RUN.LOG"});  // a hang here is one the suite's time limit ends
  readerOpened = true;
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) ::close(reader);
  EXPECT_FALSE(letGoBeforeTheReader);
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(result.errors, "kelmar: RUN.LOG: cannot append: not a regular file\n");
  EXPECT_EQ(area.Read("FILES.BBS"), kUpdated);
}

// Bytes outside printable ASCII in what the log line holds (here the area's own name, with
// a line feed and a terminal's escape in it) are written as \xNN: one run is one line, and
// nothing in it acts on a terminal that shows the log.
TEST(Commit, ALogLineIsOneLineOfPrintableText) {
  TempArea area;
  KELMAR_NOT_UNDER_WINE("a name with a line feed is a POSIX name");
  const std::string odd = "bbs\n2024-05-14 forged\x1b]0;x\x07";
  area.Fill(odd + "/");
  Invocation invocation;
  invocation.directory = (area / odd).string();
  Result result = area.Run({"--log=" + (area / "RUN.LOG").string()}, invocation);
  EXPECT_EQ(result.code, 0) << result.output;
  std::string log = area.Read("RUN.LOG");
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  EXPECT_NE(log.find("/bbs\\x0A2024-05-14 forged\\x1B]0;x\\x07: 0 updated"), std::string::npos)
      << log;
  for (char c : log.substr(0, log.size() - 1)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
  }
}

// A line cut off by the file-size limit is ended before the next run's line, so that line
// starts at a line's beginning.
TEST(Commit, TheNextLogLineStartsOnALineOfItsOwn) {
  TempArea area;
  KELMAR_NOT_UNDER_WINE("the file-size limit is a POSIX one");
  const std::string earlier = "2024-05-13 06:00:00 kelmar[1] /srv: 6 already updated FILES.BBS\n";
  area.Write("RUN.LOG", earlier);
  Invocation limited;
  limited.fileSizeLimit = earlier.size() + 20;
  Result cut = area.Run({"--log=RUN.LOG"}, limited);
  EXPECT_EQ(cut.code, 0) << cut.output;  // the listing is far below the limit
  ASSERT_GT(area.Read("RUN.LOG").size(), earlier.size());
  area.Write("FILES.BBS", kEntries);
  EXPECT_EQ(area.Run({"--log=RUN.LOG"}).code, 0);
  std::istringstream lines(area.Read("RUN.LOG"));
  std::vector<std::string> read;
  for (std::string line; std::getline(lines, line);) read.push_back(line);
  ASSERT_EQ(read.size(), 3u) << area.Read("RUN.LOG");
  EXPECT_EQ(read[0] + "\n", earlier);
  EXPECT_TRUE(read[2].starts_with("2024-05-14 12:00:00 kelmar[")) << read[2];
  EXPECT_NE(read[2].find(": 0 updated FILES.BBS"), std::string::npos) << read[2];
}

// A log that is a file the run works on would get the run's line in its bytes: whatever
// name leads to the listing or to a weekly file the run found, the run is refused before
// anything is written, with both named, and nothing is appended anywhere.
TEST(Commit, ALogThatIsAFileOfTheRunIsRefused) {
  TempArea area;
  const bool windows = TestedSystem() == System::kWindows;
  area.Write("FNEWS512.ZIP", "old news");
  area.Write("FNEWS523.ZIP", "news");  // the newest
  area.Write("FILES.BBS", kEntries + "FNEWS512.ZIP f\r\n");
  const std::string listing = area.Read("FILES.BBS");
  if (!windows) {
    fs::create_symlink("FILES.BBS", area / "listing.link");
    fs::create_hard_link(area / "NODELIST.A31", area / "list.hard");
  }
  struct Case {
    std::string log;
    std::vector<std::string> args;
    std::string file;  // what the reason says the log is
    bool posix;        // a case only a POSIX host can make
  };
  const Case cases[] = {
      {"FILES.BBS", {}, "listing", false},
      {"./FILES.BBS", {"--dry-run"}, "listing", false},
      {"listing.link", {}, "listing", true},
      {"NODEDIFF.A31", {}, "weekly file", false},
      {"list.hard", {}, "weekly file", true},
      {"FILES.BBS", {"/F"}, "listing", false},
      {"FNEWS523.ZIP", {"/F"}, "weekly file", false},
  };
  for (const Case& c : cases) {
    if (c.posix && windows) continue;
    SCOPED_TRACE(c.log);
    std::vector<std::string> args = {"--log=" + c.log};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result result = area.Run(args);
    EXPECT_EQ(result.code, 2) << result.output;
    EXPECT_NE(result.output.find("Log file: " + c.log + " is "), std::string::npos)
        << result.output;
    EXPECT_TRUE(result.errors.starts_with("kelmar: " + c.log + ": the log is the " + c.file))
        << result.errors;
    EXPECT_TRUE(result.errors.ends_with("; nothing written\n")) << result.errors;
    EXPECT_EQ(area.Read("FILES.BBS"), listing);
    EXPECT_EQ(area.Read("NODEDIFF.A31"), "NODEDIFF.A31");
    EXPECT_EQ(area.Read("NODELIST.A31"), "NODELIST.A31");
    EXPECT_EQ(area.Read("FNEWS523.ZIP"), "news");
  }
  // Another case of the name is the same file only where the file system ignores case.
  EXPECT_EQ(area.Run({"--log=files.bbs"}).code, windows ? 2 : 0);
  EXPECT_EQ(area.Read("FILES.BBS"), windows ? listing : kUpdated + "FNEWS512.ZIP f\r\n");
}

// A run that ends before the listing is opened (the help screen) keeps its own code, and
// its line goes into the listing it names no more than into one it opened: said on
// standard error, as any log that cannot be written.
TEST(Commit, ARunThatEndsEarlyAppendsNothingToTheListing) {
  TempArea area;
  Result result = area.Run({"--log=FILES.BBS", "/H"});
  EXPECT_EQ(result.code, 7) << result.output;
  EXPECT_EQ(result.errors, "kelmar: FILES.BBS: cannot append: it is a file the run works on\n");
  EXPECT_EQ(area.Read("FILES.BBS"), kEntries);
}

// The log as it stands, less each line's process number and area, which differ from run
// to run.
std::string LogWithoutRun(const std::string& log) {
  static const std::regex run(R"(kelmar\[[0-9]+\] [^:]*: )");
  return std::regex_replace(log, run, "kelmar: ");
}

// A call that a signal cuts short (strace makes the Nth call of its kind on the file fail
// with EINTR) is made again: the run ends exactly as an uninterrupted one, with the same
// code, messages, listing and log. Where a call is not made again, the run says what
// failed: the log's open cut short loses the line, and standard error says so.
TEST(Commit, ACallASignalCutShortIsMadeAgain) {
  KELMAR_NATIVE_ONLY("strace injects faults into the system calls of a native program only");
  struct Case {
    const char* call;
    int when;
    const char* file;         // whose calls are cut short
    std::string logBefore;    // what the log holds before the run
    std::string errors = "";  // what standard error says where the run is not as without it
  };
  const std::string earlier = "2024-05-07 12:00:00 kelmar[1] /bbs: 0 updated FILES.BBS\n";
  const std::string unfinished = "2024-05-07 12:00:00 kelmar[1] /bbs: 0 upd";
  const Case cases[] = {
      // The scan's read and its read of the end, the look again under the lock, and the
      // first and last reads of the read-back through a new open.
      {"pread64", 1, "FILES.BBS", earlier},
      {"pread64", 2, "FILES.BBS", earlier},
      {"pread64", 3, "FILES.BBS", earlier},
      {"pread64", 5, "FILES.BBS", earlier},
      {"pread64", 6, "FILES.BBS", earlier},
      {"pwrite64", 1, "FILES.BBS", earlier},
      {"pwrite64", 2, "FILES.BBS", earlier},
      {"fdatasync", 1, "FILES.BBS", earlier},
      // The log's line, and the read of its last byte, which tells that a line an earlier
      // run left unfinished needs a line end first.
      {"write", 1, "run.log", earlier},
      {"pread64", 1, "run.log", unfinished},
      // The look at the log's links when the run starts, then the append's own open.
      {"openat", 1, "run.log", earlier},
      {"openat", 2, "run.log", earlier,
       "kelmar: run.log: cannot append: Interrupted system call\n"},
  };
  for (const Case& c : cases) {
    std::string cell = std::string(c.call) + ":when=" + std::to_string(c.when) + " on " + c.file;
    SCOPED_TRACE(cell);
    Result results[2];
    std::string listings[2], logs[2];
    TempDir traced;
    const std::string trace = (traced / "trace").string();
    for (bool interrupted : {false, true}) {
      TempArea area;
      area.Write("run.log", c.logBefore);
      Invocation invocation;
      if (interrupted) {
        // The log by the name the run opens it by, relative, as strace matches an
        // openat's name as given.
        invocation.strace = {
            "-o", trace,
            "-e", "quiet=path-resolution",
            "-P", std::string(c.file) == "run.log" ? "run.log" : (area / c.file).string(),
            "-e", std::string("trace=") + c.call,
            "-e", std::string("inject=") + c.call + ":error=EINTR:when=" + std::to_string(c.when)};
      }
      results[interrupted] = area.Run({"--log=run.log"}, invocation);
      listings[interrupted] = area.Read("FILES.BBS");
      logs[interrupted] = LogWithoutRun(area.Read("run.log"));
    }
    // The call was made, and cut short.
    std::string calls = traced.Read("trace");
    EXPECT_NE(calls.find("= -1 EINTR (Interrupted system call) (INJECTED)"), std::string::npos)
        << calls;
    EXPECT_EQ(results[0].code, 0) << results[0].output << results[0].errors;
    EXPECT_EQ(results[1].code, results[0].code) << results[1].output;
    EXPECT_EQ(results[1].output, results[0].output);
    EXPECT_EQ(listings[0], kUpdated);
    EXPECT_EQ(listings[1], listings[0]);
    EXPECT_EQ(results[1].errors, c.errors);
    if (c.errors.empty()) {
      EXPECT_EQ(logs[1], logs[0]);
    } else {
      EXPECT_EQ(logs[1], LogWithoutRun(c.logBefore));
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
