#include "listing/presence.h"

#include <gtest/gtest.h>

#include "support/area.h"

namespace kelmar::testing {
namespace {

const std::string kEntries = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n";

struct PresenceCase {
  const char* name;
  std::vector<std::string> files;  // beside FILES.BBS in the current directory
  std::vector<std::string> args;
  int code;
  std::string message;  // after the banner; empty when the check passes
};

class Presence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(Presence, RefusesToTouchTheListingWithoutTheWeeksFiles) {
  const PresenceCase& c = GetParam();
  FakeHost host = Area(kEntries, c.files);
  host.AddDirectory("AREA");
  host.AddDirectory("NODEDIFF.A19");
  host.AddDevice("NODELIST.A19");
  Outcome out = RunFake(host, c.args);
  EXPECT_EQ(out.code, c.code) << out.output;
  if (!c.message.empty()) {
    EXPECT_EQ(AfterBanner(out), c.message);
  }
  if (c.code != 0) {
    EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Presence,
    ::testing::Values(
        PresenceCase{"LastWeeksFilesCount", {"NODEDIFF.A05", "NODELIST.A05"}, {}, 0, ""},
        PresenceCase{
            "NoDiff",
            {"NODELIST.A24"},
            {},
            4,
            kB + " NODEDIFF.A?? or NODELIST.A?? not found in current directory" + HelpHint()},
        PresenceCase{
            "NoList",
            {"NODEDIFF.A24"},
            {},
            4,
            kB + " NODEDIFF.A?? or NODELIST.A?? not found in current directory" + HelpHint()},
        PresenceCase{
            "DirectoryAndDeviceDoNotCount",
            {},
            {},
            4,
            kB + " NODEDIFF.A?? or NODELIST.A?? not found in current directory" + HelpHint()},
        PresenceCase{
            "OtherLetter",
            {"NODEDIFF.A24", "NODELIST.A24"},
            {"/Z"},
            4,
            kB + " NODEDIFF.Z?? or NODELIST.Z?? not found in current directory" + HelpHint()},
        PresenceCase{"SingleStemNeedsNoList", {"ND.A24"}, {"nd"}, 5, ""},
        PresenceCase{"SingleStemMissing",
                     {"NODELIST.A24"},
                     {"nd"},
                     4,
                     kB + " ND.A?? not found in current directory" + HelpHint()},
        PresenceCase{
            "UnarchivedSeesArchivedNames", {"NODEDIFF.A17", "NODELIST.A17"}, {"/N"}, 0, ""},
        PresenceCase{"UnarchivedMissing",
                     {"NODEDIFF.A24"},
                     {"/N"},
                     4,
                     kB + " NODEDIFF.* or NODELIST.* not found in current directory" + HelpHint()},
        PresenceCase{"UnarchivedSingleMissing",
                     {},
                     {"/N", "nd"},
                     4,
                     kB + " ND.* not found in current directory" + HelpHint()},
        PresenceCase{"InTheDirectoryGiven",
                     {"NODEDIFF.A24", "NODELIST.A24"},
                     {"area"},
                     3,
                     kB + " FILES.BBS not found in AREA subdirectory" + HelpHint()}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Presence, MissingListingIsCodeThreeInEveryMode) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"nd"}, {"/N"}}) {
    FakeHost host;
    host.SetDate(2024, 5, 14, 2);
    host.operations.clear();
    Outcome out = RunFake(host, args);
    EXPECT_EQ(out.code, 3);
    EXPECT_EQ(AfterBanner(out), kB + " FILES.BBS not found in current directory" + HelpHint());
  }
}

TEST(Presence, ReadOnlyListingCannotBeOpened) {
  FakeHost host = Area("");
  host.AddFile("FILES.BBS", kEntries, false);
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 3);
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
}

TEST(Presence, WeeklyFilesInTheDirectoryGiven) {
  FakeHost host = Area("");
  host.AddDirectory("area");
  host.AddFile("area/files.bbs", kEntries);
  host.AddFile("area/nodediff.a24", "x");
  Outcome out = RunFake(host, {"area"});
  EXPECT_EQ(out.code, 4);
  EXPECT_EQ(AfterBanner(out),
            kB + " NODEDIFF.A?? or NODELIST.A?? not found in AREA subdirectory" + HelpHint());
  host.AddFile("area/nodelist.a24", "x");
  EXPECT_EQ(RunFake(host, {"area"}).code, 0);
  EXPECT_EQ(host.Contents("area/files.bbs"), "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n");
}

}  // namespace
}  // namespace kelmar::testing
