#include "host/win32_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "console/console.h"
#include "dos/file_area.h"
#include "host/environment.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

// Collects names until the listing ends, since the callback returns true to ask for more. The
// system promises no order, so they are sorted before a test compares them. The status goes out
// through listed, which each call overwrites.
std::vector<std::string> Names(Win32Host& host, const std::string& path, HostStatus& listed) {
  std::vector<std::string> names;
  listed = host.ListDirectory(path, [&](const std::string& name) {
    names.push_back(name);
    return true;
  });
  std::sort(names.begin(), names.end());
  return names;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
// test is marked failed but the caller carries on.
void SetAttributes(const std::filesystem::path& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(path.wstring().c_str(), attributes)) << path;
}

// A stand-in for standard output (or the standard stream named) for one test, put back at
// its end.
class StandardOutput {
 public:
  // The old handle is saved by the initializers, before the body replaces it. The replacement is
  // only borrowed: whoever made it closes it, and not before this object is gone.
  explicit StandardOutput(HANDLE replacement, DWORD stream = STD_OUTPUT_HANDLE)
      : stream_(stream), saved_(::GetStdHandle(stream)) {
    ::SetStdHandle(stream_, replacement);
  }
  ~StandardOutput() { ::SetStdHandle(stream_, saved_); }
  // A copy would put the saved handle back a second time, perhaps over a later replacement.
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

 private:
  DWORD stream_;
  HANDLE saved_;
};

TEST(Win32Files, OpenReadWriteNeitherCreatesNorTruncatesAndWritesInPlace) {
  TempDir dir;
  dir.Write("FILES.BBS", "NODELIST.A24 weekly\r\n");
  Win32Host host;
  // Opening a missing file must report absence and leave nothing behind, which the exists check on
  // the directory confirms.
  HostResult<std::unique_ptr<HostFile>> none = host.OpenReadWrite((dir / "NOFILE.BBS").string());
  EXPECT_TRUE(none.status().absent());
  EXPECT_FALSE(std::filesystem::exists(dir / "NOFILE.BBS"));

  HostResult<std::unique_ptr<HostFile>> opened = host.OpenReadWrite((dir / "FILES.BBS").string());
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<HostFile> file = std::move(opened.value());
  HostEntry status = file->Status().value();
  EXPECT_EQ(status.type, EntryType::kRegular);
  EXPECT_TRUE(status.ownerWritable);
  char buffer[64] = {};
  // Offsets are given with each call. "NODELIST." fills 0 to 8, so three bytes from 9 are "A24";
  // the whole text is 12 + 7 + 2 = 21 bytes.
  EXPECT_EQ(file->Read(9, buffer, 3).value(), 3u);
  EXPECT_EQ(std::string(buffer, 3), "A24");
  EXPECT_EQ(file->Read(21, buffer, sizeof buffer).value(), 0u);   // at the end
  EXPECT_EQ(file->Read(400, buffer, sizeof buffer).value(), 0u);  // past it
  EXPECT_EQ(file->Size().value(), 21u);
  // Nothing came meanwhile: the close goes on as ever.
  EXPECT_TRUE(file->HoldInterruptionsUntilClose().ok());
  // Offset 10 is the "2" of "A24", so two bytes turn it into "A31" and the length stays 21. The
  // next write starts exactly at the end and makes the file one byte longer.
  EXPECT_TRUE(file->Write(10, "31", 2).ok());
  EXPECT_TRUE(file->Write(21, "+", 1).ok());
  EXPECT_EQ(file->Size().value(), 22u);
  EXPECT_TRUE(file->Sync().ok());
  EXPECT_TRUE(file->Close().ok());
  EXPECT_EQ(dir.Read("FILES.BBS"), "NODELIST.A31 weekly\r\n+");
}

// The system's message, as one line of the Unix form: no line break, no full stop.
TEST(Win32Files, AnErrorIsDescribedInTheSystemsWords) {
  Win32Host host;
  for (DWORD error :
       {DWORD{ERROR_DISK_FULL}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_WRITE_PROTECT}}) {
    std::string words = host.DescribeError(error);
    EXPECT_FALSE(words.empty()) << error;
    // Windows' own message texts usually end in a full stop and a line break, so passing them on
    // unchanged would fail here.
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << words;
    EXPECT_FALSE(words.ends_with(".")) << words;
  }
  // Two different errors must read differently, so one fixed sentence for all of them would not
  // pass.
  EXPECT_NE(host.DescribeError(ERROR_DISK_FULL), host.DescribeError(ERROR_ACCESS_DENIED));
}

TEST(Win32Files, TheReadOnlyAttributeIsTheWriteBit) {
  TempDir dir;
  dir.Write("FILES.BBS", "x\r\n");
  SetAttributes(dir / "FILES.BBS", FILE_ATTRIBUTE_READONLY);
  Win32Host host;
  HostResult<HostEntry> entry = host.Stat((dir / "FILES.BBS").string());
  ASSERT_TRUE(entry.ok());
  EXPECT_FALSE(entry->ownerWritable);
  // The program's own check refuses it before it is ever opened (Wine, run as root, would
  // open it all the same), naming the attribute that attrib -R clears.
  FileArea os(host, kWindowsPaths);
  FileArea::Opened refused = os.OpenForUpdate(dir.Dos("FILES.BBS"));
  EXPECT_EQ(refused.file, nullptr);
  EXPECT_EQ(refused.refusal, OpenRefusal::kReadOnlyAttribute);
  SetAttributes(dir / "FILES.BBS", FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(os.OpenForUpdate(dir.Dos("FILES.BBS")).file, nullptr);
}

TEST(Win32Files, StatTellsKindTimeAndAbsence) {
  TempDir dir;
  dir.Write("AREA/NODELIST.A24", "x");
  Win32Host host;
  std::string file = (dir / "AREA/NODELIST.A24").string();
  // 2024-05-10 12:00:00 UTC, in 100 ns steps since 1601.
  ULARGE_INTEGER ticks;
  ticks.QuadPart = 133598160000000000ULL;
  // FILETIME holds the 64-bit count as two 32-bit halves, the low one first; the union splits it.
  FILETIME when{ticks.LowPart, ticks.HighPart};
  HANDLE handle = ::CreateFileW(std::filesystem::path(file).wstring().c_str(),
                                FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The two null pointers leave creation and access time alone; only the last write time is set.
  // The handle was opened without sharing, so it is closed before the host looks at the file.
  ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &when));
  ::CloseHandle(handle);

  struct Case {
    std::string path;
    HostStatus::Kind kind;
    // Compared only where the entry is found; the absent cases leave it out.
    EntryType type;
  };
  // Besides plain paths, the cases cover other letter case with backslashes, a trailing slash, a
  // drive root and a device. The absent ones differ in what is missing: the file, its directory,
  // or a directory where a file stands. Windows has separate error codes for a missing file and a
  // missing path, and both must come out as kAbsent.
  const Case cases[] = {
      {.path = file, .kind = HostStatus::Kind::kOk, .type = EntryType::kRegular},
      {.path = (dir / "AREA").string(),
       .kind = HostStatus::Kind::kOk,
       .type = EntryType::kDirectory},
      {.path = dir.Dos("area\\nodelist.a24"),
       .kind = HostStatus::Kind::kOk,
       .type = EntryType::kRegular},
      {.path = (dir / "AREA").string() + "/",
       .kind = HostStatus::Kind::kOk,
       .type = EntryType::kDirectory},
      {.path = "C:/", .kind = HostStatus::Kind::kOk, .type = EntryType::kDirectory},
      {.path = "NUL", .kind = HostStatus::Kind::kOk, .type = EntryType::kOther},
      {.path = (dir / "AREA/NOFILE").string(), .kind = HostStatus::Kind::kAbsent},
      {.path = (dir / "NODIR/NOFILE").string(), .kind = HostStatus::Kind::kAbsent},
      {.path = file + "/BELOW", .kind = HostStatus::Kind::kAbsent},
  };
  for (const Case& c : cases) {
    HostResult<HostEntry> entry = host.Stat(c.path);
    EXPECT_EQ(entry.status().kind(), c.kind) << c.path;
    if (entry.ok()) {
      EXPECT_EQ(entry->type, c.type) << c.path;
    }
  }
  HostResult<HostEntry> entry = host.Stat(file);
  ASSERT_TRUE(entry.ok());
  // Nanoseconds since 1970: the ticks less the 116444736000000000 between 1601 and 1970, times
  // 100. The 64-bit type is needed because the product, about 1.7e18, is far beyond an int.
  EXPECT_EQ(entry->modified, std::int64_t{1715342400} * 1000000000);
}

TEST(Win32Files, ListingPassesOverHiddenAndSystemEntries) {
  TempDir dir;
  for (const char* name :
       {"NODELIST.A24", "NODEDIFF.A24", "HIDDEN.A24", "SYSTEM.A24", "Long File Name.txt"}) {
    dir.Write(std::string("AREA/") + name, "x");
  }
  std::filesystem::create_directory(dir / "AREA/SUBDIR");
  SetAttributes(dir / "AREA/HIDDEN.A24", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(dir / "AREA/SYSTEM.A24", FILE_ATTRIBUTE_SYSTEM);
  Win32Host host;
  // Starts as a failure, so the ok() check below passes only if the call really set it.
  HostStatus listed = HostStatus::Failed(0);
  EXPECT_EQ(
      Names(host, (dir / "AREA").string(), listed),
      (std::vector<std::string>{"Long File Name.txt", "NODEDIFF.A24", "NODELIST.A24", "SUBDIR"}));
  EXPECT_TRUE(listed.ok());
  Names(host, (dir / "NOPE").string(), listed);
  EXPECT_TRUE(listed.absent());
  // A path that names a file has no directory to list, and that counts as absent rather than as an
  // error.
  Names(host, (dir / "AREA/NODELIST.A24").string(), listed);
  EXPECT_TRUE(listed.absent());

  // The callback returns true for the first name (1 < 2) and false for the second, so a third call
  // would make seen 3. Stopping early is still a success.
  int seen = 0;
  EXPECT_TRUE(
      host.ListDirectory((dir / "AREA").string(), [&](const std::string&) { return ++seen < 2; })
          .ok());
  EXPECT_EQ(seen, 2);

  // The search above the host: hidden files are not there, long names are not 8.3 names,
  // and a directory is no file, however it is named.
  FileArea os(host, kWindowsPaths);
  FileMatch match = os.FindNewestMatch(dir.Dos("AREA\\*.A24"));
  EXPECT_EQ(match.lookup, Lookup::kFound);
  // Both files were written moments apart and may carry the same time, so either may be the
  // newest.
  EXPECT_TRUE(match.name == "NODELIST.A24" || match.name == "NODEDIFF.A24") << match.name;
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\HIDDEN.*")).lookup, Lookup::kAbsent);
  // Named exactly, as the weekly files are, a hidden or system file is not there either.
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\HIDDEN.A24")).lookup, Lookup::kAbsent);
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\SYSTEM.A24")).lookup, Lookup::kAbsent);
  // The same kind of exact name does find an ordinary file, so the absences around it are due to
  // the attributes.
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\NODEDIFF.A24")).name, "NODEDIFF.A24");
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\SYSTEM.A?4")).lookup, Lookup::kAbsent);
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\SUBDIR")).lookup, Lookup::kAbsent);
  EXPECT_EQ(os.FindNewestMatch(dir.Dos("AREA\\LONG*.*")).lookup, Lookup::kAbsent);
}

// The append checks the file it opened, whatever name led there (another case of the
// listing's), and writes nothing into one it was told to keep out of.
TEST(Win32Files, AppendsNothingToAFileItIsToldToKeepOutOf) {
  TempDir dir;
  dir.Write("FILES.BBS", "NODEDIFF.A24 d\r\n");
  Win32Host host;
  HostResult<HostEntry> listing = host.Stat((dir / "FILES.BBS").string());
  ASSERT_TRUE(listing.ok());
  const FileId kept[] = {listing->id()};
  EXPECT_EQ(host.AppendLine((dir / "files.bbs").string(), "line\n", kept).kind(),
            HostStatus::Kind::kExcluded);
  EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A24 d\r\n");
  EXPECT_TRUE(host.AppendLine((dir / "RUN.LOG").string(), "line\n", kept).ok());
  EXPECT_EQ(dir.Read("RUN.LOG"), "line\n");
}

TEST(Win32Paths, DrivesAreRealAndTheirRootsAreNoSubdirectory) {
  TempDir dir;
  dir.Write("AREA/NODELIST.A24", "x");
  Win32Host host;
  FileArea os(host, kWindowsPaths);
  std::string area = dir.Dos("AREA");
  ASSERT_TRUE(area.size() > 2 && area[1] == ':') << area;  // a drive path, as Windows gives
  EXPECT_EQ(os.QueryPathStatus(area), PathStatus::kDirectory);
  EXPECT_EQ(os.QueryPathStatus(dir.Dos("area")), PathStatus::kDirectory);
  EXPECT_EQ(os.QueryPathStatus(dir.Dos("AREA\\NODELIST.A24")), PathStatus::kOther);
  EXPECT_EQ(os.QueryPathStatus(dir.Dos("NOPE")), PathStatus::kMissing);
  EXPECT_EQ(os.QueryPathStatus("C:\\"), PathStatus::kMissing);
  EXPECT_EQ(os.QueryPathStatus("C:/"), PathStatus::kMissing);
  EXPECT_EQ(os.QueryPathStatus("\\"), PathStatus::kMissing);
  std::string forward = area;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  EXPECT_EQ(os.QueryPathStatus(forward), PathStatus::kDirectory);
  EXPECT_EQ(os.FindNewestMatch(area + "\\NODELIST.*").name, "NODELIST.A24");
  EXPECT_EQ(os.FindNewestMatch(forward + "/nodelist.a??").name, "NODELIST.A24");

  // Without a separator after it, a drive is that drive's current directory.
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir / "AREA");
  std::string drive = area.substr(0, 2);
  EXPECT_EQ(os.FindNewestMatch(drive + "NODELIST.*").name, "NODELIST.A24");
  EXPECT_EQ(os.QueryPathStatus(drive + "NODELIST.A24"), PathStatus::kOther);
  // The drive alone is no subdirectory, though it is there: the listing's name after it and
  // a backslash would be in the drive's root. With a point after it, it names its current
  // directory. A colon after anything but a letter is no drive Windows has.
  EXPECT_EQ(os.QueryPathStatus(drive), PathStatus::kMissing);
  EXPECT_EQ(os.QueryPathStatus(drive + "."), PathStatus::kDirectory);
  for (const char* noDrive : {"1:", "@:", "[:", "1:AREA"}) {
    EXPECT_EQ(os.QueryPathStatus(noDrive), PathStatus::kMissing) << noDrive;
  }
  std::filesystem::current_path(saved);
}

TEST(Win32Environment, SetEmptyAndUnsetAreTold) {
  Win32Host host;
  ASSERT_TRUE(::SetEnvironmentVariableW(L"KELMAR_TEST_VALUE", L"FILES.LST"));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"KELMAR_TEST_EMPTY", L""));
  ::SetEnvironmentVariableW(L"KELMAR_TEST_UNSET", nullptr);
  // Far longer than the other values, so a value cut to a short buffer would show.
  std::string longValue(1000, 'L');
  ASSERT_TRUE(::SetEnvironmentVariableA("KELMAR_TEST_LONG", longValue.c_str()));
  EXPECT_EQ(host.GetVariable("KELMAR_TEST_VALUE").value(), "FILES.LST");
  // Windows returns a length of 0 for an empty variable and for a missing one alike, so the host
  // has to tell them apart: ok with "" here, absent for the unset one.
  HostResult<std::string> empty = host.GetVariable("KELMAR_TEST_EMPTY");
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), "");
  EXPECT_TRUE(host.GetVariable("KELMAR_TEST_UNSET").status().absent());
  EXPECT_EQ(host.GetVariable("KELMAR_TEST_LONG").value(), longValue);
  EXPECT_EQ(LookUpVariable(host, "KELMAR_TEST_EMPTY"), std::nullopt);  // empty counts as unset
}

TEST(Win32Clock, TheWeekdayBelongsToTheDate) {
  Win32Host host;
  HostResult<LocalTime> now = host.ReadLocalClock();
  ASSERT_TRUE(now.ok());
  using namespace std::chrono;
  // The weekday is worked out from the date just read, not from a second look at the clock, so
  // midnight passing in between cannot upset the test. In c_encoding Sunday is 0 and Saturday 6.
  year_month_day date{year(now->year), month(static_cast<unsigned>(now->month)),
                      day(static_cast<unsigned>(now->day))};
  ASSERT_TRUE(date.ok());
  EXPECT_EQ(weekday(sys_days(date)).c_encoding(), static_cast<unsigned>(now->weekday));
}

// Output and standard error redirected to a file or a pipe are text with CR LF line ends,
// as a DOS program's text output was: every line feed, also past the first few kilobytes
// and at the end of a write; no colour, no bell.
TEST(Win32Output, RedirectedOutputHasCrLfLineEnds) {
  std::string many;
  for (int line = 0; line < 3000; ++line) many += "x\n";
  std::string manyCrLf;
  for (int line = 0; line < 3000; ++line) manyCrLf += "x\r\n";
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a file");
    TempDir dir;
    std::filesystem::path log = dir / "OUT.LOG";
    HANDLE reader = INVALID_HANDLE_VALUE;
    HANDLE writer = INVALID_HANDLE_VALUE;
    if (pipe) {
      // Nothing reads the pipe until all writing is done, on this same thread, so its buffer must
      // hold the whole output or a write would wait for ever. The 3000 lines take 9000 bytes, well
      // under 65536.
      ASSERT_TRUE(::CreatePipe(&reader, &writer, nullptr, 1 << 16));
    } else {
      writer = ::CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    }
    {
      // Both streams go to one handle, so the order of console text and error text can be checked
      // too. They are replaced before the host is made and put back before the handle is closed.
      StandardOutput output(writer);
      StandardOutput error(writer, STD_ERROR_HANDLE);
      Win32Host host;
      EXPECT_FALSE(host.OutputIsTerminal());
      EXPECT_FALSE(host.OutputTakesUtf8());
      Win32NativeConsole native;
      Console os(host, &native);
      os.SetTextColour(14);
      os.WriteGlyphs("\xfe Using");
      os.WriteControls("\a\n");
      // The console's line is expected ahead of the error message, so it must have been written
      // out by now.
      os.Finish();
      EXPECT_TRUE(host.WriteError("kelmar: FILES.BBS: read-only\n").ok());
      EXPECT_TRUE(host.WriteOutput(many).ok());
      EXPECT_TRUE(host.WriteOutput("\n\n").ok());
    }
    ::CloseHandle(writer);
    std::string got;
    if (pipe) {
      char buffer[4096];
      DWORD count = 0;
      // Once the last writer is closed and the pipe is empty, ReadFile fails and the loop ends.
      // With the writer still open it would wait instead.
      while (::ReadFile(reader, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        got.append(buffer, count);
      }
      ::CloseHandle(reader);
    } else {
      got = dir.Read("OUT.LOG");
    }
    EXPECT_EQ(got, "\xfe Using\r\nkelmar: FILES.BBS: read-only\r\n" + manyCrLf + "\r\n\r\n");
  }
}

// A console screen buffer of its own stands in for standard output; what the run drew is
// read back cell by cell, characters and attributes.
class Win32Console : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wine gives a program a console only when it runs on a terminal; ctest runs these
    // tests once more that way (win32_console).
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so it serves as the test; the mode itself
    // is not used.
    if (!::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
      GTEST_SKIP() << "no console: run on a terminal";
    }
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE);
    // A blue background with grey text, which the run must keep.
    ASSERT_TRUE(::SetConsoleTextAttribute(buffer_, kFound));
    output_ = std::make_unique<StandardOutput>(buffer_);
  }
  // Also runs after a skip or a failed SetUp, when output_ may be null and buffer_ still invalid.
  // Standard output is put back before the buffer is closed, so it never names a closed handle.
  void TearDown() override {
    output_.reset();
    if (buffer_ != INVALID_HANDLE_VALUE) ::CloseHandle(buffer_);
  }

  std::vector<CHAR_INFO> Row(SHORT y, SHORT width) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
    // The rectangle includes its right edge, hence width - 1: a width of 6 reads columns 0 to 5.
    // The call writes back the area it really read, so region cannot be const.
    SMALL_RECT region{0, y, static_cast<SHORT>(width - 1), y};
    EXPECT_TRUE(::ReadConsoleOutputW(buffer_, cells.data(), COORD{width, 1}, COORD{0, 0}, &region));
    return cells;
  }
  WORD CurrentAttributes() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(buffer_, &info);
    return info.wAttributes;
  }

  // This is 0x17: background in the high four bits, text colour in the low four. Yellow on it is
  // 0x1E and red 0x14, and the masks with 0xFF leave out the flags above these.
  static constexpr WORD kFound =
      BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<StandardOutput> output_;
};

TEST_F(Win32Console, ColoursAreTextAttributesOnTheBackgroundFound) {
  Win32Host host;
  EXPECT_TRUE(host.OutputIsTerminal());
  EXPECT_TRUE(host.OutputTakesUtf8());
  ::SetEnvironmentVariableW(L"NO_COLOR", nullptr);
  ::SetEnvironmentVariableW(L"TERM", nullptr);
  Win32NativeConsole native;
  Console os(host, &native);
  os.ClearScreen();
  os.SetTextColour(14);  // yellow
  // The literal is split because a hex escape takes in all hex digits that follow: "\xfeA" would
  // be read as one escape, not as the byte 0xFE and the letter A.
  os.WriteGlyphs(
      "\x01\xfe"
      "A");
  os.SetTextColour(4);  // red
  os.WriteGlyphs("\xb0");
  os.WriteControls("\n");
  os.Finish();
  std::vector<CHAR_INFO> cells = Row(0, 6);
  // Code page 437 glyphs, whatever the console's code page: a smiling face, a square, a
  // light shade.
  EXPECT_EQ(cells[0].Char.UnicodeChar, L'\u263a');
  EXPECT_EQ(cells[1].Char.UnicodeChar, L'\u25a0');
  EXPECT_EQ(cells[2].Char.UnicodeChar, L'A');
  EXPECT_EQ(cells[3].Char.UnicodeChar, L'\u2591');
  EXPECT_EQ(cells[0].Attributes & 0xFF, BACKGROUND_BLUE | 14);
  EXPECT_EQ(cells[2].Attributes & 0xFF, BACKGROUND_BLUE | 14);
  EXPECT_EQ(cells[3].Attributes & 0xFF, BACKGROUND_BLUE | 4);
  EXPECT_EQ(CurrentAttributes() & 0xFF, kFound);  // restored at the end
}

TEST_F(Win32Console, ClearBlanksEveryCellAndHomesTheCursor) {
  // Text on two rows, 9 + 1 + 11 = 21 characters, leaves the cursor away from the origin, so both
  // the blanks and the homing have something to undo.
  DWORD written = 0;
  ::WriteConsoleW(buffer_, L"left over\nfrom before", 21, &written, nullptr);
  Win32NativeConsole native;
  native.Clear();
  // Twelve columns cover the longer row, "from before", and one cell beyond it.
  for (SHORT y = 0; y < 2; ++y) {
    for (const CHAR_INFO& cell : Row(y, 12)) {
      EXPECT_EQ(cell.Char.UnicodeChar, L' ');
      EXPECT_EQ(cell.Attributes & 0xFF, kFound);
    }
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer_, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_EQ(info.dwCursorPosition.Y, 0);
}

}  // namespace
}  // namespace kelmar::testing
