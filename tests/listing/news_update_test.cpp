/*
 * Runs the program with /F on a fake host and checks what happens to the news entry in FILES.BBS.
 * The table of listings goes through one parameterized test, which compares the exit code and
 * every byte of the listing. The plain tests after it cover what the table leaves out: the choice
 * among several news files by time and name, the exact messages, a missing listing, a directory
 * argument and a failing close. Faults and file times are set on the host before the run they are
 * meant for, since a run goes from start to end in one call.
 */
#include "listing/news_update.h"

#include <gtest/gtest.h>

#include "support/area.h"

namespace kelmar::testing {
namespace {

// The cases name their members with designated initializers, which must follow the order of
// declaration here; a member left out takes its default. A new member therefore needs a default,
// or a place in every case that must set it.
struct NewsCase {
  const char* name;
  std::string listing;
  std::vector<std::string> files;
  // With /F alone the base is FNEWS. Letters after it replace the base and may be lower case:
  // /Fsnews takes SNEWS101.ZIP and leaves FNEWS512.ZIP as it is.
  std::vector<std::string> args = {"/F"};
  // 0 follows a rewrite, 6 an entry that already has the found name part, 5 a listing without a
  // fitting entry, and 4 a directory without a news file.
  int code = 0;
  std::string after;  // empty: unchanged
};

class NewsRewrite : public ::testing::TestWithParam<NewsCase> {};

// The whole listing is compared, not just the entry, so a byte written outside the name part fails
// the case too.
TEST_P(NewsRewrite, CopiesTheFoundNamePartIntoTheFirstNewsEntry) {
  const NewsCase& c = GetParam();
  FakeHost host = Area(c.listing, c.files);
  Outcome out = RunFake(host, c.args);
  EXPECT_EQ(out.code, c.code) << out.output;
  // An empty after stands for the original listing, so a case cannot use it to expect an emptied
  // file.
  EXPECT_EQ(host.Contents("FILES.BBS"), c.after.empty() ? c.listing : c.after);
}

const NewsCase kListings[] = {
    {.name = "Plain",
     .listing = "FNEWS512.ZIP News\r\n",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS523.ZIP News\r\n"},
    {.name = "KeepsTheExtension",
     .listing = "FNEWS512.ARC News\r\n",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS523.ARC News\r\n"},
    {.name = "EqualNameParts",
     .listing = "FNEWS523.ZIP News\r\n",
     .files = {"FNEWS523.ARC"},
     .code = 6},
    {.name = "OtherBase",
     .listing = "FNEWS512.ZIP SNEWS100.ZIP\r\n",
     .files = {"FNEWS523.ZIP", "SNEWS101.ZIP"},
     .args = {"/Fsnews"},
     .after = "FNEWS512.ZIP SNEWS101.ZIP\r\n"},
    {.name = "NoPointOrLatePointSkipped",
     .listing = "FNEWS FNEWS12345.ZIP FNEWS512.ZIP",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS FNEWS12345.ZIP FNEWS523.ZIP"},
    // A header or another file's entry ahead of the real one is no news entry: its
    // places hold other kinds of characters than the found name's digits.
    {.name = "AHeaderIsNoEntry",
     .listing = "about FNEWS???.??? x\r\nFNEWS512.ZIP y\r\n",
     .files = {"FNEWS523.ZIP"},
     .after = "about FNEWS???.??? x\r\nFNEWS523.ZIP y\r\n"},
    {.name = "AnotherFilesEntryIsNoEntry",
     .listing = "FNEWS???.TXT  FidoNews\r\nFNEWSIDX.TXT  Index of all issues\r\n"
                "FNEWS412.TXT  Issue 12\r\n",
     .files = {"FNEWS419.TXT"},
     .after = "FNEWS???.TXT  FidoNews\r\nFNEWSIDX.TXT  Index of all issues\r\n"
              "FNEWS419.TXT  Issue 12\r\n"},
    {.name = "LettersWhereTheFoundNameHasLetters",
     .listing = "FNEWS4A2.ZIP x FNEWS41B.ZIP y\r\n",
     .files = {"FNEWS41C.ZIP"},
     .after = "FNEWS4A2.ZIP x FNEWS41C.ZIP y\r\n"},
    {.name = "ElevenCharacters",
     .listing = "x FNEWS12.ZIP\r\n",
     .files = {"FNEWS13.ZIP"},
     .after = "x FNEWS13.ZIP\r\n"},
    {.name = "ElevenCharactersFirstInFile",
     .listing = "FNEWS12.ZIP\r\n",
     .files = {"FNEWS13.ZIP"},
     .after = "FNEWS13.ZIP\r\n"},
    {.name = "LongWordKeepsItsTail",
     .listing = "FNEWS512.ZIP" + std::string(100, '+'),
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS523.ZIP" + std::string(100, '+')},
    {.name = "PointElsewhereIsPassedOver",
     .listing = "FNEWS52.ZIP FNEWS512.ZIP",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS52.ZIP FNEWS523.ZIP"},
    {.name = "PointElsewhereIsNotCurrent",
     .listing = "FNEWS52.ZIP",
     .files = {"FNEWS523.ZIP"},
     .code = 5},
    {.name = "FoundNameWithoutExtension",
     .listing = "FNEWS512.ZIP",
     .files = {"FNEWS523"},
     .after = "FNEWS523.ZIP"},
    {.name = "NodelistEntriesUntouched",
     .listing = "NODEDIFF.A24 NODELIST.A24 FNEWS512.ZIP",
     .files = {"FNEWS523.ZIP", "NODEDIFF.A24", "NODELIST.A24"},
     .after = "NODEDIFF.A24 NODELIST.A24 FNEWS523.ZIP"},
    {.name = "NoEntry",
     .listing = "NODEDIFF.A24 fnews512.zip\r\n",
     .files = {"FNEWS523.ZIP"},
     .code = 5},
    {.name = "NoNewsFile", .listing = "FNEWS512.ZIP", .files = {"SNEWS523.ZIP"}, .code = 4},
    // The first news entry is the one rewritten: a second, old or not, is left as it was.
    {.name = "OnlyTheFirstOfTwoEntries",
     .listing = "FNEWS512.ZIP old\r\nFNEWS511.ZIP older\r\n",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS523.ZIP old\r\nFNEWS511.ZIP older\r\n"},
    {.name = "OnlyTheFirstOfTwoEntriesOnALine",
     .listing = "FNEWS512.ZIP FNEWS512.ARC\r\n",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS523.ZIP FNEWS512.ARC\r\n"},
    {.name = "OnlyTheFirstOfTwoEntriesPastAWordPassedOver",
     .listing = "FNEWS5X2.ZIP FNEWS512.ZIP FNEWS513.ZIP",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS5X2.ZIP FNEWS523.ZIP FNEWS513.ZIP"},
    {.name = "AFirstEntryUpToDateLeavesTheSecondOld",
     .listing = "FNEWS523.ZIP new\r\nFNEWS512.ZIP old\r\n",
     .files = {"FNEWS523.ZIP"},
     .code = 6},
    {.name = "TwoElevenCharacterEntries",
     .listing = "x FNEWS12.ZIP\r\nFNEWS11.ZIP\r\n",
     .files = {"FNEWS13.ZIP"},
     .after = "x FNEWS13.ZIP\r\nFNEWS11.ZIP\r\n"},
    // Where the found name has a digit, a letter is no number: the word is another file's,
    // at each place of the number. Where it has a letter, a digit may stand.
    {.name = "ALetterWhereTheFoundNameHasADigitFirst",
     .listing = "FNEWSA12.ZIP FNEWS512.ZIP",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWSA12.ZIP FNEWS523.ZIP"},
    {.name = "ALetterWhereTheFoundNameHasADigitLast",
     .listing = "FNEWS51Z.ZIP FNEWS512.ZIP",
     .files = {"FNEWS523.ZIP"},
     .after = "FNEWS51Z.ZIP FNEWS523.ZIP"},
    {.name = "ALetterAloneWhereTheFoundNameHasADigit",
     .listing = "FNEWS51Z.ZIP",
     .files = {"FNEWS523.ZIP"},
     .code = 5},
    {.name = "ADigitWhereTheFoundNameHasALetter",
     .listing = "FNEWS412.ZIP x\r\n",
     .files = {"FNEWS41C.ZIP"},
     .after = "FNEWS41C.ZIP x\r\n"},
    {.name = "DigitsWhereTheFoundNameHasLetters",
     .listing = "FNEWS123.ZIP x\r\n",
     .files = {"FNEWSABC.ZIP"},
     .after = "FNEWSABC.ZIP x\r\n"},
    // A point inside the news base: the word's name part lies within the base,
    // which it shares with the found file, so it already names that file.
    {.name = "PointInTheNewsBase",
     .listing = "AB.CXY n\r\n",
     .files = {"AB.CDE"},
     .args = {"/Fab.c"},
     .code = 6},
    {.name = "PointInTheNewsBaseWithAnotherFile",
     .listing = "AB.CXY n\r\n",
     .files = {"AB.CDE", "AB.ZZZ"},
     .args = {"/Fab.c"},
     .code = 6},
};

// The case's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Listings, NewsRewrite, ::testing::ValuesIn(kListings),
                         [](const auto& p) { return std::string(p.param.name); });

// Several news files: the one modified last is taken, and among equal times the greatest
// name, whatever order the directory lists them in.
TEST(NewsRewrite, TheNewestNewsFileIsTaken) {
  struct File {
    std::string name;
    std::int64_t modified;  // nanoseconds
  };
  // Being 64 bits wide, it keeps the products below from overflowing an int: 1700000000 seconds
  // come to 1.7e18 nanoseconds, which still fits.
  constexpr std::int64_t kSecond = 1000000000;
  struct Case {
    std::vector<File> files;  // in the directory's own order
    std::string after;
  };
  // The last three cases need the full precision. Times cut to seconds would tie in the first of
  // them, and the greater name, FNEWS551.ZIP, would wrongly win. In the last, the times differ by
  // 1 nanosecond, which a double cannot hold at this size, where its steps are 256 apart.
  const Case cases[] = {
      {.files = {{"FNEWS550.ZIP", 200}, {"FNEWS551.ZIP", 100}}, .after = "FNEWS550.ZIP n\r\n"},
      {.files = {{"FNEWS551.ZIP", 100}, {"FNEWS550.ZIP", 200}}, .after = "FNEWS550.ZIP n\r\n"},
      {.files = {{"FNEWS549.ZIP", 100}, {"FNEWS551.ZIP", 300}, {"FNEWS550.ZIP", 200}},
       .after = "FNEWS551.ZIP n\r\n"},
      {.files = {{"FNEWS551.ZIP", 100}, {"FNEWS550.ZIP", 100}}, .after = "FNEWS551.ZIP n\r\n"},
      {.files = {{"FNEWS550.ZIP", 100}, {"fnews551.zip", 100}, {"FNEWS549.ZIP", 100}},
       .after = "FNEWS551.ZIP n\r\n"},
      // Less than a second apart, within one second and across the turn of one: the later
      // is the newer, though its name is the smaller.
      {.files = {{"FNEWS551.ZIP", kSecond * 1700000000 + 1},
                 {"FNEWS550.ZIP", kSecond * 1700000000 + 999999999}},
       .after = "FNEWS550.ZIP n\r\n"},
      {.files = {{"FNEWS550.ZIP", kSecond * 1700000000},
                 {"FNEWS551.ZIP", kSecond * 1700000000 - 1}},
       .after = "FNEWS550.ZIP n\r\n"},
      {.files = {{"FNEWS551.ZIP", kSecond * 1700000000 + 400000000},
                 {"FNEWS550.ZIP", kSecond * 1700000000 + 400000001}},
       .after = "FNEWS550.ZIP n\r\n"},
  };
  for (const Case& c : cases) {
    // The area starts without news files, so that the loop can give each one its own time.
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

// Compares all the output after the banner, so an extra or missing line fails as well. A found
// fnews523.zip is reported in upper case, the way it is written into the listing.
TEST(NewsRewrite, MessagesOfEachOutcome) {
  struct Case {
    std::string listing;
    std::vector<std::string> files;
    // What follows the Using line, which comes first in all four outcomes.
    std::string tail;
  };
  const Case cases[] = {
      {.listing = "FNEWS512.ZIP",
       .files = {"fnews523.zip"},
       .tail = Changed("FNEWS512.ZIP", "FNEWS523.ZIP") + Updated()},
      {.listing = "FNEWS523.ZIP", .files = {"FNEWS523.ARC"}, .tail = AlreadyUpdated()},
      {.listing = "nothing",
       .files = {"FNEWS523.ZIP"},
       .tail = NotFoundIn("FNEWS*.*", "FILES.BBS")},
      {.listing = "FNEWS512.ZIP", .tail = NotFoundHere("FNEWS*.*")},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(c.listing, c.files);
    EXPECT_EQ(AfterBanner(RunFake(host, {"/F"})), Using() + c.tail) << c.listing;
  }
}

// The news file is there, so code 3 can only come from the listing.
TEST(NewsRewrite, MissingListingIsReportedAfterTheUsingLine) {
  FakeHost host;
  host.AddFile("FNEWS523.ZIP", "x");
  Outcome out = RunFake(host, {"/F"});
  EXPECT_EQ(out.code, 3);
  EXPECT_EQ(AfterBanner(out), Using() + NotFoundHere("FILES.BBS"));
}

// Both runs share one host. The first finds the listing but no news file, and its message names
// the directory; it must leave the listing alone for the second, which succeeds once the news file
// has been added.
TEST(NewsRewrite, InTheDirectoryGiven) {
  FakeHost host;
  host.AddDirectory("area");
  host.AddFile("area/FILES.BBS", "FNEWS512.ZIP\r\n");
  Outcome out = RunFake(host, {"/F", "area"});
  EXPECT_EQ(out.code, 4);
  EXPECT_EQ(AfterBanner(out), Using() + NotFoundInSubdirectory("FNEWS*.*", "area"));
  host.AddFile("area/FNEWS523.ZIP", "x");
  EXPECT_EQ(RunFake(host, {"/F", "area"}).code, 0);
  EXPECT_EQ(host.Contents("area/FILES.BBS"), "FNEWS523.ZIP\r\n");
}

// Without the fault the first listing would end in code 0 and the second in 5. The failed close
// overrides both, so a disk error is not hidden behind a missing entry.
TEST(NewsRewrite, FailedCloseIsADiskErrorWhetherOrNotAnEntryWasWritten) {
  for (std::string listing : {"FNEWS512.ZIP", "no entry"}) {
    FakeHost host = Area(listing, {"FNEWS523.ZIP"});
    host.fault = [](HostCall op) { return op == HostCall::kClose; };
    Outcome out = RunFake(host, {"/F"});
    EXPECT_EQ(out.code, 1) << listing;
    // Only the presence of the message is checked, because the two listings need not give the same
    // lines before it.
    EXPECT_NE(out.output.find(DiskError()), std::string::npos);
  }
}

}  // namespace
}  // namespace kelmar::testing
