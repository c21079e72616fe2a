// The DOS file-system rules over the real POSIX host, in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/file_area.h"
#include "host/posix_host.h"
#include "listing/listing_commit.h"
#include "listing/listing_file.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

// Checks how FileArea finds DOS names on a real disk, with a PosixHost under it and nothing faked.
// The tests lay out files, directories, links and FIFOs in dir, ask for them by the path that
// dir.Dos makes, and look at the status, match or open file that comes back. One test carries an
// opened file on through ListingFile and CommitListing to the bytes on disk. The fixture is built
// anew for each test that uses it; the last test needs no folder and asks a PosixHost of its own
// about the locale variables.
class PosixFileSystem : public ::testing::Test {
 protected:
  PosixHost host;
  // Built from host, which must therefore stay declared above it: members are initialised in order
  // of declaration.
  FileArea os{host, kPosixPaths};
  TempDir dir;
};

TEST_F(PosixFileSystem, PathStatusFindsNamesWithoutRegardToCase) {
  fs::create_directories(dir / "bbs/nodes");
  dir.Write("bbs/files.bbs", "x");
  // LINKED must come back as kDirectory, so the status is that of the link's target, not of the
  // link.
  fs::create_directory_symlink(dir / "bbs/nodes", dir / "linked");
  struct Case {
    std::string path;
    PathStatus status;
  };
  // Either slash separates, and a trailing one is allowed. A name below a plain file is missing,
  // and so are the bare roots, the empty path and a path with a drive letter, even where the rest
  // of it names the existing BBS.
  const Case cases[] = {
      {dir.Dos("BBS\\NODES"), PathStatus::kDirectory},
      {dir.Dos("bbs/Nodes"), PathStatus::kDirectory},
      {dir.Dos("BBS\\NODES\\"), PathStatus::kDirectory},
      {dir.Dos("LINKED"), PathStatus::kDirectory},
      {dir.Dos("BBS\\FILES.BBS"), PathStatus::kOther},
      {dir.Dos("BBS\\NOSUCH"), PathStatus::kMissing},
      {dir.Dos("BBS\\FILES.BBS\\X"), PathStatus::kMissing},
      {"\\", PathStatus::kMissing},
      {"/", PathStatus::kMissing},
      {"C:\\", PathStatus::kMissing},
      {"C:" + dir.Dos("BBS"), PathStatus::kMissing},
      {"", PathStatus::kMissing},
  };
  for (const Case& c : cases) EXPECT_EQ(os.QueryPathStatus(c.path), c.status) << c.path;
}

TEST_F(PosixFileSystem, AnExactNameComesFirstThenTheFirstInByteOrder) {
  // Needs a file system that tells case apart; elsewhere the three names would be one directory
  // and the last write would win.
  fs::create_directories(dir / "nodes");
  fs::create_directories(dir / "Nodes");
  fs::create_directories(dir / "NODES");
  dir.Write("nodes/FILES.BBS", "lower");
  dir.Write("Nodes/FILES.BBS", "mixed");
  dir.Write("NODES/FILES.BBS", "upper");
  // Tells which of the three files was opened by the first word in it, as each holds a different
  // one; "none" means that no file was opened.
  auto contents = [&](const std::string& dosDir) {
    FileArea::Opened opened = os.OpenForUpdate(dir.Dos(dosDir + "\\FILES.BBS"));
    if (!opened.file) return std::string("none");
    ListingFile file(std::move(opened.file), opened.path);
    std::string_view any[] = {"l", "m", "u"};
    std::optional<Word> word = file.words().ReadWordStartingWith(any);
    return word ? word->head : std::string("empty");
  };
  EXPECT_EQ(contents("nodes"), "lower");
  EXPECT_EQ(contents("NODES"), "upper");
  // With the exact name gone, NODES has to fall back on one of the two other spellings, as nOdEs
  // does from the start.
  fs::remove_all(dir / "NODES");
  EXPECT_EQ(contents("NODES"), "mixed");  // 'N' comes before 'n'
  EXPECT_EQ(contents("nOdEs"), "mixed");
}

TEST_F(PosixFileSystem, FindNewestMatchSeesOrdinaryShortNamesOnly) {
  // Each look is a run of its own: a run keeps the names of a directory it has read.
  auto find = [&](const std::string& pattern) -> std::optional<std::string> {
    FileArea area{host, kPosixPaths};
    FileMatch match = area.FindNewestMatch(pattern);
    // A failed lookup would also end as nullopt below, so it is ruled out here; otherwise an error
    // could pass for a proper "nothing there".
    EXPECT_NE(match.lookup, Lookup::kFailed) << pattern;
    if (match.lookup != Lookup::kFound) return std::nullopt;
    return match.name;
  };
  // Each entry from here to the link to itself comes near the pattern but breaks one rule, so a
  // single rule dropped gives a match where none is expected.
  dir.Write("nodediff.a31.part", "partial");
  dir.Write(".nodediff.a31", "hidden the Unix way");
  dir.Write("nodediff.a3100", "extension too long");
  fs::create_directory(dir / "NODEDIFF.A99");
  ASSERT_EQ(mkfifo((dir / "NODEDIFF.A77").c_str(), 0644), 0);
  fs::create_symlink(dir / "gone", dir / "NODEDIFF.A55");
  fs::create_symlink(dir / "NODEDIFF.A66", dir / "NODEDIFF.A66");  // a link to itself
  EXPECT_EQ(find(dir.Dos("NODEDIFF.A*")), std::nullopt);

  dir.Write("real/nodelist.a24", "x");
  // The match is reported under the link's own name in capitals, NODEDIFF.A24, not under the name
  // of the file it leads to.
  fs::create_symlink(dir / "real/nodelist.a24", dir / "NodeDiff.A24");
  EXPECT_EQ(find(dir.Dos("NODEDIFF.A*")), "NODEDIFF.A24");
  EXPECT_EQ(find(dir.Dos("REAL\\NODELIST.A??")), "NODELIST.A24");
  EXPECT_EQ(find(dir.Dos("REAL/nodelist.z*")), std::nullopt);
  EXPECT_EQ(find("C:" + dir.Dos("REAL\\NODELIST.A*")), std::nullopt);
  EXPECT_EQ(find(dir.Dos("NOSUCH\\NODELIST.A*")), std::nullopt);
}

// A name without wildcards is first looked at as written; what is there by that name must
// still be an ordinary file with a short name, and otherwise the directory decides.
TEST_F(PosixFileSystem, FindNewestMatchOfAnExactName) {
  auto find = [&](const std::string& name) -> std::optional<std::string> {
    FileMatch match = os.FindNewestMatch(dir.Dos(name));
    EXPECT_NE(match.lookup, Lookup::kFailed) << name;
    if (match.lookup != Lookup::kFound) return std::nullopt;
    return match.name;
  };
  // The finds below share one os, which keeps the names of a directory once read, so everything is
  // put in place before the first of them.
  dir.Write("NODEDIFF.A31", "as written");
  dir.Write("nodelist.a31", "lower case");
  fs::create_directory(dir / "NODEDIFF.A99");
  dir.Write("nodediff.a99", "a file beside a directory of the same name");
  ASSERT_EQ(mkfifo((dir / "NODEDIFF.A77").c_str(), 0644), 0);
  fs::create_symlink(dir / "gone", dir / "NODEDIFF.A55");
  dir.Write("NODEDIFF.A3100", "extension too long");
  fs::create_directory(dir / "NODES.1");
  EXPECT_EQ(find("NODEDIFF.A31"), "NODEDIFF.A31");
  EXPECT_EQ(find("NODELIST.A31"), "NODELIST.A31");
  // The name as written is a directory, but that does not end the search: the lower-case file
  // beside it is found and reported in capitals.
  EXPECT_EQ(find("NODEDIFF.A99"), "NODEDIFF.A99");
  EXPECT_EQ(find("NODEDIFF.A77"), std::nullopt);
  EXPECT_EQ(find("NODEDIFF.A55"), std::nullopt);
  // As DOS reads it: the extension is cut to three characters.
  EXPECT_EQ(find("NODEDIFF.A3100"), "NODEDIFF.A31");
  EXPECT_EQ(find("NODES.1"), std::nullopt);
  EXPECT_EQ(find("NODELIST.A32"), std::nullopt);
}

TEST_F(PosixFileSystem, OpenForUpdateTakesOnlyWritableRegularFiles) {
  dir.Write("files.bbs", "NODEDIFF.A12\r\n");
  dir.Write("readonly.bbs", "x");
  fs::permissions(dir / "readonly.bbs", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(dir / "dir.bbs");
  ASSERT_EQ(mkfifo((dir / "fifo.bbs").c_str(), 0644), 0);
  fs::create_symlink(dir / "gone", dir / "dangling.bbs");
  fs::create_symlink(dir / "files.bbs", dir / "link.bbs");

  EXPECT_NE(os.OpenForUpdate(dir.Dos("FILES.BBS")).file, nullptr);
  EXPECT_NE(os.OpenForUpdate(dir.Dos("LINK.BBS")).file, nullptr);
  // None of these may yield a file: one without write permission, a directory, a FIFO, a link to
  // nothing and a name that is not there.
  for (const char* refused : {"READONLY.BBS", "DIR.BBS", "FIFO.BBS", "DANGLING.BBS", "NONE.BBS"}) {
    EXPECT_EQ(os.OpenForUpdate(dir.Dos(refused)).file, nullptr) << refused;
  }
  EXPECT_EQ(os.OpenForUpdate("C:" + dir.Dos("FILES.BBS")).file, nullptr);
  // Opening for update must not truncate or alter the listing by itself.
  EXPECT_EQ(dir.Read("files.bbs"), "NODEDIFF.A12\r\n");
}

TEST_F(PosixFileSystem, WritesReachTheFileAndCloseReportsSuccess) {
  dir.Write("files.bbs", "NODEDIFF.A12 text\r\n");
  FileArea::Opened opened = os.OpenForUpdate(dir.Dos("files.bbs"));
  ASSERT_NE(opened.file, nullptr);
  ListingFile file(std::move(opened.file), opened.path);
  // In "NODEDIFF.A12" the dot is at offset 8 and the A at 9, so offset 10 is where the digits 12
  // begin that 31 replaces.
  file.Stage(10, "31", "12");
  EXPECT_EQ(CommitListing(host, file, LockWait{}).result, CommitResult::kCommitted);
  // Read back by name and not through the open ListingFile, so the change must have reached the
  // file system.
  EXPECT_EQ(dir.Read("files.bbs"), "NODEDIFF.A31 text\r\n");
}

// The character set comes from the variables in setlocale's order of precedence, and any
// spelling of UTF-8 counts.
TEST(PosixHost, Utf8ComesFromTheFirstLocaleVariableSet) {
  // A null pointer means the variable is unset, while "" means set but empty; a row leaves out
  // what it wants unset.
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  // An empty variable is passed over, so the row with two empty ones is decided by LANG. One that
  // is set decides even against UTF-8: LC_ALL=C beats LANG=en_US.UTF-8. The bare word UTF-8, with
  // no locale name before it, does not count.
  const Case cases[] = {
      {.all = "C.UTF-8", .utf8 = true},
      {.lang = "en_GB.utf8", .utf8 = true},
      {.lang = "de_DE.UTF8@euro", .utf8 = true},
      {.ctype = "fr_FR.ISO-8859-1", .lang = "fr_FR.UTF-8", .utf8 = false},
      {.all = "", .ctype = "", .lang = "nl_NL.UTF-8", .utf8 = true},
      {.all = "C", .lang = "en_US.UTF-8", .utf8 = false},
      {.all = "POSIX", .utf8 = false},
      {.lang = "UTF-8", .utf8 = false},
      {.utf8 = false},
  };
  // One host answers for all rows, so it has to look at the environment at each question and not
  // just when it is built.
  PosixHost host;
  for (const Case& c : cases) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* values[] = {c.all, c.ctype, c.lang};
    // Unsetting matters as much as setting: an LC_ALL left from the row before would override the
    // later variables. The last row leaves all three unset in the test process.
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        ::setenv(names[i], values[i], 1);
      } else {
        ::unsetenv(names[i]);
      }
    }
    EXPECT_EQ(host.OutputTakesUtf8(), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace kelmar::testing
