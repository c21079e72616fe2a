/*
 * Checks what a run with /F does to the FILES.BBS listing: the name part of a news file found in
 * the directory is copied into the listing's news entry. Area builds a fake host from a listing
 * and file names, RunFake runs the program on it and returns exit code and output, and Contents
 * reads the listing back. A table covers how an entry is recognised; the plain tests cover the
 * choice among several files, the messages, a given directory and a failing close. Each test or
 * table row builds its own host, so none sees another's changes.
 */
#include <gtest/gtest.h>

#include "listing/news_update.h"
#include "support/area.h"

namespace kelmar::testing {
namespace {

// The rows below fill this by position, so a field added or moved in the middle shifts the values
// of the rows.
struct NewsCase {
  const char* name;
  std::string listing;
  std::vector<std::string> files;
  // /F alone looks for FNEWS; text joined to it replaces that base, also in lower case, so /Fsnews
  // finds SNEWS101.ZIP and leaves FNEWS512.ZIP alone.
  std::vector<std::string> args;
  // 0 when a word was rewritten, 4 when no file has the news base, 5 when the listing holds no
  // entry, 6 when the entry already has the found name part.
  int code;
  std::string after;  // empty: unchanged
};

class NewsRewrite : public ::testing::TestWithParam<NewsCase> {};

// Only the part before the point is copied: FNEWS512.ARC with FNEWS523.ZIP found becomes
// FNEWS523.ARC. A word counts only if its point stands where the found name part ends, so the
// listing keeps its length. FNEWS52.ZIP has its point one place early and is passed over, which
// gives 5 if no other word fits.
TEST_P(NewsRewrite, CopiesTheFoundNamePartIntoTheFirstNewsEntry) {
  const NewsCase& c = GetParam();
  FakeHost host = Area(c.listing, c.files);
  Outcome out = RunFake(host, c.args);
  EXPECT_EQ(out.code, c.code) << out.output;
  // With an empty after, the original listing is expected back byte for byte, so the rows ending
  // in 4, 5 or 6 also check that the file was left as it was.
  EXPECT_EQ(host.Contents("FILES.BBS"), c.after.empty() ? c.listing : c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, NewsRewrite,
    ::testing::Values(
        NewsCase{
            "Plain", "FNEWS512.ZIP News\r\n", {"FNEWS523.ZIP"}, {"/F"}, 0, "FNEWS523.ZIP News\r\n"},
        NewsCase{"KeepsTheExtension",
                 "FNEWS512.ARC News\r\n",
                 {"FNEWS523.ZIP"},
                 {"/F"},
                 0,
                 "FNEWS523.ARC News\r\n"},
        NewsCase{"EqualNameParts", "FNEWS523.ZIP News\r\n", {"FNEWS523.ARC"}, {"/F"}, 6, ""},
        NewsCase{"OtherBase",
                 "FNEWS512.ZIP SNEWS100.ZIP\r\n",
                 {"FNEWS523.ZIP", "SNEWS101.ZIP"},
                 {"/Fsnews"},
                 0,
                 "FNEWS512.ZIP SNEWS101.ZIP\r\n"},
        NewsCase{"NoPointOrLatePointSkipped",
                 "FNEWS FNEWS12345.ZIP FNEWS512.ZIP",
                 {"FNEWS523.ZIP"},
                 {"/F"},
                 0,
                 "FNEWS FNEWS12345.ZIP FNEWS523.ZIP"},
        NewsCase{"DescriptionWordFirst",
                 "about FNEWS???.??? x\r\nFNEWS512.ZIP y\r\n",
                 {"FNEWS523.ZIP"},
                 {"/F"},
                 0,
                 "about FNEWS523.??? x\r\nFNEWS512.ZIP y\r\n"},
        NewsCase{"ElevenCharacters",
                 "x FNEWS12.ZIP\r\n",
                 {"FNEWS13.ZIP"},
                 {"/F"},
                 0,
                 "x FNEWS13.ZIP\r\n"},
        NewsCase{"ElevenCharactersFirstInFile",
                 "FNEWS12.ZIP\r\n",
                 {"FNEWS13.ZIP"},
                 {"/F"},
                 0,
                 "FNEWS13.ZIP\r\n"},
        NewsCase{"LongWordKeepsItsTail",
                 "FNEWS512.ZIP" + std::string(100, '+'),
                 {"FNEWS523.ZIP"},
                 {"/F"},
                 0,
                 "FNEWS523.ZIP" + std::string(100, '+')},
        NewsCase{"PointElsewhereIsPassedOver",
                 "FNEWS52.ZIP FNEWS512.ZIP",
                 {"FNEWS523.ZIP"},
                 {"/F"},
                 0,
                 "FNEWS52.ZIP FNEWS523.ZIP"},
        NewsCase{"PointElsewhereIsNotCurrent", "FNEWS52.ZIP", {"FNEWS523.ZIP"}, {"/F"}, 5, ""},
        NewsCase{
            "FoundNameWithoutExtension", "FNEWS512.ZIP", {"FNEWS523"}, {"/F"}, 0, "FNEWS523.ZIP"},
        NewsCase{"NodelistEntriesUntouched",
                 "NODEDIFF.A24 NODELIST.A24 FNEWS512.ZIP",
                 {"FNEWS523.ZIP", "NODEDIFF.A24", "NODELIST.A24"},
                 {"/F"},
                 0,
                 "NODEDIFF.A24 NODELIST.A24 FNEWS523.ZIP"},
        NewsCase{"NoEntry", "NODEDIFF.A24 fnews512.zip\r\n", {"FNEWS523.ZIP"}, {"/F"}, 5, ""},
        NewsCase{"NoNewsFile", "FNEWS512.ZIP", {"SNEWS523.ZIP"}, {"/F"}, 4, ""},
        // A point inside the news base: the word's name part lies within the base, which
        // it shares with the found file, so it already names that file.
        NewsCase{"PointInTheNewsBase", "AB.CXY n\r\n", {"AB.CDE"}, {"/Fab.c"}, 6, ""},
        NewsCase{"PointInTheNewsBaseWithAnotherFile",
                 "AB.CXY n\r\n",
                 {"AB.CDE", "AB.ZZZ"},
                 {"/Fab.c"},
                 6,
                 ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Several news files: the one modified last is taken, and among equal times the greatest
// name, whatever order the directory lists them in.
TEST(NewsRewrite, TheNewestNewsFileIsTaken) {
  struct File {
    std::string name;
    // Only the order of these values matters here: the larger one is the later one.
    std::int64_t modified;
  };
  struct Case {
    std::vector<File> files;  // in the directory's own order
    std::string after;
  };
  // The first two rows hold the same files in both orders. The third has the newest in the middle,
  // so taking the first or the last one listed would fail.
  const Case cases[] = {
      {.files = {{"FNEWS550.ZIP", 200}, {"FNEWS551.ZIP", 100}}, .after = "FNEWS550.ZIP n\r\n"},
      {.files = {{"FNEWS551.ZIP", 100}, {"FNEWS550.ZIP", 200}}, .after = "FNEWS550.ZIP n\r\n"},
      {.files = {{"FNEWS549.ZIP", 100}, {"FNEWS551.ZIP", 300}, {"FNEWS550.ZIP", 200}},
       .after = "FNEWS551.ZIP n\r\n"},
      {.files = {{"FNEWS551.ZIP", 100}, {"FNEWS550.ZIP", 100}}, .after = "FNEWS551.ZIP n\r\n"},
      {.files = {{"FNEWS550.ZIP", 100}, {"fnews551.zip", 100}, {"FNEWS549.ZIP", 100}},
       .after = "FNEWS551.ZIP n\r\n"},
  };
  for (const Case& c : cases) {
    // The area starts without news files because each needs a time of its own; they are added
    // below in the row's order.
    FakeHost host = Area("FNEWS512.ZIP n\r\n", {});
    for (const File& f : c.files) {
      host.AddFile(f.name, "news");
      host.SetModified(f.name, f.modified);
    }
    Outcome out = RunFake(host, {"/F"});
    EXPECT_EQ(out.code, 0) << c.after;
    EXPECT_EQ(host.Contents("FILES.BBS"), c.after);
  }
}

TEST(NewsRewrite, MessagesOfEachOutcome) {
  // Comes first in each outcome here, the failures included. The underscore keeps the name clear
  // of the C++ keyword.
  const std::string using_ = Line(" Using: FILES.BBS");
  struct Case {
    std::string listing;
    std::vector<std::string> files;
    std::string tail;
  };
  // The rows end in success, an entry already current, no entry in the listing, and no news file
  // in the directory. The last two show the same pattern and differ in the place searched. The
  // file found as fnews523.zip is reported in upper case.
  const Case cases[] = {
      {"FNEWS512.ZIP",
       {"fnews523.zip"},
       Line(" FNEWS512.ZIP now FNEWS523.ZIP") + Line(" FILES.BBS was successfully updated")},
      {"FNEWS523.ZIP", {"FNEWS523.ARC"}, Line(" FILES.BBS already updated")},
      {"nothing", {"FNEWS523.ZIP"}, kB + " FNEWS*.* not found in FILES.BBS" + HelpHint()},
      {"FNEWS512.ZIP", {}, kB + " FNEWS*.* not found in current directory" + HelpHint()},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(c.listing, c.files);
    EXPECT_EQ(AfterBanner(RunFake(host, {"/F"})), using_ + c.tail) << c.listing;
  }
}

// The host is built without Area and so has no FILES.BBS. The news file is there, so the run
// cannot fail for want of that instead.
TEST(NewsRewrite, MissingListingIsReportedAfterTheUsingLine) {
  FakeHost host;
  host.AddFile("FNEWS523.ZIP", "x");
  Outcome out = RunFake(host, {"/F"});
  EXPECT_EQ(out.code, 3);
  EXPECT_EQ(AfterBanner(out), Line(" Using: FILES.BBS") + kB +
                                  " FILES.BBS not found in current directory" + HelpHint());
}

TEST(NewsRewrite, InTheDirectoryGiven) {
  FakeHost host;
  host.AddDirectory("area");
  host.AddFile("area/FILES.BBS", "FNEWS512.ZIP\r\n");
  Outcome out = RunFake(host, {"/F", "area"});
  EXPECT_EQ(out.code, 4);
  EXPECT_EQ(AfterBanner(out), Line(" Using: FILES.BBS") + kB +
                                  " FNEWS*.* not found in AREA subdirectory" + HelpHint());
  // The same host is used again with only this file added, so the step from 4 to 0 shows that the
  // news file is looked for in the given directory.
  host.AddFile("area/FNEWS523.ZIP", "x");
  EXPECT_EQ(RunFake(host, {"/F", "area"}).code, 0);
  EXPECT_EQ(host.Contents("area/FILES.BBS"), "FNEWS523.ZIP\r\n");
}

// With a working close the second listing would end in 5 and the first in 0; the failure turns
// both into 1.
TEST(NewsRewrite, FailedCloseIsADiskErrorWhetherOrNotAnEntryWasWritten) {
  for (std::string listing : {"FNEWS512.ZIP", "no entry"}) {
    FakeHost host = Area(listing, {"FNEWS523.ZIP"});
    // The hook is asked with the operation's name, and answering true makes that operation fail.
    host.fault = [](const std::string& op) { return op == "close"; };
    Outcome out = RunFake(host, {"/F"});
    EXPECT_EQ(out.code, 1) << listing;
    // A search, not a comparison, so lines printed earlier, which may differ between the two
    // listings, do not matter.
    EXPECT_NE(out.output.find(" Abnormal program termination or disk error occured\n\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kelmar::testing
