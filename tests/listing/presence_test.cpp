/*
 * Runs the program against a fake host and checks what it does when the listing or the week's
 * files are missing, misnamed, unreadable or present. The table rows and the plain tests follow
 * the same path: build a host, run once with some arguments, then compare the exit code, the text
 * after the banner and the bytes of FILES.BBS. Between them they pin an order: the listing is
 * looked for first (3 if it can't be had), then the week's files (4 if either is absent), and only
 * then may an entry change.
 */
#include "listing/presence.h"

#include <gtest/gtest.h>

#include "support/area.h"

namespace kelmar::testing {
namespace {

// Last week's entries: day 124 is written as a letter and its last two digits, A24. A successful
// run turns them into A31, so equality with this text shows that nothing was written.
const std::string kEntries = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n";

struct PresenceCase {
  const char* name;
  std::vector<std::string> files;  // beside FILES.BBS in the current directory
  std::vector<std::string> args;
  // Left out of a row, it is 0, and the run must then succeed.
  int code;
  std::string message;  // after the banner; empty when the check passes
};

// The table's tests are registered as Files/Presence, so the plain TESTs below can use the name
// Presence without sharing this fixture.
class Presence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(Presence, RefusesToTouchTheListingWithoutTheWeeksFiles) {
  const PresenceCase& c = GetParam();
  FakeHost host = Area(kEntries, c.files);
  // Matters to the row whose argument is "area": the directory exists but has no listing, so the
  // run ends with 3 even though the week's files lie in the current directory.
  host.AddDirectory("AREA");
  Outcome out = RunFake(host, c.args);
  EXPECT_EQ(out.code, c.code) << out.output;
  // Rows ending with 5 give no message, so only their code and the untouched listing are checked.
  // In OtherLetterPresent, for example, the .Z31 files are found but the listing has only .A24
  // entries.
  if (!c.message.empty()) {
    EXPECT_EQ(AfterBanner(out), c.message);
  }
  // Covers 5 as well as 3 and 4: whatever stops the run, the listing keeps every byte.
  if (c.code != 0) {
    EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
  }
}

// Tuesday 14 May 2024: this week's files carry day 131, last week's day 124.
INSTANTIATE_TEST_SUITE_P(
    Files, Presence,
    ::testing::Values(
        PresenceCase{.name = "ThisWeeksFiles", .files = {"NODEDIFF.A31", "NODELIST.A31"}},
        PresenceCase{.name = "ThisWeeksFilesInLowerCase",
                     .files = {"nodediff.a31", "NodeList.A31"}},
        PresenceCase{.name = "LastWeeksFilesOnly",
                     .files = {"NODEDIFF.A24", "NODELIST.A24"},
                     .code = 4,
                     .message = NotFoundHere("NODEDIFF.A31 or NODELIST.A31")},
        PresenceCase{.name = "NoDiff",
                     .files = {"NODELIST.A31", "NODEDIFF.A24"},
                     .code = 4,
                     .message = NotFoundHere("NODEDIFF.A31 or NODELIST.A31")},
        PresenceCase{.name = "NoList",
                     .files = {"NODEDIFF.A31", "NODELIST.A24"},
                     .code = 4,
                     .message = NotFoundHere("NODEDIFF.A31 or NODELIST.A31")},
        PresenceCase{.name = "ALongerNameIsNotTheFile",
                     .files = {"NODEDIFF.A310", "NODEDIFF.A31.PART", "NODELIST.A31"},
                     .code = 4,
                     .message = NotFoundHere("NODEDIFF.A31 or NODELIST.A31")},
        PresenceCase{.name = "OtherLetter",
                     .files = {"NODEDIFF.A31", "NODELIST.A31"},
                     .args = {"/Z"},
                     .code = 4,
                     .message = NotFoundHere("NODEDIFF.Z31 or NODELIST.Z31")},
        PresenceCase{.name = "OtherLetterPresent",
                     .files = {"NODEDIFF.Z31", "NODELIST.Z31"},
                     .args = {"/Z"},
                     .code = 5},
        PresenceCase{
            .name = "SingleStemNeedsNoList", .files = {"ND.A31"}, .args = {"nd"}, .code = 5},
        PresenceCase{.name = "SingleStemMissing",
                     .files = {"ND.A24", "NODEDIFF.A31", "NODELIST.A31"},
                     .args = {"nd"},
                     .code = 4,
                     .message = NotFoundHere("ND.A31")},
        PresenceCase{
            .name = "TwoStems", .files = {"ND.A31", "NL.A31"}, .args = {"nd", "nl"}, .code = 5},
        PresenceCase{.name = "TwoStemsOneMissing",
                     .files = {"ND.A31", "NL.A24"},
                     .args = {"nd", "nl"},
                     .code = 4,
                     .message = NotFoundHere("ND.A31 or NL.A31")},
        PresenceCase{.name = "Unarchived",
                     .files = {"NODEDIFF.131", "NODELIST.131"},
                     .args = {"/N"},
                     .code = 5},
        PresenceCase{.name = "UnarchivedDoesNotTakeArchivedNames",
                     .files = {"NODEDIFF.A31", "NODELIST.A31", "NODEDIFF.124", "NODELIST.124"},
                     .args = {"/N"},
                     .code = 4,
                     .message = NotFoundHere("NODEDIFF.131 or NODELIST.131")},
        PresenceCase{.name = "UnarchivedSingleMissing",
                     .files = {"ND.A31"},
                     .args = {"/N", "nd"},
                     .code = 4,
                     .message = NotFoundHere("ND.131")},
        PresenceCase{.name = "InTheDirectoryGiven",
                     .files = {"NODEDIFF.A31", "NODELIST.A31"},
                     .args = {"area"},
                     .code = 3,
                     .message = NotFoundInSubdirectory("FILES.BBS", "area")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Presence, DirectoryAndDeviceDoNotCount) {
  // The empty list is needed: called without one, Area supplies the week's files itself.
  FakeHost host = Area(kEntries, {});
  host.AddDirectory("NODEDIFF.A31");
  host.AddDevice("NODELIST.A31");
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 4);
  EXPECT_EQ(AfterBanner(out), NotFoundHere("NODEDIFF.A31 or NODELIST.A31"));
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
}

// The week's files are there in lower case, so only the directory's names can tell.
TEST(Presence, AFileAreaThatCannotBeReadIsADiskError) {
  // Both calls lead to the same result: an unreadable area is reported as a disk error, 1, and not
  // as files that are absent, 4.
  for (HostCall failing : {HostCall::kList, HostCall::kStat}) {
    FakeHost host = Area(kEntries, {"nodediff.a31", "nodelist.a31"});
    // The fault waits for the first open, so that the failure strikes the search for the week's
    // files and not the steps before it. Declared inside the loop, it starts false for each
    // failing call.
    bool listingOpened = false;
    host.fault = [&](HostCall op) {
      if (op == HostCall::kOpen) listingOpened = true;
      return listingOpened && op == failing;
    };
    Outcome out = RunFake(host);
    EXPECT_EQ(out.code, 1) << NameOf(failing);
    EXPECT_EQ(AfterBanner(out), DiskError()) << NameOf(failing);
    EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
  }
}

// Named as written, the week's files are found by their names alone: a directory whose
// names cannot be read does not matter then.
TEST(Presence, WeeklyFilesNamedAsWrittenNeedNoDirectoryListing) {
  FakeHost host = Area(kEntries);
  host.fault = [](HostCall op) { return op == HostCall::kList; };
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 0);
  // Shows that the entries were really updated, which the exit code alone would not.
  EXPECT_NE(host.Contents("FILES.BBS"), kEntries);
}

// The host is built bare, because Area would bring a listing, and so the date has to be set here.
// No weekly files are added either: getting 3 and not 4 shows that the missing listing is reported
// first.
TEST(Presence, MissingListingIsCodeThreeInEveryMode) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"nd"}, {"/N"}}) {
    FakeHost host;
    host.SetDate(2024, 5, 14, 2);
    host.operations.clear();
    Outcome out = RunFake(host, args);
    EXPECT_EQ(out.code, 3);
    EXPECT_EQ(AfterBanner(out), NotFoundHere("FILES.BBS"));
  }
}

// A listing that exists but can't be written gives the same code as a missing one.
TEST(Presence, ReadOnlyListingCannotBeOpened) {
  FakeHost host = Area("");
  host.AddFile("FILES.BBS", kEntries, false);
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 3);
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
}

// Two runs share one host. The first finds nodediff.a31 but only last week's nodelist and stops
// with 4; the second succeeds once nodelist.a31 is added, which also relies on the first having
// left the entries alone.
TEST(Presence, WeeklyFilesInTheDirectoryGiven) {
  FakeHost host = Area("");
  host.AddDirectory("area");
  host.AddFile("area/files.bbs", kEntries);
  host.AddFile("area/nodediff.a31", "x");
  host.AddFile("area/nodelist.a24", "x");
  Outcome out = RunFake(host, {"area"});
  EXPECT_EQ(out.code, 4);
  EXPECT_EQ(AfterBanner(out), NotFoundInSubdirectory("NODEDIFF.A31 or NODELIST.A31", "area"));
  host.AddFile("area/nodelist.a31", "x");
  EXPECT_EQ(RunFake(host, {"area"}).code, 0);
  // The entries keep their upper case although the files on disk are in lower case, and
  // descriptions and line ends stay as they were: only A24 becomes A31.
  EXPECT_EQ(host.Contents("area/files.bbs"), "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n");
}

}  // namespace
}  // namespace kelmar::testing
