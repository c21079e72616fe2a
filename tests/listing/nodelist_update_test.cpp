#include "listing/nodelist_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/area.h"
#include "text/window_reader.h"

namespace kelmar::testing {
namespace {

struct RewriteCase {
  const char* name;
  std::string listing;
  std::vector<std::string> args;
  int code;
  std::string after;  // the listing afterwards; empty: unchanged
};

class NodelistRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(NodelistRewrite, ChangesOnlyTheDigitsOfTheEntries) {
  const RewriteCase& c = GetParam();
  FakeHost host =
      Area(c.listing, {"NODEDIFF.A31", "NODELIST.A31", "ND.A31", "NODEDIFF.131", "NODELIST.131"});
  Outcome out = RunFake(host, c.args);
  EXPECT_EQ(out.code, c.code) << out.output;
  EXPECT_EQ(host.Contents("FILES.BBS"), c.after.empty() ? c.listing : c.after);
}

const std::string kEntries = "NODEDIFF.A24 Weekly nodediff\r\nNODELIST.A24 Weekly nodelist\r\n";

INSTANTIATE_TEST_SUITE_P(
    Listings, NodelistRewrite,
    ::testing::Values(
        RewriteCase{.name = "FirstWords",
                    .listing = kEntries,
                    .code = 0,
                    .after = "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n"},
        RewriteCase{.name = "BareLineEnds",
                    .listing = "NODEDIFF.A24\r\nNODELIST.A24\r\n",
                    .code = 0,
                    .after = "NODEDIFF.A31\r\nNODELIST.A31\r\n"},
        RewriteCase{.name = "MixedLineEndsAndHighBytes",
                    .listing = "\x81\xfe caf\xe9\nNODEDIFF.A24\t\xb0\xb1\r\n\r\nNODELIST.A24\n",
                    .code = 0,
                    .after = "\x81\xfe caf\xe9\nNODEDIFF.A31\t\xb0\xb1\r\n\r\nNODELIST.A31\n"},
        RewriteCase{.name = "LastWordWithoutLineEnd",
                    .listing = "NODEDIFF.A24 x NODELIST.A24",
                    .code = 0,
                    .after = "NODEDIFF.A31 x NODELIST.A31"},
        RewriteCase{.name = "EntryBeforeEndOfText",
                    .listing = "NODEDIFF.A24 NODELIST.A24\x1aNODEDIFF.A24 tail",
                    .code = 0,
                    .after = "NODEDIFF.A31 NODELIST.A31\x1aNODEDIFF.A24 tail"},
        RewriteCase{.name = "EntryOnlyAfterEndOfText",
                    .listing = "NODEDIFF.A24\x1a NODELIST.A24",
                    .code = 5},
        RewriteCase{
            .name = "DescriptionWordComesFirst",
            .listing = "WEEKLY.ZIP has NODEDIFF.A12\r\nNODEDIFF.A24 d\r\nNODELIST.A24 l\r\n",
            .code = 0,
            .after = "WEEKLY.ZIP has NODEDIFF.A31\r\nNODEDIFF.A24 d\r\nNODELIST.A31 l\r\n"},
        RewriteCase{.name = "OnlyTheFirstOfTwo",
                    .listing = "NODEDIFF.A24 NODEDIFF.A17 NODELIST.A24",
                    .code = 0,
                    .after = "NODEDIFF.A31 NODEDIFF.A17 NODELIST.A31"},
        // A listing half updated (a run cut short between its writes, a hand edit) is
        // completed: only the entry that does not carry this week's suffix is rewritten.
        RewriteCase{.name = "FirstIsCurrentTheListIsCompleted",
                    .listing = "NODEDIFF.A31 NODEDIFF.A17 NODELIST.A24",
                    .code = 0,
                    .after = "NODEDIFF.A31 NODEDIFF.A17 NODELIST.A31"},
        RewriteCase{.name = "ListCurrentDiffOld",
                    .listing = "NODEDIFF.A24 NODELIST.A31",
                    .code = 0,
                    .after = "NODEDIFF.A31 NODELIST.A31"},
        RewriteCase{.name = "DiffOldListCurrentFirst",
                    .listing = "NODELIST.A31 NODEDIFF.A24",
                    .code = 0,
                    .after = "NODELIST.A31 NODEDIFF.A31"},
        RewriteCase{.name = "BothCurrent", .listing = "NODELIST.A31 NODEDIFF.A31", .code = 6},
        RewriteCase{.name = "CurrentAfterTheScanStopped",
                    .listing = "NODEDIFF.A24 NODELIST.A24 NODEDIFF.A31",
                    .code = 0,
                    .after = "NODEDIFF.A31 NODELIST.A31 NODEDIFF.A31"},
        // A later word of a kind already met is no entry, current or not: a mention of
        // this week's name decides nothing.
        RewriteCase{.name = "CurrentDiffBeforeListIsMet",
                    .listing = "NODEDIFF.A24 NODEDIFF.A31 NODELIST.A24",
                    .code = 0,
                    .after = "NODEDIFF.A31 NODEDIFF.A31 NODELIST.A31"},
        RewriteCase{.name = "AMentionOfThisWeeksName",
                    .listing = "NODEDIFF.A24 d\r\n(this week: NODEDIFF.A31 expected Friday)\r\n"
                               "NODELIST.A24 l\r\n",
                    .code = 0,
                    .after = "NODEDIFF.A31 d\r\n(this week: NODEDIFF.A31 expected Friday)\r\n"
                             "NODELIST.A31 l\r\n"},
        RewriteCase{.name = "AMentionAfterBothEntries",
                    .listing = "NODEDIFF.A24 d\r\nNODELIST.A24 l NODEDIFF.A31\r\n",
                    .code = 0,
                    .after = "NODEDIFF.A31 d\r\nNODELIST.A31 l NODEDIFF.A31\r\n"},
        RewriteCase{
            .name = "LowerCaseIsNoEntry", .listing = "nodediff.a24 NODELIST.A24", .code = 5},
        RewriteCase{
            .name = "OtherArchiveLetter", .listing = "NODEDIFF.Z24 NODELIST.A24", .code = 5},
        RewriteCase{.name = "ListMissing", .listing = "NODEDIFF.A24 only", .code = 5},
        RewriteCase{.name = "Empty", .listing = "", .code = 5},
        RewriteCase{
            .name = "LongWordsPassBy",
            .listing = std::string(80, '-') + "\r\n" + std::string(5000, 'N') + " " + kEntries,
            .code = 0,
            .after = std::string(80, '-') + "\r\n" + std::string(5000, 'N') +
                     " NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n"},
        RewriteCase{.name = "NinesInTheOldDigits",
                    .listing = "NODEDIFF.A19 d\r\nNODELIST.A39 l\r\n",
                    .code = 0,
                    .after = "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n"},
        RewriteCase{.name = "NinesInTheOldDigitsUnarchived",
                    .listing = "NODEDIFF.099 d\r\nNODELIST.199 l\r\n",
                    .args = {"/N"},
                    .code = 0,
                    .after = "NODEDIFF.131 d\r\nNODELIST.131 l\r\n"},
        // '/' and ':' lie either side of the digits in ASCII.
        RewriteCase{.name = "NeighboursOfTheDigitsAreNoDigits",
                    .listing = "NODEDIFF.A/9 NODELIST.A1: NODEDIFF.A90 NODELIST.A09",
                    .code = 0,
                    .after = "NODEDIFF.A/9 NODELIST.A1: NODEDIFF.A31 NODELIST.A31"},
        RewriteCase{.name = "LongerWordKeepsItsTail",
                    .listing = "NODEDIFF.A24,old NODELIST.A249",
                    .code = 0,
                    .after = "NODEDIFF.A31,old NODELIST.A319"},
        RewriteCase{.name = "ShorterWordsAreNoEntries",
                    .listing = "x NODEDIFF.A2 NODELIST.A\r\n",
                    .code = 5},
        RewriteCase{.name = "ShorterWordsArePassedOver",
                    .listing = "last week's NODELIST. x NODEDIFF.1 NODEDIFF.124 NODELIST.124\r\n",
                    .args = {"/N"},
                    .code = 0,
                    .after = "last week's NODELIST. x NODEDIFF.1 NODEDIFF.131 NODELIST.131\r\n"},
        RewriteCase{.name = "SingleStemLeavesNodelistAlone",
                    .listing = "ND.A24 x\r\nNODELIST.A31 y\r\n",
                    .args = {"nd"},
                    .code = 0,
                    .after = "ND.A31 x\r\nNODELIST.A31 y\r\n"},
        RewriteCase{.name = "Unarchived",
                    .listing = "NODEDIFF.A24 NODEDIFF.124 NODELIST.A24 NODELIST.124",
                    .args = {"/N"},
                    .code = 0,
                    .after = "NODEDIFF.A24 NODEDIFF.131 NODELIST.A24 NODELIST.131"},
        RewriteCase{.name = "ArchivedNamesAreNoUnarchivedEntries",
                    .listing = "NODEDIFF.124 NODELIST.A12",
                    .args = {"/N"},
                    .code = 5},
        RewriteCase{
            .name = "PatternsAndRealNamesArePassedOver",
            .listing =
                " Weekly: NODEDIFF.A?? + NODELIST.A??\r\nNODEDIFF.ARC NODELIST.Z NODEDIFF.A2x "
                "NODELIST.A-1 NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n",
            .code = 0,
            .after = " Weekly: NODEDIFF.A?? + NODELIST.A??\r\nNODEDIFF.ARC NODELIST.Z NODEDIFF.A2x "
                     "NODELIST.A-1 NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n"},
        RewriteCase{
            .name = "OnlyPatternsIsNoEntry", .listing = "NODEDIFF.A?? NODELIST.A??\r\n", .code = 5},
        // NODELIST.A31x is a current entry (a longer word), NODEDIFF.A3? none.
        RewriteCase{.name = "APatternThatLooksCurrentIsNoEntry",
                    .listing = "NODEDIFF.A3? NODELIST.A31x NODEDIFF.A24 NODELIST.A24",
                    .code = 0,
                    .after = "NODEDIFF.A3? NODELIST.A31x NODEDIFF.A31 NODELIST.A24"},
        RewriteCase{.name = "UnarchivedCurrent",
                    .listing = "NODEDIFF.131 NODELIST.131",
                    .args = {"/N"},
                    .code = 6},
        RewriteCase{.name = "UnarchivedHalfUpdated",
                    .listing = "NODEDIFF.131 NODELIST.124",
                    .args = {"/N"},
                    .code = 0,
                    .after = "NODEDIFF.131 NODELIST.131"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(NodelistRewrite, ReportsEachChangeAndSuccess) {
  FakeHost host = Area(kEntries);
  Outcome out = RunFake(host);
  EXPECT_EQ(AfterBanner(out), kReportLines + Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                                  Changed("NODELIST.A24", "NODELIST.A31") + Updated());
}

// Two equal stems make one word both entries: the second rewrite finds it as the first
// one left it, and its report line shows it so.
TEST(NodelistRewrite, TwoEqualStemsReportTheWordAsTheSecondRewriteFindsIt) {
  FakeHost host = Area("ND.A24 x\r\n", {"ND.A31"});
  Outcome out = RunFake(host, {"nd", "nd"});
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(AfterBanner(out),
            kReportLines + Changed("ND.A24", "ND.A31") + Changed("ND.A31", "ND.A31") + Updated());
  EXPECT_EQ(host.Contents("FILES.BBS"), "ND.A31 x\r\n");
}

TEST(NodelistRewrite, MessagesOfTheRunsThatChangeNothing) {
  struct Case {
    std::string listing;
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {.listing = "NODEDIFF.A31 NODELIST.A31", .tail = AlreadyUpdated()},
      // Half updated: the report names the one entry rewritten.
      {.listing = "NODEDIFF.A31 NODELIST.A24",
       .tail = Changed("NODELIST.A24", "NODELIST.A31") + Updated()},
      {.listing = "NODEDIFF.A24", .tail = NotFoundIn("NODEDIFF.A?? or NODELIST.A??", "FILES.BBS")},
      {.listing = "NODELIST.A24", .tail = NotFoundIn("NODEDIFF.A?? or NODELIST.A??", "FILES.BBS")},
      {.listing = "", .args = {"/N"}, .tail = NotFoundIn("NODEDIFF.* or NODELIST.*", "FILES.BBS")},
      {.listing = "NODELIST.A24", .args = {"nd"}, .tail = NotFoundIn("ND.A??", "FILES.BBS")},
      {.listing = "NODELIST.A24", .args = {"/n", "nd"}, .tail = NotFoundIn("ND.*", "FILES.BBS")},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(c.listing, {"NODEDIFF.A31", "NODELIST.A31", "ND.A31", "ND.131",
                                     "NODEDIFF.131", "NODELIST.131"});
    EXPECT_EQ(AfterBanner(RunFake(host, c.args)), kReportLines + c.tail) << c.listing;
  }
}

TEST(NodelistRewrite, ReadsTheListingOnceAndWritesOnlyTheEntries) {
  std::string filler;
  while (filler.size() < 3 * WindowReader::kWindowSize)
    filler += "FILE0001.ZIP  A description of it\r\n";
  FakeHost host = Area(filler + kEntries);
  Outcome out = RunFake(host);
  ASSERT_EQ(out.code, 0);
  std::size_t readsBefore = 0, readsAfter = 0, writes = 0;
  for (const std::string& op : host.operations) {
    if (op == "read") ++(writes > 0 ? readsAfter : readsBefore);
    if (op == "write") ++writes;
  }
  // The reads of the scan, and one of each entry's line, its bytes in it, just before its
  // write, to be sure they are still the ones the scan read; after the writes, each line
  // read back once. Nothing more: the lines come from the scan's window.
  EXPECT_LE(readsBefore, filler.size() / WindowReader::SmallReadFor(filler.size()) + 3 + 2);
  EXPECT_EQ(readsAfter, 2u);
  EXPECT_EQ(writes, 2u);  // one for each entry, whatever lies between them
}

// The search passes over text full of near misses of every kind of prefix the command line
// can produce, across several windows, and stops only at the real entries at the end. (A
// stem with a point never gets this far: no 8.3 name matches its search pattern.)
TEST(NodelistRewrite, NearMissesOfEveryKindOfPrefixArePassedOver) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> entries;  // as the listing holds them; the digits follow
    std::string oldDigits = "24", newDigits = "31";
  };
  const Case cases[] = {
      {.entries = {"NODEDIFF.A", "NODELIST.A"}},
      {.args = {"/N"},
       .entries = {"NODEDIFF.", "NODELIST."},
       .oldDigits = "124",
       .newDigits = "131"},
      {.args = {"x"}, .entries = {"X.A"}},
      {.args = {"/N", "x"}, .entries = {"X."}, .oldDigits = "124", .newDigits = "131"},
      {.args = {"abcdefgh", "abcdefgi"}, .entries = {"ABCDEFGH.A", "ABCDEFGI.A"}},
      {.args = {"nd", "xl"}, .entries = {"ND.A", "XL.A"}},
      {.args = {"/N", "nd", "xl"},
       .entries = {"ND.", "XL."},
       .oldDigits = "124",
       .newDigits = "131"},
      {.args = {"nodediff", "xl"}, .entries = {"NODEDIFF.A", "XL.A"}},
  };
  for (const Case& c : cases) {
    // Upper-case text that holds the prefixes inside words, cut short, with one byte
    // changed at each place, and with digits missing.
    std::string misses;
    for (const std::string& e : c.entries) {
      misses += "X" + e + c.oldDigits + " " + e.substr(0, e.size() - 1) + " " + e + "\r\n";
      for (std::size_t at = 0; at < e.size(); ++at) {
        std::string changed = e;
        changed[at] = changed[at] == 'Q' ? 'R' : 'Q';
        misses += changed + c.oldDigits + " NODELIST NODE NINE " + e + " ";
      }
    }
    std::string listing;
    while (listing.size() < 2 * WindowReader::kWindowSize + 1000) {
      listing += "FILE0001.ZIP  NODELIST AND NODEDIFF FOR THE NET " + misses + "\r\n";
    }
    std::string before = listing, after = listing;
    for (const std::string& e : c.entries) {
      before += e + c.oldDigits + " weekly\r\n";
      after += e + c.newDigits + " weekly\r\n";
    }
    std::vector<std::string> files;
    for (const std::string& e : c.entries) files.push_back(e + c.newDigits);
    FakeHost host = Area(before, files);
    Outcome out = RunFake(host, c.args);
    EXPECT_EQ(out.code, 0) << c.entries[0] << AfterBanner(out).substr(0, 300);
    EXPECT_TRUE(host.Contents("FILES.BBS") == after) << c.entries[0];
  }
}

// A rewrite's line is shown only when its bytes are known to be in the file: a failed
// write or sync shows none; a write that fails after the first leaves the first's line,
// which the sync made durable; a close that fails after the read-back found them shows both.
TEST(NodelistRewrite, FailedWriteSyncOrCloseIsADiskError) {
  const std::string both =
      Changed("NODEDIFF.A24", "NODEDIFF.A31") + Changed("NODELIST.A24", "NODELIST.A31");
  struct Case {
    HostCall failing;
    std::string lines;
    std::string after;
    int fromCall = 1;  // the first call of that kind that fails
  };
  const Case cases[] = {
      {HostCall::kWrite, "", kEntries},
      {HostCall::kWrite, Changed("NODEDIFF.A24", "NODEDIFF.A31"),
       "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A24 Weekly nodelist\r\n", 2},
      {HostCall::kSync, "", "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n"},
      {HostCall::kClose, both, "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n"},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(kEntries);
    int calls = 0;
    host.fault = [&](HostCall op) { return op == c.failing && ++calls >= c.fromCall; };
    Outcome out = RunFake(host);
    EXPECT_EQ(out.code, 1) << NameOf(c.failing);
    EXPECT_EQ(AfterBanner(out), kReportLines + c.lines + DiskError()) << NameOf(c.failing);
    EXPECT_EQ(host.Contents("FILES.BBS"), c.after) << NameOf(c.failing);
  }
}

// Whether the entries are neighbours or windows apart, each gets a write of its own, and
// the signals are held from before the first write until the file is closed. Under them,
// before the writes, the entries' lines are read again and the name asked whether it still
// leads to the open file; after the sync, the name is opened again and the entries' lines
// read back from it.
TEST(NodelistRewrite, SignalsAreHeldFromTheFirstWriteToTheClose) {
  std::string filler;
  while (filler.size() < 2 * WindowReader::kWindowSize) filler += "FILE0001.ZIP  Described\r\n";
  for (const std::string& between : {std::string(), filler}) {
    FakeHost host = Area("NODEDIFF.A24 d\r\n" + between + "NODELIST.A24 l\r\n");
    ASSERT_EQ(RunFake(host).code, 0);
    auto hold = std::find(host.operations.begin(), host.operations.end(), "hold");
    auto release = std::find(hold, host.operations.end(), "release");
    ASSERT_NE(release, host.operations.end());
    EXPECT_EQ(std::vector<std::string>(hold, release + 1),
              (std::vector<std::string>{"hold", "read", "read", "look up", "path", "write", "write",
                                        "sync", "open", "status", "status", "read", "read", "close",
                                        "close", "release"}))
        << between.size();
    EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A31 d\r\n" + between + "NODELIST.A31 l\r\n");
  }
}

// Another program changes the listing after the scan and before the writes: an edit of a
// line without an entry survives; an edit of an entry's line, even beside the entry, or a
// listing cut short gets no write at all, and the run says the listing changed.
TEST(NodelistRewrite, ChangesByAnotherProgramDuringTheRun) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    int code;
    std::string after;
    std::string listing = kEntries;
  };
  const std::string other = "FILE0001.ZIP Another file\r\n";
  const Case cases[] = {
      {.name = "EditOfAnotherLine",
       .change = [](std::string& bytes) { bytes.replace(bytes.size() - 6, 4, "FILE"); },
       .code = 0,
       .after = "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n"
                "FILE0001.ZIP Another FILE\r\n",
       .listing = kEntries + other},
      {.name = "EditBesideAnEntry",
       .change = [](std::string& bytes) { bytes.replace(13, 6, "Edited"); },
       .code = 1,
       .after = "NODEDIFF.A24 Edited nodediff\r\nNODELIST.A24 Weekly nodelist\r\n"},
      {.name = "CutAfterTheEntries",
       .change = [](std::string& bytes) { bytes.resize(kEntries.size()); },
       .code = 1,
       .after = kEntries,
       .listing = kEntries + other},
      {.name = "CutBeforeTheSecond",
       .change = [](std::string& bytes) { bytes.resize(40); },
       .code = 1,
       .after = kEntries.substr(0, 40)},
      {.name = "Emptied",
       .change = [](std::string& bytes) { bytes.clear(); },
       .code = 1,
       .after = ""},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(c.listing);
    host.fault = [&](HostCall op) {
      if (op == HostCall::kLock) c.change(host.Edit("FILES.BBS"));
      return false;
    };
    Outcome out = RunFake(host);
    EXPECT_EQ(out.code, c.code) << c.name;
    EXPECT_EQ(host.Contents("FILES.BBS"), c.after) << c.name;
    // Nothing was written when the listing no longer reaches an entry, so no line says so.
    std::string last = c.code == 0 ? Changed("NODEDIFF.A24", "NODEDIFF.A31") +
                                         Changed("NODELIST.A24", "NODELIST.A31") + Updated()
                                   : ChangedMeanwhile();
    EXPECT_EQ(AfterBanner(out), kReportLines + last) << c.name;
  }
}

TEST(NodelistRewrite, FailedReadIsADiskErrorNotAMissingEntry) {
  FakeHost host = Area(kEntries);
  host.fault = [](HostCall op) { return op == HostCall::kRead; };
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(AfterBanner(out), kReportLines + DiskError());
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
}

}  // namespace
}  // namespace kelmar::testing
