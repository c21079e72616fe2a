// The built binary, run in temporary file areas under a frozen clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>

#include "e2e/temp_area.h"
#include "support/expected.h"
#include "support/unused_switch.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

// This week's files in lower case, so that a run reads the area's directory to find them.
const std::vector<std::string> kLowerCase = {"nodediff.a31", "nodelist.a31"};

struct DateCase {
  const char* date;
  std::vector<std::string> args;
  int today;
  std::string suffix;  // of this week's names, NODEDIFF.A05 and NODELIST.A05
};

TEST(Binary, DayNumbersOfTheTargetFriday) {
  TempArea area(kEntries, kLowerCase);
  const DateCase cases[] = {
      {.date = "2024-01-08 10:00:00", .today = 8, .suffix = "A05"},
      {.date = "2024-01-02 23:59:59", .today = 2, .suffix = "A63"},
      {.date = "2029-01-02 00:00:00", .today = 2, .suffix = "A64"},
      {.date = "2022-01-01 12:00:00", .today = 1, .suffix = "A65"},
      {.date = "2025-01-03 12:00:00", .today = 3, .suffix = "A03"},
      {.date = "2021-01-06 12:00:00", .today = 6, .suffix = "A01"},
      {.date = "2021-01-07 12:00:00", .today = 7, .suffix = "A01"},
      {.date = "2024-02-09 12:00:00", .today = 40, .suffix = "A40"},
      {.date = "2024-02-29 12:00:00", .args = {"/N"}, .today = 60, .suffix = "054"},
      {.date = "2023-02-28 12:00:00", .today = 59, .suffix = "A55"},
      {.date = "2024-03-01 12:00:00", .today = 61, .suffix = "A61"},
      {.date = "2024-04-12 12:00:00", .today = 103, .suffix = "A03"},
      {.date = "2024-12-31 12:00:00", .today = 366, .suffix = "A62"},
      {.date = "2015-04-10 12:00:00", .today = 100, .suffix = "A00"},
      {.date = "2024-01-01 12:00:00", .args = {"/O3"}, .today = 1, .suffix = "A01"},
      {.date = "2024-01-02 12:00:00", .args = {"/N"}, .today = 2, .suffix = "363"},
      {.date = "2015-04-10 12:00:00", .args = {"/N"}, .today = 100, .suffix = "100"},
      {.date = "2024-01-08 12:00:00", .args = {"/N"}, .today = 8, .suffix = "005"},
      // The first second that a 32-bit time_t cannot hold.
      {.date = "2038-01-19 03:14:08", .today = 19, .suffix = "A15"},
      {.date = "2100-03-01 12:00:00", .today = 60, .suffix = "A57"},
  };
  for (const DateCase& c : cases) {
    // Under /N only names with three digits after the point are entries.
    bool unarchived = !c.args.empty() && c.args[0] == "/N";
    area.Write("FILES.BBS", unarchived ? "NODEDIFF.124 d\r\nNODELIST.124 l\r\n" : kEntries);
    area.Write("NODEDIFF." + c.suffix, "this week's diff");  // the check wants this week's files
    area.Write("NODELIST." + c.suffix, "this week's list");
    Invocation invocation;
    invocation.date = c.date;
    Result result = area.Run(c.args, invocation);
    EXPECT_EQ(result.code, 0) << c.date << result.output;
    EXPECT_NE(result.output.find(JulianDate(c.today)), std::string::npos) << c.date;
    EXPECT_EQ(area.Read("FILES.BBS"),
              "NODEDIFF." + c.suffix + " d\r\nNODELIST." + c.suffix + " l\r\n")
        << c.date;
  }
}

TEST(Binary, ASuccessfulRunWordForWord) {
  TempArea area(kEntries, kLowerCase);
  Result result = area.Run();
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.output, Banner() + Using() + JulianDate(135) +
                               Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                               Changed("NODELIST.A24", "NODELIST.A31") + Updated());
  EXPECT_EQ(area.Read("FILES.BBS"), kUpdated);
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string listing = kEntries;  // FILES.BBS before the run; empty: none at all
  int code;
  std::string afterBanner;
};

TEST(Binary, EveryExitCodeWithItsMessage) {
  TempArea area(kEntries, kLowerCase);
  const ExitCase cases[] = {
      {.name = "BadListingName",
       .env = {{"KELMAR", "c:\\files.bbs"}},
       .code = 1,
       .afterBanner = InvalidListingName("C:\\FILES.BBS")},
      {.name = "StemTooLong",
       .args = {"nodediff99"},
       .code = 2,
       .afterBanner = StemTooLong("Filename", "NODEDIFF99")},
      {.name = "MissingPath",
       .args = {"a", "b", "nowhere"},
       .code = 2,
       .afterBanner = MissingPath(Shown("nowhere"))},
      {.name = "BadDrive",
       .args = {"c:\\bbs"},
       .code = 2,
       .afterBanner = InvalidSubdirectory(Shown("c:\\bbs"))},
      {.name = "NewsNameTooShort",
       .args = {"/Fx"},
       .code = 2,
       .afterBanner = NewsBaseTooShort("X")},
      {.name = "NoListing", .listing = "", .code = 3, .afterBanner = NotFoundHere("FILES.BBS")},
      {.name = "NoWeeklyFiles",
       .args = {"/Z"},
       .code = 4,
       .afterBanner = NotFoundHere("NODEDIFF.Z31 or NODELIST.Z31")},
      {.name = "NoEntry",
       .listing = "NODEDIFF.A24 only\r\n",
       .code = 5,
       .afterBanner =
           Using() + JulianDate(135) + NotFoundIn("NODEDIFF.A?? or NODELIST.A??", "FILES.BBS")},
      {.name = "AlreadyUpdated",
       .listing = "NODEDIFF.A31\r\nNODELIST.A31\r\n",
       .code = 6,
       .afterBanner = Using() + JulianDate(135) + AlreadyUpdated()},
      {.name = "Help", .args = {"/h"}, .code = 7, .afterBanner = HelpScreen()},
      {.name = "HelpWithListingName",
       .args = {"/?"},
       .env = {{"KELMAR", "files.lst"}},
       .code = 7,
       .afterBanner = HelpScreen("FILES.LST")},
      {.name = "SixArguments",
       .args = {"a", "b", "c", "d", "e", "f"},
       .code = 7,
       .afterBanner = HelpScreen()},
      {.name = "InvalidSwitch",
       .args = {UnusedSwitch()},
       .code = 7,
       .afterBanner = InvalidSwitch()},
      {.name = "BadOffset", .args = {"/O7"}, .code = 7, .afterBanner = InvalidOffset()},
  };
  for (const ExitCase& c : cases) {
    fs::remove(area / "FILES.BBS");
    if (!c.listing.empty()) area.Write("FILES.BBS", c.listing);
    Invocation invocation;
    invocation.env = c.env;
    Result result = area.Run(c.args, invocation);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.output, Banner() + c.afterBanner) << c.name;
    if (!c.listing.empty()) {
      EXPECT_EQ(area.Read("FILES.BBS"), c.listing) << c.name;
    }
  }
}

TEST(Binary, LongOptionsStandAnywhereBeforeTheDoubleDash) {
  TempArea area(kEntries, kLowerCase);
  Result version = area.Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, VersionLine() + "\n");
  Invocation lst;
  lst.env = {{"KELMAR", "files.lst"}};
  Result help = area.Run({"--help"}, lst);
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.output, Banner() + HelpScreen("FILES.LST"));
  EXPECT_EQ(area.Run({"--dry-run", "--help"}).output, Banner() + HelpScreen());
  // After a DOS argument as before it, as getopt_long reads them.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"nd", "--version"}, {"/Z", "nd", "nl", "--version", "area"}}) {
    Result after = area.Run(args);
    EXPECT_EQ(after.code, 0) << args.front();
    EXPECT_EQ(after.output, VersionLine() + "\n") << args.front();
  }
  // After "--" they are what the DOS command line makes of them: here two stems.
  Result stems = area.Run({"--", "--help", "--version"});
  EXPECT_EQ(stems.code, 2);
  EXPECT_EQ(stems.output, Banner() + StemTooLong("Filename2", "--version"));
  // One that is none of them: a line on standard error, and 2.
  Result unknown = area.Run({"--frobnicate", "/Z"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.output, "");
  EXPECT_EQ(unknown.errors, "kelmar: --frobnicate: unknown option (kelmar --help shows them)\n");
  EXPECT_EQ(area.Read("FILES.BBS"), kEntries);
}

struct StdoutCase {
  std::vector<std::string> args;
  std::string stdoutTo;
  std::optional<int> code;  // none: the real clock decides
  bool updated = false;
};

// The listing with its digits blanked: the bytes a run may change.
std::string WithoutDigits(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '#';
  }
  return text;
}

// The long options end with 1 when their text cannot be written; a DOS-style run's code
// stays the listing's fate. A closed standard output runs on the real clock (see Invocation)
// and must never let the messages into the listing.
TEST(Binary, LongOptionsFailOnAFullOrClosedOutput) {
  TempArea area(kEntries, kLowerCase);
  const StdoutCase cases[] = {
      {.args = {"--version"}, .stdoutTo = "/dev/full", .code = 1},
      {.args = {"--help"}, .stdoutTo = "/dev/full", .code = 1},
      {.args = {"--version"}, .stdoutTo = "-", .code = 1},
      {.args = {"--help"}, .stdoutTo = "-", .code = 1},
      {.args = {"--version"}, .stdoutTo = "/dev/null", .code = 0},
      {.args = {"--help"}, .stdoutTo = "/dev/null", .code = 0},
      {.args = {"/h"}, .stdoutTo = "/dev/full", .code = 7},
      {.args = {}, .stdoutTo = "/dev/full", .code = 0, .updated = true},
      {.args = {}, .stdoutTo = "-"},
  };
  for (const StdoutCase& c : cases) {
    // qemu-user opens the program and its libraries itself, so a descriptor closed before
    // it starts is one of those files by the time the program runs.
    if (c.stdoutTo == "-" && TestedSystem() == System::kQemu) continue;
    area.Write("FILES.BBS", kEntries);
    Invocation invocation;
    invocation.stdoutTo = c.stdoutTo;
    if (c.stdoutTo == "-") invocation.date = "";
    Result result = area.Run(c.args, invocation);
    std::string name = (c.args.empty() ? "no arguments" : c.args[0]) + " > " + c.stdoutTo;
    if (c.code) {
      EXPECT_EQ(result.code, *c.code) << name << ": " << result.output;
    }
    EXPECT_EQ(result.output, "") << name;  // nothing on standard error
    std::string after = area.Read("FILES.BBS");
    EXPECT_EQ(WithoutDigits(after), WithoutDigits(kEntries)) << name << ": " << after;
    if (c.code) {
      EXPECT_EQ(after != kEntries, c.updated) << name;
    }
  }
}

// In the system's own words: Windows has the read-only attribute (which Wine shows for a
// file without its owner's write bit), a POSIX system the owner's write bit.
TEST(Binary, ReadOnlyListingIsRefusedEvenForRoot) {
  TempArea area(kEntries, kLowerCase);
  fs::permissions(area / "FILES.BBS", fs::perms::owner_read | fs::perms::group_read);
  Result result = area.Run();
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(result.output, Banner() + NotFoundHere("FILES.BBS"));
  EXPECT_EQ(result.errors, TestedSystem() == System::kWindows
                               ? "kelmar: FILES.BBS: read-only attribute set\n"
                               : "kelmar: FILES.BBS: read-only: its owner may not write it\n");
  EXPECT_EQ(area.Read("FILES.BBS"), kEntries);
}

struct OpenFaultCase {
  const char* name;
  std::string failedOpen;  // the error the listing's open for update meets, if any
  std::string traced;      // the path whose calls strace follows, in the area
  std::string inject;
  int code;
  std::string output;  // after the banner
  std::string errors;  // after "kelmar: " and the area's path
};

// The system's own reason goes to standard error, naming the path as it was opened, and
// standard output says what it always said. The area is given by its absolute path, so
// the path named is the full one.
TEST(Binary, AFailedOpenOrReadSaysTheSystemsReason) {
  TempArea area(kEntries, kLowerCase);
  KELMAR_NATIVE_ONLY("strace injects faults into the system calls of a native program only");
  const std::string dir = area.path().string();
  const std::string shown = Shown(dir);
  const OpenFaultCase cases[] = {
      {.name = "OpenNoAccess",
       .failedOpen = "EACCES",
       .code = 3,
       .output = NotFoundInSubdirectory("FILES.BBS", shown),
       .errors = "/FILES.BBS: open for update: Permission denied\n"},
      {.name = "OpenReadOnlyFileSystem",
       .failedOpen = "EROFS",
       .code = 3,
       .output = NotFoundInSubdirectory("FILES.BBS", shown),
       .errors = "/FILES.BBS: open for update: Read-only file system\n"},
      {.name = "Read",
       .traced = "FILES.BBS",
       .inject = "pread64:error=EIO",
       .code = 1,
       .output = Using() + JulianDate(135) + DiskError(),
       .errors = "/FILES.BBS: read: Input/output error\n"},
      // The weekly files are there in lower case only, so the area is read for them.
      {.name = "UnreadableDirectory",
       .traced = dir,
       .inject = "getdents64:error=EACCES",
       .code = 1,
       .output = DiskError(),
       .errors = ": cannot read directory: Permission denied\n"},
  };
  for (const OpenFaultCase& c : cases) {
    Invocation invocation;
    invocation.failedOpen = c.failedOpen;
    if (!c.inject.empty()) {
      invocation.strace = {"-P", c.traced == dir ? dir : (area / c.traced).string(), "-e",
                           "inject=" + c.inject};
    }
    Result result = area.Run({dir}, invocation);
    EXPECT_EQ(result.code, c.code) << c.name << result.output;
    EXPECT_EQ(result.output, Banner() + c.output) << c.name;
    EXPECT_EQ(result.errors, "kelmar: " + dir + c.errors) << c.name;
    EXPECT_EQ(area.Read("FILES.BBS"), kEntries) << c.name;
  }
}

TEST(Binary, DirectoryArgumentWithBackslashesAndAnyCase) {
  TempArea area(kEntries, kLowerCase);
  area.Write("bbs/nodes/files.bbs", kEntries);
  area.Write("bbs/nodes/NodeDiff.A31", "d");
  area.Write("bbs/nodes/nodelist.a31", "l");
  fs::remove(area / "FILES.BBS");
  Result result = area.Run({"/a", area.Dos("BBS\\NODES")});
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(area.Read("bbs/nodes/files.bbs"), kUpdated);
  Result relative = area.Run({"/Z", "bbs\\nodes"});
  EXPECT_EQ(relative.code, 4);
  EXPECT_EQ(relative.output,
            Banner() + NotFoundInSubdirectory("NODEDIFF.Z31 or NODELIST.Z31", Shown("bbs\\nodes")));
}

// Where there are no drives a drive path is refused, even when the area holds a folder
// whose name looks like the drive.
TEST(Binary, ADrivePathIsRefusedBesideAFolderOfItsName) {
  TempArea area(kEntries, kLowerCase);
  if (TestedSystem() == System::kWindows) GTEST_SKIP() << "Windows has drives";
  area.Write("C:/BBS/FILES.BBS", kEntries);
  area.Write("C:/BBS/NODEDIFF.A31", "d");
  area.Write("C:/BBS/NODELIST.A31", "l");
  Result result = area.Run({"c:\\bbs"});
  EXPECT_EQ(result.code, 2) << result.output;
  EXPECT_EQ(result.output, Banner() + InvalidSubdirectory(Shown("c:\\bbs")));
  EXPECT_EQ(area.Read("C:/BBS/FILES.BBS"), kEntries);
}

// A drive alone, a drive's root and a colon after a character that is no drive letter
// name no subdirectory on either system: Windows has a current directory for the drive
// alone, yet the listing's name after a backslash would be the drive's root. Beside folders
// of those names, which a POSIX system allows, each is still refused.
TEST(Binary, ADriveAloneItsRootOrANoLetterDriveIsRefused) {
  TempArea area(kEntries, kLowerCase);
  bool windows = TestedSystem() == System::kWindows;
  if (!windows) {
    for (const char* folder : {"C:", "1:", "@:", "[:"}) {
      area.Write(std::string(folder) + "/FILES.BBS", kEntries);
      area.Write(std::string(folder) + "/NODEDIFF.A31", "d");
      area.Write(std::string(folder) + "/NODELIST.A31", "l");
    }
  }
  for (const char* arg : {"C:", "c:", "C:\\", "C:/", "1:", "@:", "[:"}) {
    Result result = area.Run({arg});
    EXPECT_EQ(result.code, 2) << arg << result.output;
    EXPECT_EQ(result.output, Banner() + InvalidSubdirectory(Shown(arg))) << arg;
  }
  if (!windows) {
    EXPECT_EQ(area.Read("C:/FILES.BBS"), kEntries);
  }
}

TEST(Binary, NewsMode) {
  TempArea area(kEntries, kLowerCase);
  area.Write("FILES.BBS", kEntries + "FNEWS512.ZIP  FidoNews\r\n");
  area.Write("fnews523.zip", "news");
  Result result = area.Run({"/F"});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.output,
            Banner() + Using() + Changed("FNEWS512.ZIP", "FNEWS523.ZIP") + Updated());
  EXPECT_EQ(area.Read("FILES.BBS"), kEntries + "FNEWS523.ZIP  FidoNews\r\n");
}

TEST(Binary, LargeListingWithTheEntriesAtTheEnd) {
  TempArea area(kEntries, kLowerCase);
  std::string filler;
  while (filler.size() < (5u << 20)) filler += "FILE0001.ZIP  A file of the area\r\n";
  area.Write("FILES.BBS", filler + kEntries);
  Result result = area.Run();
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(area.Read("FILES.BBS"), filler + kUpdated);
}

TEST(Binary, ColoursOnATerminal) {
  TempArea area(kEntries, kLowerCase);
  KELMAR_NOT_UNDER_WINE("Wine's console host draws a terminal its own way");
  Invocation invocation;
  invocation.terminal = true;
  invocation.env = {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}};
  Result result = area.Run({"/h"}, invocation);
  EXPECT_EQ(result.code, 7);
  std::string banner = "\x1b[H\x1b[2J\x1b[96m" + VersionLine() +
                       "\n\x1b[36mWritten by the KELMAR developers\n"
                       "\x1b[36mMade for FidoNet sysops, POSIX edition\n\n";
  std::string expected = banner + HelpScreenInColour() + "\x1b[0m";
  std::string onTerminal;  // the terminal turns each line end into CR LF
  for (char c : expected) onTerminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(result.output, onTerminal);
}

// The 80 columns are the screen's. In a pipe, a file, cron's mail or the journal a message
// is one line, whole, so that a log or a grep for "does not exist" finds it; a terminal
// keeps the screen's wrap. The path is in upper case, as the message shows it on any host, and
// it ends in the 80th column, where the screen moves on to the next line.
TEST(Binary, OnlyATerminalBreaksAMessageAtEightyColumns) {
  TempArea area(kEntries, kLowerCase);
  const std::string path = "/NOWHERE/AT/ALL/" + std::string(56, 'X');
  const std::string message = " Path: " + path + " does not exist.";
  Result piped = area.Run({"/Z", path});
  EXPECT_EQ(piped.code, 2);
  EXPECT_EQ(piped.output, Banner() + MissingPath(path));
  EXPECT_NE(piped.output.find(kB + message + "\n"), std::string::npos);

  KELMAR_NOT_UNDER_WINE("Wine's console host draws a terminal its own way");
  Invocation invocation;
  invocation.terminal = true;
  invocation.env = {{"TERM", "xterm"}, {"NO_COLOR", "1"}};
  Result shown = area.Run({"/Z", path}, invocation);
  EXPECT_EQ(shown.code, 2);
  std::string expected =
      Wrapped(Banner() + kB + message + "\n\n" + kB + " Type Kelmar /h for Help\n\a\n");
  std::string onTerminal;  // the terminal turns each line end into CR LF
  for (char c : expected) onTerminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(shown.output, onTerminal);
  EXPECT_EQ(shown.output.find(message), std::string::npos);  // broken at column 80
}

// A file area whose absolute path is longer than the system takes (PATH_MAX, 4096 bytes on
// Linux) may well be there: made here a directory at a time through handles, it is one the
// system cannot look at by that path, and the refusal says the path is too long, never
// that it does not exist. The area's listing is left alone.
TEST(Binary, AnAreaWhosePathIsTooLongIsSaidToBeSo) {
  KELMAR_NOT_UNDER_WINE("Windows' limits on a path's length are its own");
  TempDir dir;
  const std::string part(200, 'd');
  std::string path = dir.path().string();
  std::vector<int> handles = {open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  while (path.size() <= 4200) {
    ASSERT_EQ(mkdirat(handles.back(), part.c_str(), 0755), 0);
    handles.push_back(openat(handles.back(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(handles.back(), 0);
    path += "/" + part;
  }
  for (const std::string& name :
       {std::string("FILES.BBS"), std::string("NODEDIFF.A31"), std::string("NODELIST.A31")}) {
    int fd = openat(handles.back(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (name == "FILES.BBS") {
      ASSERT_EQ(write(fd, kEntries.data(), kEntries.size()), ssize_t(kEntries.size()));
    }
    close(fd);
  }
  Invocation invocation;
  invocation.directory = dir.path().string();
  invocation.args = {path};
  Result result = RunBinary(invocation);
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, Banner() + PathTooLong(path));
  EXPECT_EQ(result.errors,
            "kelmar: " + path + ": longer than the system takes a path; not looked at\n");
  char listing[64] = {};
  int fd = openat(handles.back(), "FILES.BBS", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(read(fd, listing, sizeof listing), ssize_t(kEntries.size()));
  close(fd);
  EXPECT_EQ(std::string(listing), kEntries);
  // Taken down a directory at a time too: no call can reach the deepest by its path.
  for (const std::string& name :
       {std::string("FILES.BBS"), std::string("NODEDIFF.A31"), std::string("NODELIST.A31")}) {
    unlinkat(handles.back(), name.c_str(), 0);
  }
  for (std::size_t i = handles.size() - 1; i > 0; --i) {
    close(handles[i]);
    unlinkat(handles[i - 1], part.c_str(), AT_REMOVEDIR);
  }
  close(handles[0]);
}

TEST(Binary, NoColourWhenAskedNot) {
  TempArea area(kEntries, kLowerCase);
  KELMAR_NOT_UNDER_WINE("Wine's console host draws a terminal its own way");
  Invocation invocation;
  invocation.terminal = true;
  invocation.env = {{"TERM", "xterm"}, {"NO_COLOR", "1"}};
  Result result = area.Run({"/h"}, invocation);
  EXPECT_EQ(result.code, 7);
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
}

TEST(Binary, ListingBytesNeverReachTheTerminalAsControls) {
  TempArea area(kEntries, kLowerCase);
  area.Write("FILES.BBS", "NODEDIFF.A24\x1b]0;pwned\x07 NODELIST.A24\r\n");
  Invocation invocation;
  invocation.env = {{"LC_ALL", "C.UTF-8"}};
  Result result = area.Run({}, invocation);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.output.find('\x07'), std::string::npos);
  // Redirected output on Windows is the bytes of code page 437, as DOS wrote them, whatever
  // the locale: a control shows as '?'. Elsewhere a UTF-8 locale gets the glyphs.
  const char* shown = TestedSystem() == System::kWindows
                          ? "NODEDIFF.A24?]0;pwned? now NODEDIFF.A31?]0;pwned?"
                          : "NODEDIFF.A24\u2190]0;pwned\u2022 now NODEDIFF.A31\u2190]0;pwned\u2022";
  EXPECT_NE(result.output.find(shown), std::string::npos) << result.output;
}

struct FaultCase {
  const char* name;
  std::vector<std::string> strace;
  bool unchanged;      // the write itself failed, so nothing reached the file
  bool shown;          // the rewrites' lines: only when they are known to be in the file
  std::string errors;  // standard error, after "kelmar: " and the listing's path
};

TEST(Binary, AFailedWriteSyncOrCloseEndsWithTheDiskError) {
  TempArea area(kEntries, kLowerCase);
  KELMAR_NATIVE_ONLY("strace injects faults into the system calls of a native program only");
  const FaultCase cases[] = {
      {.name = "write",
       .strace = {"-e", "trace=pwrite64", "-e", "inject=pwrite64:error=ENOSPC"},
       .unchanged = true,
       .shown = false,
       .errors = ": write: No space left on device\n"},
      {.name = "fdatasync",
       .strace = {"-e", "trace=fdatasync", "-e", "inject=fdatasync:error=EIO"},
       .unchanged = false,
       .shown = false,
       .errors = ": sync: Input/output error\n"},
      // Every close of the listing fails, the first being that of the new open that reads
      // the writes back, which found them there.
      {.name = "close",
       .strace = {"-e", "trace=close", "-e", "inject=close:error=EIO"},
       .unchanged = false,
       .shown = true,
       .errors = ": read back: Input/output error\n"},
  };
  for (const FaultCase& c : cases) {
    area.Write("FILES.BBS", kEntries);
    Invocation invocation;
    // Only the listing's own calls fail: strace follows its descriptor by path.
    invocation.strace = {"-P", (area / "FILES.BBS").string()};
    invocation.strace.insert(invocation.strace.end(), c.strace.begin(), c.strace.end());
    Result result = area.Run({}, invocation);
    EXPECT_EQ(result.code, 1) << c.name << result.output;
    const std::string lines =
        c.shown ? Changed("NODEDIFF.A24", "NODEDIFF.A31") + Changed("NODELIST.A24", "NODELIST.A31")
                : "";
    EXPECT_EQ(result.output, Banner() + Using() + JulianDate(135) + lines + DiskError()) << c.name;
    // Named as it was opened: the run was given no directory.
    EXPECT_EQ(result.errors, "kelmar: FILES.BBS" + c.errors) << c.name;
    std::string after = area.Read("FILES.BBS");
    EXPECT_EQ(after.size(), kEntries.size());
    if (c.unchanged) {
      EXPECT_EQ(after, kEntries) << c.name;
    } else {
      EXPECT_EQ(after, kUpdated) << c.name;
    }
  }
}

struct ShortWriteCase {
  const char* shortWrites;  // what the calls after a first one-byte write do
  int code;
};

// A write may take fewer bytes than it was given; the rest must follow, and a write that
// never completes is the disk error, not success. The first call takes one byte, which in
// these runs is the entry's first letter, the same as before.
TEST(Binary, AShortWriteIsCarriedOnOrEndsWithTheDiskError) {
  TempArea area(kEntries, kLowerCase);
  if (TestedSystem() == System::kWindows) GTEST_SKIP() << "the Win32 host writes with WriteFile";
  const ShortWriteCase cases[] = {
      {.shortWrites = "rest", .code = 0},
      {.shortWrites = "bytes", .code = 0},
      {.shortWrites = "zero", .code = 1},
      {.shortWrites = "enospc", .code = 1},
  };
  for (const ShortWriteCase& c : cases) {
    SCOPED_TRACE(c.shortWrites);
    area.Write("FILES.BBS", kEntries);
    Invocation invocation;
    invocation.shortWrites = c.shortWrites;
    Result result = area.Run({}, invocation);
    EXPECT_EQ(result.code, c.code) << result.output;
    // A write that never completes leaves its entry unclaimed, and no later one is tried.
    EXPECT_EQ(result.output,
              Banner() + Using() + JulianDate(135) +
                  (c.code == 0 ? Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                                     Changed("NODELIST.A24", "NODELIST.A31") + Updated()
                               : DiskError()));
    EXPECT_EQ(area.Read("FILES.BBS"), c.code == 0 ? kUpdated : kEntries);
  }
}

}  // namespace
}  // namespace kelmar::testing
