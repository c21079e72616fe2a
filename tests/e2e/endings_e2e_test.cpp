// The binary's endings side by side: every ending run for real and with --dry-run, the
// permission bits of the listing and the mode of the log, a file system without locks, the
// long options at their edges, the descriptors of every ending and the order of the writes
// when one of them fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/temp_area.h"
#include "support/expected.h"
#include "support/unused_switch.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

const std::string kReadOnly = "kelmar: FILES.BBS: read-only: its owner may not write it\n";

// Which listings the owner may write: the owner's own write bit alone decides, as the DOS
// read-only attribute did, whatever the group and the others may do. Root, who may write
// any file, is refused a read-only one all the same.
TEST(Endings, TheOwnersWriteBitAloneMakesTheListingWritable) {
  KELMAR_NOT_UNDER_WINE("Windows has a read-only attribute, not these bits");
  struct Case {
    fs::perms mode;
    bool writable;
  };
  const Case cases[] = {
      {fs::perms(0644), true},  {fs::perms(0604), true},  {fs::perms(0600), true},
      {fs::perms(0640), true},  {fs::perms(0700), true},  {fs::perms(0666), true},
      {fs::perms(0464), false}, {fs::perms(0444), false}, {fs::perms(0404), false},
      {fs::perms(0466), false}, {fs::perms(0474), false}, {fs::perms(0544), false},
      {fs::perms(0400), false}, {fs::perms(0477), false},
  };
  for (const Case& c : cases) {
    TempArea area;
    fs::permissions(area / "FILES.BBS", c.mode);
    Result result = area.Run({});
    std::string mode = "mode 0" + std::to_string((static_cast<int>(c.mode) >> 6) & 7) +
                       std::to_string((static_cast<int>(c.mode) >> 3) & 7) +
                       std::to_string(static_cast<int>(c.mode) & 7);
    EXPECT_EQ(result.code, c.writable ? 0 : 3) << mode << "\n" << result.output;
    EXPECT_EQ(area.Read("FILES.BBS"), c.writable ? kUpdated : kEntries) << mode;
    EXPECT_EQ(result.errors, c.writable ? "" : kReadOnly) << mode;
    if (!c.writable) {
      EXPECT_EQ(result.output, Banner() + NotFoundHere("FILES.BBS")) << mode;
    }
  }
}

// The log is made as any log: mode 0644 less the umask, so never writable by others even
// where the umask would allow it; an existing log keeps its own mode.
TEST(Endings, TheLogIsMadeWithModeSixFourFourLessTheUmask) {
  KELMAR_NOT_UNDER_WINE("Windows files have no mode bits");
  struct Case {
    unsigned umask;
    unsigned mode;
  };
  const Case cases[] = {{0, 0644}, {022, 0644}, {002, 0644}, {027, 0640}, {077, 0600}};
  for (const Case& c : cases) {
    TempArea area;
    Invocation invocation;
    invocation.umask = c.umask;
    const std::string log = (area / "kelmar.log").string();
    EXPECT_EQ(area.Run({"--log=" + log}, invocation).code, 0) << "umask " << c.umask;
    struct stat info {};
    ASSERT_EQ(stat(log.c_str(), &info), 0) << "umask " << c.umask;
    EXPECT_EQ(info.st_mode & 07777, c.mode) << "umask 0" << std::oct << c.umask;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // A second run appends to it and leaves its mode as it is.
    ASSERT_EQ(chmod(log.c_str(), 0620), 0);
    area.Write("FILES.BBS", kEntries);
    EXPECT_EQ(area.Run({"--log=" + log}, invocation).code, 0);
    ASSERT_EQ(stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0620u);
    std::string lines = area.Read("kelmar.log");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  }
}

// A file system that has no locks to give (some network ones) answers the lock with ENOLCK,
// EINVAL or EOPNOTSUPP: there is nothing to wait for, and the run goes on and updates. A lock
// that is busy for a moment (EAGAIN, or EACCES as POSIX also lets fcntl say it) is waited
// for, and so is one whose wait a signal interrupted.
TEST(Endings, AFileSystemWithoutLocksIsUpdatedAllTheSame) {
  KELMAR_NATIVE_ONLY("strace injects faults into the system calls of a native program only");
  for (const char* answer :
       {"error=ENOLCK", "error=ENOLCK:when=1", "error=EINVAL", "error=EOPNOTSUPP",
        "error=EAGAIN:when=1..3", "error=EACCES:when=1..3", "error=EINTR:when=1"}) {
    TempArea area;
    Invocation invocation;
    invocation.strace = {"-P", (area / "FILES.BBS").string(), "-e",
                         std::string("inject=fcntl:") + answer};
    Result result = area.Run({}, invocation);
    EXPECT_EQ(result.code, 0) << answer << "\n" << result.output << result.errors;
    EXPECT_EQ(result.output, Banner() + Using() + JulianDate(135) +
                                 Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                                 Changed("NODELIST.A24", "NODELIST.A31") + Updated())
        << answer;
    EXPECT_EQ(result.errors, "") << answer;
    EXPECT_EQ(area.Read("FILES.BBS"), kUpdated) << answer;
  }
}

struct EndingCase {
  const char* name;
  std::vector<std::string> args;
  std::string listing = kEntries;  // empty: no listing
  std::vector<std::string> files = kThisWeeksFiles;
  std::map<std::string, std::string> env;
  std::string date = "2024-05-14 12:00:00";
  std::vector<std::string> strace;  // the native binary only
  fs::perms mode = fs::perms(0644);
  int code;
  std::string says;     // the log line after the area, for the real run
  bool locked = false;  // another program holds a lock on the listing throughout
  // What another program does to the listing once the scan has read it (strace holds the
  // scan's first read meanwhile); the native binary only.
  std::function<void(const TempDir&)> afterScan;
};

// The log line as it stands, less its time, process and area, which differ from run to
// run; the area ends at the first ": ", as a Windows one ("Z:\tmp\...") has a colon of
// its own.
std::string Said(const std::string& log) {
  static const std::regex stamp(R"(^[0-9-]{10} [0-9:]{8} kelmar\[[0-9]+\] .*?: )");
  return std::regex_replace(log, stamp, "");
}

// A dry run ends as the real one would, whatever the ending: the same code, the same
// messages and the same log line, the success line's wording and the log's "(dry run)"
// apart; and it leaves the listing as it was.
TEST(Endings, ADryRunEndsAsTheRealRunForEveryEnding) {
  const std::string notYet = "NODEDIFF.A31 or NODELIST.A31 not found";
  const EndingCase cases[] = {
      {.name = "Updated",
       .code = 0,
       .says = "0 updated FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31, NODELIST.A24 -> NODELIST.A31"},
      // The last entry ends the file, without a line end: its new digits are the file's
      // last bytes, and the length checked before the writes still holds them.
      {.name = "UpdatedAtTheEnd",
       .listing = "NODEDIFF.A24 d\r\nNODELIST.A24",
       .code = 0,
       .says = "0 updated FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31, NODELIST.A24 -> NODELIST.A31"},
      {.name = "UpdatedOneFile",
       .args = {"nodediff"},
       .listing = "NODEDIFF.A24 d\r\n",
       .files = {"NODEDIFF.A31"},
       .code = 0,
       .says = "0 updated FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31"},
      {.name = "News",
       .args = {"/F"},
       .listing = "FNEWS512.ZIP  FidoNews\r\n",
       .files = {"FNEWS523.ZIP"},
       .code = 0,
       .says = "0 updated FILES.BBS: FNEWS512.ZIP -> FNEWS523.ZIP"},
      {.name = "AlreadyUpdated",
       .listing = kUpdated,
       .code = 6,
       .says = "6 already updated FILES.BBS"},
      {.name = "NoEntry",
       .listing = "FILE0001.ZIP x\r\n",
       .code = 5,
       .says = "5 no entry: NODEDIFF.A?? or NODELIST.A?? not in FILES.BBS"},
      {.name = "HalfTheEntries",
       .listing = "NODEDIFF.A24 d\r\n",
       .code = 5,
       .says = "5 no entry: NODEDIFF.A?? or NODELIST.A?? not in FILES.BBS"},
      {.name = "NoNewsEntry",
       .args = {"/F"},
       .listing = "FILE0001.ZIP x\r\n",
       .files = {"FNEWS523.ZIP"},
       .code = 5,
       .says = "5 no entry: FNEWS*.* not in FILES.BBS"},
      {.name = "NotYet", .files = {"NODEDIFF.A31"}, .code = 4, .says = "4 not yet: " + notYet},
      {.name = "NoListing", .listing = "", .code = 3, .says = "3 no listing: FILES.BBS not found"},
      {.name = "BadStem", .args = {"nodediff99"}, .code = 2, .says = "2 bad argument"},
      {.name = "NoSuchDirectory",
       .args = {"nodediff", "nodelist", "nowhere"},
       .code = 2,
       .says = "2 bad argument"},
      {.name = "UnknownOption",
       .args = {"--frobnicate"},
       .code = 2,
       .says = "2 unknown option --frobnicate"},
      {.name = "HelpScreen", .args = {"/?"}, .code = 7, .says = "7 help shown"},
      {.name = "InvalidSwitch", .args = {UnusedSwitch()}, .code = 7, .says = "7 help shown"},
      {.name = "InvalidOffset", .args = {"/O7"}, .code = 7, .says = "7 help shown"},
      {.name = "BadKelmar",
       .env = {{"KELMAR", "a*b.bbs"}},
       .code = 1,
       .says = "1 bad KELMAR: a*b.bbs"},
      {.name = "Help", .args = {"--help"}, .code = 0, .says = "0 text shown"},
      {.name = "ClockUnreadable",
       .date = "+100000000000000000",
       .code = 1,
       .says = "1 clock unreadable"},
      // Another program at work on the listing: a dry run takes the lock and looks again as
      // the real run does before its writes.
      {.name = "Locked",
       .code = 1,
       .says = "1 in use: FILES.BBS is locked by another program; nothing written",
       .locked = true},
      {.name = "LockFails",
       .strace = {"-P", "FILES.BBS", "-e", "trace=fcntl", "-e", "inject=fcntl:error=EIO"},
       .code = 1,
       .says = "1 disk error: FILES.BBS: lock: Input/output error"},
      {.name = "EditedAfterTheScan",
       .code = 1,
       .says = "1 in use: FILES.BBS changed during the run; nothing written",
       .afterScan = [](const TempDir& dir) { dir.Write("FILES.BBS", "A header\r\n" + kEntries); }},
      {.name = "CutShortAfterTheScan",
       .code = 1,
       .says = "1 in use: FILES.BBS changed during the run; nothing written",
       .afterScan =
           [](const TempDir& dir) { fs::resize_file(dir / "FILES.BBS", kEntries.size() - 2); }},
      {.name = "ReplacedAfterTheScan",
       .code = 1,
       .says = "1 in use: FILES.BBS was replaced during the run; nothing written",
       .afterScan =
           [](const TempDir& dir) {
             dir.Write("NEW.BBS", kEntries);
             fs::rename(dir / "NEW.BBS", dir / "FILES.BBS");
           }},
      {.name = "UnreadableArea",
       .files = {"nodediff.a31", "nodelist.a31"},
       .strace = {"-P", ".", "-e", "inject=getdents64:error=EACCES"},
       .code = 1,
       .says = "1 disk error: "},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool native = TestedSystem() == System::kNative;
    if (!c.strace.empty() && !native) continue;
    if (c.date.starts_with("+") && !native) continue;  // a libfaketime offset
    std::string lines[2], outputs[2];
    int codes[2];
    if (c.afterScan && !native) continue;
    if (c.locked && TestedSystem() == System::kWindows) continue;  // a POSIX lock
    std::string listings[2], errors[2];
    for (bool dry : {false, true}) {
      TempArea area(c.listing, c.files);
      if (!c.listing.empty()) fs::permissions(area / "FILES.BBS", c.mode);
      Invocation invocation;
      invocation.env = c.env;
      invocation.date = c.date;
      int lock = -1;
      if (c.locked) {
        // Not inherited by the program, whose copy would hold the lock on.
        lock = open((area / "FILES.BBS").c_str(), O_RDWR | O_CLOEXEC);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        EXPECT_EQ(fcntl(lock, F_OFD_SETLK, &whole), 0);
      }
      if (c.afterScan) {
        // No log yet: one made after the replaced listing is let go may be given its freed
        // inode number, which must not make the append take it for the listing.
        invocation.strace = {"-P", (area / "FILES.BBS").string(),
                             "-e", "trace=pread64",
                             "-e", "inject=pread64:delay_exit=1500000:when=1"};
        invocation.waitFor = JulianDate(135);
        invocation.then = [&](int) {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          c.afterScan(area);
        };
      }
      for (std::size_t i = 0; i < c.strace.size(); ++i) {
        bool path = i > 0 && c.strace[i - 1] == "-P";
        invocation.strace.push_back(path ? (area / c.strace[i]).lexically_normal().string()
                                         : c.strace[i]);
      }
      std::vector<std::string> args = {"--log=" + (area / "run.log").string()};
      if (dry) args.push_back("--dry-run");
      args.insert(args.end(), c.args.begin(), c.args.end());
      Result result = area.Run(args, invocation);
      if (lock >= 0) close(lock);
      codes[dry] = result.code;
      outputs[dry] = result.output;
      errors[dry] = result.errors;
      lines[dry] = Said(area.Read("run.log"));
      if (!c.listing.empty() && fs::exists(area / "FILES.BBS")) {
        listings[dry] = area.Read("FILES.BBS");
      }
      if (dry && !c.listing.empty() && !c.afterScan) {
        EXPECT_EQ(listings[dry], c.listing);
      }
    }
    // What another program made of the listing, the dry run leaves as it is.
    if (c.afterScan) {
      EXPECT_EQ(listings[1], listings[0]);
    }
    EXPECT_EQ(codes[0], c.code) << outputs[0];
    EXPECT_TRUE(lines[0].starts_with(c.says)) << lines[0] << errors[0];
    EXPECT_EQ(codes[1], codes[0]) << outputs[1];
    // The dry run's line is the real one with its mark; an update says it would be one.
    std::string dryLine = lines[1];
    std::string mark = " (dry run)\n";
    ASSERT_TRUE(dryLine.ends_with(mark)) << dryLine;
    dryLine.replace(dryLine.size() - mark.size(), mark.size(), "\n");
    if (c.code == 0 && dryLine.starts_with("0 would update ")) dryLine.replace(2, 12, "updated");
    EXPECT_EQ(dryLine, lines[0]);
    std::string dryOutput = outputs[1];
    if (std::size_t at = dryOutput.find(WouldUpdate()); at != std::string::npos) {
      dryOutput.replace(at, WouldUpdate().size(), Updated());
    }
    EXPECT_EQ(dryOutput, outputs[0]);
  }
}

struct OptionCase {
  std::vector<std::string> args;
  int code;
  std::string output;  // standard output
  std::string errors;  // standard error
  bool updated = false;
  bool logged = false;  // run.log holds the run's line
};

// The long options at their edges: an option is matched whole wherever it stands, a value
// after "=" or as the next argument and never empty, and after "--" every argument is the
// DOS command line's.
TEST(Endings, LongOptionsAreMatchedWholeAndEndAtTheDoubleDash) {
  auto unknown = [](const std::string& option) {
    return "kelmar: " + option + ": unknown option (kelmar --help shows them)\n";
  };
  auto noValue = [](const std::string& option) {
    return "kelmar: " + option + ": needs a value, after '=' or as the next argument\n";
  };
  const std::string update = Using() + JulianDate(135) + Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                             Changed("NODELIST.A24", "NODELIST.A31");
  const OptionCase cases[] = {
      {.args = {"--log="}, .code = 2, .errors = noValue("--log=")},
      {.args = {"--log"}, .code = 2, .errors = noValue("--log")},
      {.args = {"/A", "--log"}, .code = 2, .errors = noValue("--log")},
      {.args = {"--log", ""}, .code = 2, .errors = noValue("--log")},
      {.args = {"--log", "run.log"},
       .code = 0,
       .output = Banner() + update + Updated(),
       .updated = true,
       .logged = true},
      {.args = {"/A", "--log", "run.log"},
       .code = 0,
       .output = Banner() + update + Updated(),
       .updated = true,
       .logged = true},
      // After a DOS argument as before it; "/A --dry-run" once took it for a stem.
      {.args = {"/A", "--dry-run"}, .code = 0, .output = Banner() + update + WouldUpdate()},
      {.args = {"/A", "--frob"}, .code = 2, .errors = unknown("--frob")},
      {.args = {"--dry-run=x"}, .code = 2, .errors = unknown("--dry-run=x")},
      {.args = {"--dry-runs"}, .code = 2, .errors = unknown("--dry-runs")},
      {.args = {"--dry"}, .code = 2, .errors = unknown("--dry")},
      {.args = {"--DRY-RUN"}, .code = 2, .errors = unknown("--DRY-RUN")},
      {.args = {"--help=x"}, .code = 2, .errors = unknown("--help=x")},
      {.args = {"--versions"}, .code = 2, .errors = unknown("--versions")},
      {.args = {"---"}, .code = 2, .errors = unknown("---")},
      {.args = {"---dry-run"}, .code = 2, .errors = unknown("---dry-run")},
      // The first that is unknown is named, wherever it stands among the long options.
      {.args = {"--dry-run", "--frob", "--nix"}, .code = 2, .errors = unknown("--frob")},
      // After "--" a long option is a stem, here one too long.
      {.args = {"--", "--dry-run"},
       .code = 2,
       .output = Banner() + StemTooLong("Filename", "--DRY-RUN")},
      // "--" alone ends them and leaves nothing: an ordinary run.
      {.args = {"--"}, .code = 0, .output = Banner() + update + Updated(), .updated = true},
      {.args = {"--dry-run", "--"}, .code = 0, .output = Banner() + update + WouldUpdate()},
  };
  for (const OptionCase& c : cases) {
    std::string name = ::testing::PrintToString(c.args);
    TempArea area;
    Result result = area.Run(c.args);
    EXPECT_EQ(result.code, c.code) << name << "\n" << result.output << result.errors;
    EXPECT_EQ(result.output, c.output) << name;
    EXPECT_EQ(result.errors, c.errors) << name;
    EXPECT_EQ(area.Read("FILES.BBS"), c.updated ? kUpdated : kEntries) << name;
    EXPECT_EQ(fs::exists(area / "run.log"), c.logged) << name;
    if (c.logged) {
      EXPECT_NE(area.Read("run.log").find(": 0 updated FILES.BBS: NODEDIFF.A24 -> "),
                std::string::npos)
          << name;
    }
  }
}

struct QuietCase {
  std::string name;
  std::vector<std::string> args;
  std::string listing = kEntries;
  std::vector<std::string> files = kThisWeeksFiles;
  std::map<std::string, std::string> env;
  int code;
  std::string output;  // under --quiet
};

// --quiet leaves the banner, the report lines, the help hint and every blank line out:
// one line for each rewrite and one for the outcome. The help screen is still shown, the
// code, standard error, the log's line and what becomes of the listing are the run's own.
TEST(Endings, QuietKeepsTheRewritesAndTheOutcomeAlone) {
  auto line = [](const std::string& text) { return Line(text, "\n"); };
  const std::string rewrites =
      line(" NODEDIFF.A24 now NODEDIFF.A31") + line(" NODELIST.A24 now NODELIST.A31");
  const QuietCase cases[] = {
      {.name = "Updated",
       .code = 0,
       .output = rewrites + line(" FILES.BBS was successfully updated")},
      {.name = "DryRun",
       .args = {"--dry-run"},
       .code = 0,
       .output = rewrites + line(" FILES.BBS would be updated; nothing was written (dry run)")},
      {.name = "News",
       .args = {"/F"},
       .listing = "FNEWS512.ZIP  FidoNews\r\n",
       .files = {"FNEWS523.ZIP"},
       .code = 0,
       .output =
           line(" FNEWS512.ZIP now FNEWS523.ZIP") + line(" FILES.BBS was successfully updated")},
      {.name = "AlreadyUpdated",
       .listing = kUpdated,
       .code = 6,
       .output = line(" FILES.BBS already updated")},
      {.name = "NotYet",
       .files = {"NODEDIFF.A31"},
       .code = 4,
       .output = line(" NODEDIFF.A31 or NODELIST.A31 not found in current directory")},
      {.name = "NoEntry",
       .listing = "FILE0001.ZIP x\r\n",
       .code = 5,
       .output = line(" NODEDIFF.A?? or NODELIST.A?? not found in FILES.BBS")},
      {.name = "NoListing",
       .listing = "",
       .code = 3,
       .output = line(" FILES.BBS not found in current directory")},
      {.name = "BadStem",
       .args = {"nodediff99"},
       .code = 2,
       .output = line(" Filename: NODEDIFF99 exceeds the max of 8 characters!")},
      {.name = "LoneDash",
       .args = {"-"},
       .code = 2,
       .output = line(" Argument: - is not a switch, a filename or a path!")},
      {.name = "UnknownOption", .args = {"--frob"}, .code = 2},
      {.name = "InvalidSwitch",
       .args = {UnusedSwitch('-')},
       .code = 7,
       .output = line(" Invalid /option parameter") + WithoutBlankLines(HelpScreen())},
      {.name = "HelpScreen", .args = {"/h"}, .code = 7, .output = WithoutBlankLines(HelpScreen())},
      {.name = "Help", .args = {"--help"}, .code = 0, .output = WithoutBlankLines(HelpScreen())},
      {.name = "Version", .args = {"--version"}, .code = 0, .output = VersionLine() + "\n"},
      {.name = "BadKelmar",
       .env = {{"KELMAR", "a*b.bbs"}},
       .code = 1,
       .output = line(" KELMAR environment variable: A*B.BBS is invalid!") +
                 line(" Only a VALID DOS Filename (with no path specifier) can be used.")},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result results[2];
    std::string lines[2], listings[2];
    for (bool quiet : {false, true}) {
      TempArea area(c.listing, c.files);
      Invocation invocation;
      invocation.env = c.env;
      std::vector<std::string> args = {"--log=" + (area / "run.log").string()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (quiet) args.push_back("--quiet");  // after the DOS arguments, as anywhere
      results[quiet] = area.Run(args, invocation);
      lines[quiet] = Said(area.Read("run.log"));
      if (!c.listing.empty()) listings[quiet] = area.Read("FILES.BBS");
    }
    EXPECT_EQ(results[1].output, c.output);
    EXPECT_EQ(results[1].code, c.code);
    EXPECT_EQ(results[0].code, c.code) << results[0].output;
    EXPECT_EQ(results[1].errors, results[0].errors);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(listings[1], listings[0]);
  }
}

// What a trace of the descriptor calls (strace -e trace=%desc) shows was done wrong with
// the descriptors: a close of a number that was not open then (a second close of one, or a
// close of a number nobody opened), and every file of the run's own (any path but the
// system's: libraries, /dev, /proc's own files) still open when the program ended.
std::vector<std::string> DescriptorFaults(const std::string& trace) {
  static const std::regex call(R"(^([a-z0-9_]+)\((.*)\)\s+= (-?[0-9]+))");
  static const std::regex pipe(R"(^\[([0-9]+), ([0-9]+)\])");
  // The calls that give a new descriptor as their result.
  static const std::set<std::string> opening = {
      "open",           "openat",      "openat2",       "creat",          "dup",
      "dup2",           "dup3",        "socket",        "accept",         "accept4",
      "eventfd",        "eventfd2",    "epoll_create",  "epoll_create1",  "memfd_create",
      "timerfd_create", "signalfd",    "signalfd4",     "inotify_init",   "inotify_init1",
      "pidfd_open",     "userfaultfd", "fanotify_init", "perf_event_open"};
  auto ours = [](const std::string& args) {
    std::size_t quote = args.find('"');
    if (quote == std::string::npos) return false;
    std::string path = args.substr(quote + 1, args.find('"', quote + 1) - quote - 1);
    for (const char* system : {"/dev/", "/usr/", "/lib", "/etc/", "/sys/"}) {
      if (path.starts_with(system)) return false;
    }
    return !path.starts_with("/proc/") || path.starts_with("/proc/self/fd/");
  };
  std::map<int, std::string> open = {{0, "stdin"}, {1, "stdout"}, {2, "stderr"}};
  std::vector<std::string> faults;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    const std::string name = m[1], args = m[2];
    int result = std::stoi(m[3]);
    if (name == "close") {
      int fd = std::stoi(args);
      // A failed close releases the number all the same; it must not be tried again.
      if (!open.erase(fd)) faults.push_back("closed when not open: " + line);
    } else if ((name == "pipe" || name == "pipe2") && result == 0) {
      std::smatch ends;
      if (std::regex_search(args, ends, pipe)) {
        open[std::stoi(ends[1])] = "pipe";
        open[std::stoi(ends[2])] = "pipe";
      }
    } else if (name == "fcntl" && result >= 0 && args.find("F_DUPFD") != std::string::npos) {
      open[result] = line;
    } else if (opening.count(name) && result >= 0) {
      open[result] = ours(args) ? line : "";
    }
  }
  for (const auto& [fd, line] : open) {
    if (fd > 2 && !line.empty() && line != "pipe") faults.push_back("never closed: " + line);
  }
  return faults;
}

// Every ending closes each file it opened (the listing, the handle that looked at its name
// first, the folders it read, the log) once, and nothing else: a second close of a number
// fails, or closes a file that took the number meanwhile.
TEST(Endings, EveryEndingClosesEachDescriptorItOpenedOnce) {
  KELMAR_NATIVE_ONLY("strace follows the system calls of a native program only");
  // Past the first reads, so that the rest of it is mapped.
  std::string large;
  while (large.size() < (3u << 20)) large += "FILE0001.ZIP  A file of the area\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string listing = kEntries;
    std::vector<std::string> files = kThisWeeksFiles;
    std::vector<std::string> inject;  // a fault strace injects
    bool directory = false;           // FILES.BBS is a folder
    int code;
  };
  const Case cases[] = {
      {.name = "Updated", .code = 0},
      {.name = "DryRun", .args = {"--dry-run"}, .code = 0},
      {.name = "Mapped", .listing = large + kEntries, .code = 0},
      {.name = "InASubdirectory", .args = {"nodediff", "nodelist", "sub"}, .code = 3},
      {.name = "AlreadyUpdated", .listing = kUpdated, .code = 6},
      {.name = "NoEntry", .listing = "FILE0001.ZIP x\r\n", .code = 5},
      {.name = "NoListing", .listing = "", .code = 3},
      {.name = "NotARegularFile", .listing = "", .directory = true, .code = 3},
      {.name = "NotYet", .files = {"NODEDIFF.A31"}, .code = 4},
      {.name = "NotYetLowerCase", .files = {"nodediff.a31"}, .code = 4},
      {.name = "News",
       .args = {"/F"},
       .listing = "FNEWS512.ZIP n\r\n",
       .files = {"fnews523.zip"},
       .code = 0},
      {.name = "LockRefused", .inject = {"inject=fcntl:error=EIO"}, .code = 1},
      {.name = "WriteFailed", .inject = {"inject=pwrite64:error=ENOSPC"}, .code = 1},
      {.name = "SyncFailed", .inject = {"inject=fdatasync:error=EIO"}, .code = 1},
      {.name = "HelpScreen", .args = {"/?"}, .code = 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempArea area(c.listing, c.files);
    if (c.directory) fs::create_directory(area / "FILES.BBS");
    fs::create_directory(area / "sub");
    const std::string trace = (area / "desc.trace").string();
    Invocation invocation;
    invocation.strace = {"-o", trace, "-e", "trace=%desc", "-e", "signal=none"};
    // On every call of the kind, as the trace must see them all (strace's -P would narrow
    // it to the listing's): the kinds chosen are harmless elsewhere in the run.
    if (!c.inject.empty()) invocation.strace.insert(invocation.strace.end(), {"-e", c.inject[0]});
    std::vector<std::string> args = {"--log=" + (area / "run.log").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result result = area.Run(args, invocation);
    EXPECT_EQ(result.code, c.code) << result.output << result.errors;
    std::string calls = area.Read("desc.trace");
    // The trace saw the run's own files: the log, and the listing where there is one.
    EXPECT_NE(calls.find("run.log"), std::string::npos) << calls;
    EXPECT_EQ(DescriptorFaults(calls), std::vector<std::string>()) << calls;
  }
}

// The writes go out in the order of the file, whichever entry was found first, and none
// after one that failed: a failure leaves the entries before it new and those after it as
// they were, never a later one new beside an earlier one left old.
TEST(Endings, AFailedWriteLeavesTheEntriesBeforeItNewAndNoneAfterIt) {
  KELMAR_NATIVE_ONLY("strace injects faults into the system calls of a native program only");
  struct Case {
    const char* name;
    std::string listing;
    int failing;        // which write fails
    std::string after;  // the listing afterwards
  };
  const std::string listFirst = "NODELIST.A24 l\r\nNODEDIFF.A24 d\r\n";
  const Case cases[] = {
      {"DiffFirstFailsFirst", kEntries, 1, kEntries},
      {"DiffFirstFailsSecond", kEntries, 2, "NODEDIFF.A31 d\r\nNODELIST.A24 l\r\n"},
      {"ListFirstFailsFirst", listFirst, 1, listFirst},
      {"ListFirstFailsSecond", listFirst, 2, "NODELIST.A31 l\r\nNODEDIFF.A24 d\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempArea area(c.listing);
    const std::string trace = (area / "writes.trace").string();
    Invocation invocation;
    invocation.strace = {"-o", trace,
                         "-P", (area / "FILES.BBS").string(),
                         "-e", "trace=pwrite64",
                         "-e", "inject=pwrite64:error=ENOSPC:when=" + std::to_string(c.failing)};
    Result result = area.Run({}, invocation);
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_TRUE(result.output.ends_with(DiskError())) << result.output;
    EXPECT_EQ(result.errors, "kelmar: FILES.BBS: write: No space left on device\n");
    EXPECT_EQ(area.Read("FILES.BBS"), c.after);
    // Not one write was tried after the failed one.
    std::string writes = area.Read("writes.trace");
    std::size_t tried = 0;
    for (std::size_t at = 0; (at = writes.find("pwrite64(", at)) != std::string::npos; ++at)
      ++tried;
    EXPECT_EQ(tried, static_cast<std::size_t>(c.failing)) << writes;
  }
}

}  // namespace
}  // namespace kelmar::testing
