// The listing never names a file that is not in the area: this week's exact names, real
// digits, the newest news file, and bells only where someone hears them. Tuesday 14 May
// 2024: this week's files carry day 131, last week's day 124.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/temp_area.h"
#include "support/expected.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built program in small areas and checks its exit code, the text it prints and the
// listing it leaves. A test goes over a table of rows; a row gets a fresh temporary folder with a
// FILES.BBS, and RunBinary works there with the arguments and environment of an Invocation. Rows
// share no folder, so their order is free. The constant here begins the report of a successful
// update: 14 May is day 135 of the leap year 2024 (31 + 29 + 31 + 30 + 14), while the weekly files
// carry 131, the Friday before.
const std::string kReport = Using() + JulianDate(135);

// One row of the table below. A field that a row leaves out is empty; with no args the program
// looks for NODEDIFF and NODELIST, as the expected messages show.
struct WeeklyCase {
  const char* name;
  std::string listing;
  std::vector<std::string> files;
  std::vector<std::string> args;
  int code;
  std::string after;    // empty: unchanged
  std::string message;  // after the banner
};

TEST(Weekly, OnlyThisWeeksFilesLetTheListingChange) {
  const WeeklyCase cases[] = {
      {.name = "LastWeeksOnly",
       .listing = kEntries,
       .files = {"NODEDIFF.A24", "NODELIST.A24"},
       .code = 4,
       .message = NotFoundHere("NODEDIFF.A31 or NODELIST.A31")},
      {.name = "OneOfTwoMissing",
       .listing = kEntries,
       .files = {"NODEDIFF.A31", "NODELIST.A24"},
       .code = 4,
       .message = NotFoundHere("NODEDIFF.A31 or NODELIST.A31")},
      {.name = "SingleStemLastWeeks",
       .listing = "ND.A24 d\r\n",
       .files = {"ND.A24"},
       .args = {"nd"},
       .code = 4,
       .message = NotFoundHere("ND.A31")},
      {.name = "UnarchivedLastWeeks",
       .listing = "NODEDIFF.124 d\r\nNODELIST.124 l\r\n",
       .files = {"NODEDIFF.124", "NODELIST.124", "NODEDIFF.A31", "NODELIST.A31"},
       .args = {"/N"},
       .code = 4,
       .message = NotFoundHere("NODEDIFF.131 or NODELIST.131")},
      {.name = "OffsetTwoLastWeeks",  // /O2: Sunday 12 May, day 133
       .listing = kEntries,
       .files = {"NODEDIFF.A31", "NODELIST.A31"},
       .args = {"/O2"},
       .code = 4,
       .message = NotFoundHere("NODEDIFF.A33 or NODELIST.A33")},
      {.name = "ThisWeeks",
       .listing = " Weekly: NODEDIFF.A?? + NODELIST.A??\r\nNODEDIFF.ARC x\r\n" + kEntries,
       .files = {"nodediff.a31", "NODELIST.A31"},
       .code = 0,
       .after = " Weekly: NODEDIFF.A?? + NODELIST.A??\r\nNODEDIFF.ARC x\r\n"
                "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n",
       .message = kReport + Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                  Changed("NODELIST.A24", "NODELIST.A31") + Updated()},
      {.name = "NinesInTheOldDigits",
       .listing = "NODEDIFF.A19 d\r\nNODELIST.A39 l\r\n",
       .files = {"NODEDIFF.A31", "NODELIST.A31"},
       .code = 0,
       .after = kUpdated,
       .message = kReport + Changed("NODEDIFF.A19", "NODEDIFF.A31") +
                  Changed("NODELIST.A39", "NODELIST.A31") + Updated()},
      {.name = "ArchivedEntryUnderN",
       .listing = "NODEDIFF.A45 a\r\nNODEDIFF.124 d\r\nNODELIST.124 l\r\n",
       .files = {"NODEDIFF.131", "NODELIST.131"},
       .args = {"/N"},
       .code = 0,
       .after = "NODEDIFF.A45 a\r\nNODEDIFF.131 d\r\nNODELIST.131 l\r\n",
       .message = kReport + Changed("NODEDIFF.124", "NODEDIFF.131") +
                  Changed("NODELIST.124", "NODELIST.131") + Updated()},
      {.name = "TwoEqualStems",
       .listing = "ND.A24 d\r\n",
       .files = {"ND.A31"},
       .args = {"nd", "nd"},
       .code = 0,
       .after = "ND.A31 d\r\n",
       .message = kReport + Changed("ND.A24", "ND.A31") + Changed("ND.A31", "ND.A31") + Updated()},
      // A mention of this week's name between the entries decides nothing.
      {.name = "AMentionOfThisWeeksName",
       .listing =
           "NODEDIFF.A24 d\r\n(this week: NODEDIFF.A31 expected Friday)\r\nNODELIST.A24 l\r\n",
       .files = {"NODEDIFF.A31", "NODELIST.A31"},
       .code = 0,
       .after = "NODEDIFF.A31 d\r\n(this week: NODEDIFF.A31 expected Friday)\r\nNODELIST.A31 l\r\n",
       .message = kReport + Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                  Changed("NODELIST.A24", "NODELIST.A31") + Updated()},
      // Half updated by hand: the one old entry is rewritten, and said to be.
      {.name = "HalfUpdated",
       .listing = "NODEDIFF.A31 d\r\nNODELIST.A24 l\r\n",
       .files = {"NODEDIFF.A31", "NODELIST.A31"},
       .code = 0,
       .after = kUpdated,
       .message = kReport + Changed("NODELIST.A24", "NODELIST.A31") + Updated()},
  };
  for (const WeeklyCase& c : cases) {
    TempArea dir(c.listing, c.files);
    Result result = dir.Run(c.args);
    EXPECT_EQ(result.code, c.code) << c.name << "\n" << result.output;
    EXPECT_EQ(result.output, Banner() + c.message) << c.name;
    EXPECT_EQ(dir.Read("FILES.BBS"), c.after.empty() ? c.listing : c.after) << c.name;
  }
}

TEST(Weekly, TheNewestNewsFileIsTaken) {
  struct NewsFile {
    std::string name;
    int age;  // hours before now
  };
  struct Case {
    std::vector<NewsFile> files;
    std::string entry;
  };
  const Case cases[] = {
      {.files = {{"FNEWS550.ZIP", 1}, {"FNEWS551.ZIP", 30}}, .entry = "FNEWS550.ZIP"},
      {.files = {{"FNEWS551.ZIP", 1}, {"FNEWS550.ZIP", 30}}, .entry = "FNEWS551.ZIP"},
      {.files = {{"FNEWS549.ZIP", 50}, {"FNEWS551.ZIP", 2}, {"fnews550.zip", 20}},
       .entry = "FNEWS551.ZIP"},
      {.files = {{"FNEWS551.ZIP", 5}, {"FNEWS550.ZIP", 5}}, .entry = "FNEWS551.ZIP"},
  };
  for (const Case& c : cases) {
    TempArea dir("FNEWS512.ZIP  FidoNews\r\n", {});
    auto now = fs::file_time_type::clock::now();
    for (const NewsFile& f : c.files) {
      dir.Write(f.name, "news");
      fs::last_write_time(dir / f.name, now - std::chrono::hours(f.age));
    }
    Invocation invocation;
    invocation.env = {{"NO_FAKE_STAT", "1"}};  // the files' own times, not the frozen clock
    Result result = dir.Run({"/F"}, invocation);
    EXPECT_EQ(result.code, 0) << c.entry << result.output;
    EXPECT_EQ(dir.Read("FILES.BBS"), c.entry + "  FidoNews\r\n");
  }
}

// News files less than a second apart, as two copies in one batch are: the host's times
// keep the fraction of the second, so the later is taken though its name is the smaller.
TEST(Weekly, TheNewerOfTwoNewsFilesLessThanASecondApartIsTaken) {
  struct Case {
    std::chrono::milliseconds older, newer;  // after a whole second an hour ago
  };
  const Case cases[] = {{std::chrono::milliseconds(100), std::chrono::milliseconds(900)},
                        {std::chrono::milliseconds(900), std::chrono::milliseconds(1300)}};
  for (const Case& c : cases) {
    for (bool smallerFirst : {false, true}) {
      TempArea dir("FNEWS512.ZIP  FidoNews\r\n", {});
      auto second = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() -
                                                             std::chrono::hours(1));
      // The newer has the smaller name, made first or last.
      for (int i = 0; i < 2; ++i) {
        bool newer = (i == 0) == smallerFirst;
        std::string name = newer ? "FNEWS550.ZIP" : "FNEWS551.ZIP";
        dir.Write(name, "news");
        fs::last_write_time(dir / name, second + (newer ? c.newer : c.older));
      }
      Invocation invocation;
      invocation.env = {{"NO_FAKE_STAT", "1"}};  // the files' own times, not the frozen clock
      Result result = dir.Run({"/F"}, invocation);
      EXPECT_EQ(result.code, 0) << c.older.count() << " " << result.output;
      EXPECT_EQ(dir.Read("FILES.BBS"), "FNEWS550.ZIP  FidoNews\r\n") << c.older.count();
    }
  }
}

// The bell sounds on a terminal; a log, a pipe or cron gets the line ends alone, whatever
// forces colours.
TEST(Weekly, BellsOnlyOnATerminal) {
  KELMAR_NOT_UNDER_WINE("Wine's console host does not pass a bell on to the terminal");
  struct Case {
    bool terminal;
    std::map<std::string, std::string> env;
    bool bells;
  };
  const Case cases[] = {
      {.terminal = true, .env = {{"TERM", "xterm"}}, .bells = true},
      {.terminal = true, .env = {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, .bells = true},
      {.terminal = false, .env = {}, .bells = false},
      {.terminal = false, .env = {{"CLICOLOR_FORCE", "1"}}, .bells = false},
  };
  for (const Case& c : cases) {
    TempArea dir(kEntries, {});
    Invocation invocation;
    invocation.terminal = c.terminal;
    invocation.env = c.env;
    Result result = dir.Run({}, invocation);
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.output.find('\a') != std::string::npos, c.bells)
        << "terminal " << c.terminal << " env " << c.env.size();
    EXPECT_NE(result.output.find("Type"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelmar::testing
