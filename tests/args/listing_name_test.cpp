/*
 * Checks which names may serve as the listing's file name, and how a run takes that name from the
 * KELMAR variable of its host. Two tests call the name check and the resolver directly. The other
 * two run the program over a fake area and compare exit code, messages and file contents.
 */
#include "args/listing_name.h"

#include <gtest/gtest.h>

#include "support/area.h"
#include "text/ascii.h"

namespace kelmar::testing {
namespace {

TEST(ListingName, TheNameCheck) {
  struct Case {
    const char* name;
    bool valid;
  };
  // A second dot alone does not refuse a name: A.B.C passes, while ABCDEFGH.I.JK, at 13
  // characters, does not fit 8+1+3.
  const Case cases[] = {
      {"FILES.BBS", true},      {"AREA12.BBS", true},   {"A.B.C", true},
      {"FILES.", true},         {".BBS", true},         {"$#@!-_{}.~'&", true},
      {"ABCDEFGH.IJK", true},   {"FILES.BBSX", false},  {"NODELISTS.BBS", false},
      {"ABCDEFGH.I.JK", false}, {"C:FILES.BBS", false}, {"\\BBS\\F.BBS", false},
      {"MY FILES.BBS", false},  {"FILES.*", false},     {"FILES?.BBS", false},
      {"FIL\xc9S.BBS", false},  {"FILES/BBS", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidListingName(c.name), c.valid) << c.name;
}

TEST(ListingName, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    std::string listingName;
  };
  const Case cases[] = {{std::nullopt, "FILES.BBS"},
                        {"", "FILES.BBS"},
                        {"files.lst", "FILES.LST"},
                        {"Area12.bbs", "AREA12.BBS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(not set)"));
    FakeHost host;
    // Left unset for nullopt, so an absent variable and an empty one are separate cases; both give
    // FILES.BBS.
    if (c.value) host.variables["KELMAR"] = *c.value;
    Result<std::string> name = ResolveListingName(host);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name.value(), c.listingName);
  }
}

TEST(ListingName, ARefusedValueIsShownWholeAndUpperCased) {
  for (std::string value : {std::string("c:files.bbs"), std::string("files.bbsx"),
                            std::string(3000, 'x') + ".bbs", std::string("a b")}) {
    FakeHost host = Area("NODEDIFF.A24 NODELIST.A24");
    host.variables["KELMAR"] = value;
    Outcome out = RunFake(host, {"/Z"});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(AfterBanner(out), InvalidListingName(ToUpperAscii(value)));
    // Standard error names the variable and the value as it was set.
    EXPECT_EQ(host.errors, "kelmar: KELMAR=" + value + ": not a plain DOS file name\n");
    // Still the A24 names: a refused value ends the run before the listing is rewritten.
    EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A24 NODELIST.A24");
  }
}

TEST(ListingName, NamesTheFileEverywhere) {
  FakeHost host = Area("");
  host.variables["KELMAR"] = "files.lst";
  // Stored in lower case while the messages say FILES.LST, so the run has to find the file
  // whatever its case.
  host.AddFile("files.lst", "NODEDIFF.A24 NODELIST.A24");
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 0);
  EXPECT_NE(out.output.find(Using("FILES.LST")), std::string::npos);
  EXPECT_NE(out.output.find(Updated("FILES.LST")), std::string::npos);
  EXPECT_EQ(host.Contents("files.lst"), "NODEDIFF.A31 NODELIST.A31");
  EXPECT_EQ(AfterBanner(RunFake(host, {"/?"})), HelpScreen("FILES.LST"));
}

}  // namespace
}  // namespace kelmar::testing
