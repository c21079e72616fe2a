#include "dos/file_area.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/fake_host.h"

namespace kelmar::testing {
namespace {

// A file area on a drive, with a hidden file among the weekly files, as Windows has them.
FakeHost DriveArea() {
  FakeHost host;
  host.AddDirectory("C:/");
  host.AddDirectory("C:/AREA");
  host.AddFile("C:/AREA/NODELIST.A24", "x");
  host.AddFile("C:/AREA/HIDDEN.A24", "x");
  host.Hide("C:/AREA/HIDDEN.A24");
  return host;
}

TEST(FileArea, DrivesAndHiddenFilesAreThePathSyntaxs) {
  struct Case {
    const char* name;
    PathSyntax syntax;
    std::string pattern;
    Lookup lookup;
    std::string found;
  };
  const Case cases[] = {
      {"drive path", kWindowsPaths, "C:\\AREA\\NODELIST.*", Lookup::kFound, "NODELIST.A24"},
      {"drive path named exactly", kWindowsPaths, "C:/area/nodelist.a24", Lookup::kFound,
       "NODELIST.A24"},
      {"no drives", kPosixPaths, "C:\\AREA\\NODELIST.*", Lookup::kAbsent, ""},
      {"hidden by wildcard", kWindowsPaths, "C:\\AREA\\HIDDEN.*", Lookup::kAbsent, ""},
      {"hidden named exactly", kWindowsPaths, "C:\\AREA\\HIDDEN.A24", Lookup::kAbsent, ""},
      {"no hidden entries", PathSyntax{.drives = true}, "C:\\AREA\\HIDDEN.A24", Lookup::kFound,
       "HIDDEN.A24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = DriveArea();
    FileArea area(host, c.syntax);
    FileMatch match = area.FindNewestMatch(c.pattern);
    EXPECT_EQ(match.lookup, c.lookup);
    EXPECT_EQ(match.name, c.found);
  }
}

TEST(FileArea, ADriveRootIsNoSubdirectory) {
  struct Case {
    PathSyntax syntax;
    std::string path;
    PathStatus status;
  };
  const Case cases[] = {
      {kWindowsPaths, "C:\\AREA", PathStatus::kDirectory},
      {kWindowsPaths, "C:/area/", PathStatus::kDirectory},
      {kWindowsPaths, "C:\\AREA\\NODELIST.A24", PathStatus::kOther},
      {kWindowsPaths, "C:\\", PathStatus::kMissing},
      {kWindowsPaths, "C:/", PathStatus::kMissing},
      {kWindowsPaths, "C:", PathStatus::kMissing},
      {kPosixPaths, "C:\\AREA", PathStatus::kMissing},
      {kPosixPaths, "C:", PathStatus::kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.syntax.drives ? " with drives" : " without drives"));
    FakeHost host = DriveArea();
    host.AddDirectory("C:.");  // the drive's current directory, as the host asks for it
    host.AddDirectory("C:");   // a folder of that name, which a POSIX system allows
    FileArea area(host, c.syntax);
    EXPECT_EQ(area.QueryPathStatus(c.path), c.status);
  }
}

// A pattern whose directory is the root searches the root itself: "\\" and "/" on either
// system, and a drive's root where there are drives; without drives a drive's root is no
// place at all.
TEST(FileArea, APatternInTheRootSearchesTheRoot) {
  struct Case {
    PathSyntax syntax;
    std::string pattern;
    Lookup lookup;
    std::string found;
  };
  const Case cases[] = {
      {kPosixPaths, "\\NODE.A*", Lookup::kFound, "NODE.A31"},
      {kPosixPaths, "/node.a*", Lookup::kFound, "NODE.A31"},
      {kPosixPaths, "\\NODE.A31", Lookup::kFound, "NODE.A31"},
      {kPosixPaths, "\\\\NODE.A*", Lookup::kFound, "NODE.A31"},
      {kPosixPaths, "C:\\NODE.A*", Lookup::kAbsent, ""},
      {kWindowsPaths, "\\NODE.A*", Lookup::kFound, "NODE.A31"},
      {kWindowsPaths, "\\HIDDEN.A*", Lookup::kAbsent, ""},
      {kWindowsPaths, "C:\\NODE.A*", Lookup::kFound, "NODE.A24"},
      {kWindowsPaths, "C:/NODE.A24", Lookup::kFound, "NODE.A24"},
      {kWindowsPaths, "C:\\AREA.*", Lookup::kAbsent, ""},  // a directory is no match
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + (c.syntax.drives ? " with drives" : " without drives"));
    FakeHost host = DriveArea();
    host.AddDirectory("/");
    host.AddFile("/NODE.A31", "x");
    host.AddFile("/HIDDEN.A31", "x");
    host.Hide("/HIDDEN.A31");
    host.AddFile("C:/NODE.A24", "x");
    host.AddFile("NODE.A30", "x");  // the current directory's, never the root's
    FileArea area(host, c.syntax);
    FileMatch match = area.FindNewestMatch(c.pattern);
    EXPECT_EQ(match.lookup, c.lookup);
    EXPECT_EQ(match.name, c.found);
    if (c.lookup == Lookup::kFound) {
      EXPECT_EQ(match.path, (c.pattern[0] == 'C' ? "C:/" : "/") + c.found);
    }
  }
}

// The whole run on a drive-letter area, as on Windows: the listing named with its drive,
// its hidden weekly file no weekly file.
TEST(FileArea, OpensTheListingThroughADrive) {
  FakeHost host = DriveArea();
  host.AddFile("C:/AREA/FILES.BBS", "x");
  FileArea area(host, kWindowsPaths);
  EXPECT_NE(area.OpenForUpdate("C:\\AREA\\FILES.BBS").file, nullptr);
  FileArea posix(host, kPosixPaths);
  EXPECT_EQ(posix.OpenForUpdate("C:\\AREA\\FILES.BBS").file, nullptr);
}

// A read-only listing is refused in the words of the system it is on: Windows has the
// attribute DOS had, a POSIX system the owner's write bit that stands for it. A writable
// one is opened under either.
TEST(FileArea, AReadOnlyListingIsRefusedAsItsSystemMarksIt) {
  struct Case {
    const char* name;
    PathSyntax syntax;
    bool writable;
    std::optional<OpenRefusal> refusal;  // nothing: opened
  };
  const Case cases[] = {
      {"Windows, read-only", kWindowsPaths, false, OpenRefusal::kReadOnlyAttribute},
      {"POSIX, read-only", kPosixPaths, false, OpenRefusal::kReadOnly},
      {"Windows, writable", kWindowsPaths, true, std::nullopt},
      {"POSIX, writable", kPosixPaths, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.AddDirectory("/srv");
    host.AddDirectory("/srv/nodes");
    host.AddFile("/srv/nodes/FILES.BBS", "NODELIST.A24\r\n", c.writable);
    FileArea area(host, c.syntax);
    FileArea::Opened opened = area.OpenForUpdate("/srv/nodes/FILES.BBS");
    EXPECT_EQ(opened.file == nullptr, c.refusal.has_value());
    if (!c.refusal) continue;
    EXPECT_EQ(opened.path, "/srv/nodes/FILES.BBS");
    EXPECT_EQ(opened.refusal, *c.refusal);
    EXPECT_FALSE(opened.failure);  // no system error to describe
  }
}

// Two files answer to the listing's name in other cases and none exactly: neither is
// opened, and the reason names the listing by the path asked for, as every other does.
TEST(FileArea, NamesAlikeInCaseAreBothRefusedByThePathAskedFor) {
  FakeHost host;
  host.AddDirectory("/srv");
  host.AddDirectory("/srv/nodes");
  host.AddFile("/srv/nodes/files.bbs", "the sysop's");
  host.AddFile("/srv/nodes/FILES.bbs", "an upload");
  FileArea area(host, kPosixPaths);
  FileArea::Opened opened = area.OpenForUpdate("/srv/nodes/FILES.BBS");
  EXPECT_EQ(opened.file, nullptr);
  EXPECT_EQ(opened.refusal, OpenRefusal::kNamesAlike);
  EXPECT_EQ(opened.path, "/srv/nodes/FILES.BBS");
  EXPECT_EQ(opened.alike, (std::vector<std::string>{"FILES.bbs", "files.bbs"}));
}

// A name swapped for another file between the look and the open (the same name, but a
// file its owner may not write) is judged by what was opened, not by what was looked at.
TEST(FileArea, ANameSwappedBeforeTheOpenIsJudgedByWhatWasOpened) {
  FakeHost host;
  host.AddFile("FILES.BBS", "looked at");
  host.meanwhile = [&](HostCall operation) {
    if (operation == HostCall::kOpen) host.AddFile("FILES.BBS", "put in its place", false);
  };
  FileArea area(host, kPosixPaths);
  EXPECT_EQ(area.OpenForUpdate("FILES.BBS").file, nullptr);
  EXPECT_EQ(host.Contents("FILES.BBS"), "put in its place");
}

}  // namespace
}  // namespace kelmar::testing
