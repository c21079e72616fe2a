/*
 * Tests the functions that read the switches, the listing's name, the stems and the directory of a
 * run. The argument goes into argBuffer of a RunState, one function is called, and the fields it
 * left in that state are compared. Calls that may end the run go through Stage::Run, which gives
 * back the exit code and the text shown; an empty code means that the run goes on. The tables that
 * need a RunState take a fresh Stage for each case, so nothing carries over, while the tests of
 * two arguments in a row share one state. Two of the listing name tests run the whole program on a
 * fake host.
 */
#include <gtest/gtest.h>

#include "args/listing_name.h"
#include "args/path_arg.h"
#include "args/stems.h"
#include "args/switches.h"
#include "dos/ascii.h"
#include "support/area.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

// The defaults are the values a new RunState starts with, so a row spells out what its switch
// changes. Rows are filled by position: to set newsMode, a row must also give diffBase, ringStart
// and unarchived.
struct SwitchCase {
  std::string arg;
  std::optional<int> code;
  std::string output;  // for the switches that end the run
  std::string diffBase = "NODEDIFF.A";
  std::string ringStart = "Fri";
  char unarchived = 'n';
  char newsMode = 'n';
  std::string newsBase = "FNEWS";
  char notOption = 'n';
};

// What follows the letter is ignored except after /O and /F: "/Dxyz" acts as "/D", "/help" as
// "/H". /O reads one digit, so "/O61" is offset 6 and starts the ring at "Thu". /F alone keeps
// "FNEWS"; a name must have 2 to 7 characters and is upper-cased in its ASCII letters only, so the
// \xe9 bytes stay. An argument without a leading '/', the empty one included, sets notOption and
// nothing else checked here.
TEST(ParseSwitch, EachSwitchAndEachRefusal) {
  const std::string ooops = kB + " Ooops!  Only 0-6 are valid offset parameters!\n\n";
  const std::string invalid = kB + " Invalid /option parameter\n\n";
  auto fName = [](const std::string& name, const std::string& why) {
    return kB + " /Fxxxxx parameter name: " + name + why + HelpHint();
  };
  const SwitchCase cases[] = {
      {"/a", {}, "", "NODEDIFF.A"},
      {"/A", {}, "", "NODEDIFF.A"},
      {"/d", {}, "", "NODEDIFF.D"},
      {"/Dxyz", {}, "", "NODEDIFF.D"},
      {"/l", {}, "", "NODEDIFF.L"},
      {"/J", {}, "", "NODEDIFF.J"},
      {"/p", {}, "", "NODEDIFF.P"},
      {"/Z", {}, "", "NODEDIFF.Z"},
      {"/Nabc", {}, "", "NODEDIFF.A", "Fri", 'y'},
      {"/O3", {}, "", "NODEDIFF.A", "Mon"},
      {"/o0", {}, "", "NODEDIFF.A", "Fri"},
      {"/O61", {}, "", "NODEDIFF.A", "Thu"},
      {"/O", 7, ooops + HelpScreen()},
      {"/O7", 7, ooops + HelpScreen()},
      {"/Ox", 7, ooops + HelpScreen()},
      {"/F", {}, "", "NODEDIFF.A", "Fri", 'n', 'y', "FNEWS"},
      {"/Fsnews", {}, "", "NODEDIFF.A", "Fri", 'n', 'y', "SNEWS"},
      {"/fab", {}, "", "NODEDIFF.A", "Fri", 'n', 'y', "AB"},
      {"/Fabcdefg", {}, "", "NODEDIFF.A", "Fri", 'n', 'y', "ABCDEFG"},
      {"/Fx", 2, fName("X", " is less than the 2 required characters!")},
      {"/Fabcdefgh", 2, fName("ABCDEFGH", " exceeds the max of 7 allowable characters!")},
      {"/F\xe9t\xe9", {}, "", "NODEDIFF.A", "Fri", 'n', 'y', "\xe9T\xe9"},
      {"/", 7, invalid + HelpScreen()},
      {"/X", 7, invalid + HelpScreen()},
      {"//", 7, invalid + HelpScreen()},
      {"/H", 7, HelpScreen()},
      {"/h", 7, HelpScreen()},
      {"/?", 7, HelpScreen()},
      {"/help", 7, HelpScreen()},
      {"nodex", {}, "", "NODEDIFF.A", "Fri", 'n', 'n', "FNEWS", 'y'},
      {"c:\\nodes", {}, "", "NODEDIFF.A", "Fri", 'n', 'n', "FNEWS", 'y'},
      {"", {}, "", "NODEDIFF.A", "Fri", 'n', 'n', "FNEWS", 'y'},
  };
  for (const SwitchCase& c : cases) {
    Stage stage;
    RunState& run = stage.run;
    run.argBuffer = c.arg;
    StageResult result = stage.Run([&] { ParseSwitch(run); });
    EXPECT_EQ(result.code, c.code) << c.arg;
    EXPECT_EQ(result.output, c.output) << c.arg;
    // The parser reads the buffer without changing it, even when it refuses the switch; TestPath,
    // by contrast, leaves its argument there in upper case.
    EXPECT_EQ(run.argBuffer, c.arg);
    // A refused offset must not have turned the ring: after "/O7" it still starts at "Fri".
    if (c.code == 7) {
      EXPECT_EQ(run.weekdayRing[0], "Fri") << c.arg;
      continue;
    }
    // What is left are the /F names refused with code 2; their rows give no state to compare.
    if (c.code) continue;
    EXPECT_EQ(run.diffBase, c.diffBase) << c.arg;
    // "NODEDIFF." is nine characters, so substr(9) is the letter alone: "NODEDIFF.Z" gives "Z" and
    // the list must be "NODELIST.Z". One switch sets the letter of both bases.
    EXPECT_EQ(run.listBase, "NODELIST." + c.diffBase.substr(9)) << c.arg;
    EXPECT_EQ(run.weekdayRing[0], c.ringStart) << c.arg;
    EXPECT_EQ(run.flags.unarchived, c.unarchived) << c.arg;
    EXPECT_EQ(run.flags.newsMode, c.newsMode) << c.arg;
    EXPECT_EQ(run.newsBase, c.newsBase) << c.arg;
    EXPECT_EQ(run.flags.notOption, c.notOption) << c.arg;
  }
}

// Offset n starts the row n days after Friday and wraps from "Thu" to "Fri", so each row still
// holds the seven days in order: offset 3 starts at "Mon" and ends at "Sun".
TEST(ParseSwitch, OffsetRowsRunOnThroughTheWeek) {
  EXPECT_EQ(OffsetRing(0), (WeekdayRing{"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"}));
  EXPECT_EQ(OffsetRing(3), (WeekdayRing{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_EQ(OffsetRing(6), (WeekdayRing{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}));
}

// The longer name comes first, so that characters left over from it would show: the base must be
// "XY", not "XYCDEF".
TEST(ParseSwitch, SecondNewsSwitchReplacesTheBase) {
  FakeHost host;
  Platform os(host);
  RunState run(os);
  for (const char* arg : {"/Fabcdef", "/Fxy"}) {
    run.argBuffer = arg;
    ParseSwitch(run);
  }
  EXPECT_EQ(run.newsBase, "XY");
}

// Up to eight characters may stand before the dot and three after it, and either side may be
// empty: "NODELISTS.BBS" has nine before, "FILES.BBSX" four after. Drive letters, slashes of both
// kinds, spaces, wildcards and bytes outside ASCII are refused.
TEST(ListingName, TheNameCheck) {
  struct Case {
    const char* name;
    bool valid;
  };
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
    // nullopt leaves KELMAR unset, so that row tests a missing variable rather than a value.
    std::optional<std::string> value;
    std::string listingName;
  };
  const Case cases[] = {{std::nullopt, "FILES.BBS"},
                        {"", "FILES.BBS"},
                        {"files.lst", "FILES.LST"},
                        {"Area12.bbs", "AREA12.BBS"}};
  for (const Case& c : cases) {
    Stage stage;
    if (c.value) stage.host.variables["KELMAR"] = *c.value;
    RunState& run = stage.run;
    StageResult result = stage.Run([&] { ResolveListingName(run); });
    EXPECT_EQ(result.code, std::nullopt);
    EXPECT_EQ(run.listingName, c.listingName);
  }
}

// The values break the name check in different ways: a drive, four characters after the dot, far
// too many before it, a space. The long one proves that the message does not cut the value short.
// The exit code is 1, the one a bad KELMAR shares with disk errors, not the 2 of a bad argument.
TEST(ListingName, ARefusedValueIsShownWholeAndUpperCased) {
  for (std::string value : {std::string("c:files.bbs"), std::string("files.bbsx"),
                            std::string(3000, 'x') + ".bbs", std::string("a b")}) {
    FakeHost host = Area("NODEDIFF.A24 NODELIST.A24");
    host.variables["KELMAR"] = value;
    Outcome out = RunFake(host, {"/Z"});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(
        AfterBanner(out),
        Wrapped(kB + " KELMAR environment variable: " + ToUpperAscii(value) + " is invalid!\n\n" +
                kB + " Only a VALID DOS Filename (with no path specifier) can be used.\n\n"));
    // A refused name must not make the run fall back on the default listing, which is there and
    // would otherwise be updated.
    EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A24 NODELIST.A24");
  }
}

// The file is stored in lower case and the name is resolved to upper case, so this also needs the
// lookup to match names whatever their case. The name must then appear in the report, in the
// ending and on the help screen.
TEST(ListingName, NamesTheFileEverywhere) {
  FakeHost host = Area("");
  host.variables["KELMAR"] = "files.lst";
  host.AddFile("files.lst", "NODEDIFF.A24 NODELIST.A24");
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 0);
  EXPECT_NE(out.output.find(" Using: FILES.LST\n"), std::string::npos);
  EXPECT_NE(out.output.find(" FILES.LST was successfully updated"), std::string::npos);
  EXPECT_EQ(host.Contents("files.lst"), "NODEDIFF.A31 NODELIST.A31");
  EXPECT_EQ(AfterBanner(RunFake(host, {"/?"})), HelpScreen("FILES.LST"));
}

// Refusal rows stop at output; the names and singleFile after it are then empty or zero and are
// not compared.
struct StemCase {
  std::vector<std::string> stems;  // one or two
  std::string letterSwitch;        // applied first, or empty
  std::optional<int> code;
  std::string output;
  std::string diffBase, unarchivedDiffBase, listBase, unarchivedListBase;
  char singleFile;
};

// One stem replaces the diff's name alone and sets singleFile; two replace both names and leave it
// 'n'. Eight characters are the limit, so "NODEDIF2" passes and "nodediff2" is refused, under a
// label that tells which stem it was. A dot counts as any other character: "node.x" gives
// "NODE.X.A".
TEST(Stems, OneOrTwoReplaceTheDefaultNames) {
  auto tooLong = [](const std::string& label, const std::string& stem) {
    return kB + label + stem + " exceeds the max of 8 characters!" + HelpHint();
  };
  const StemCase cases[] = {
      {{"nd"}, "", {}, "", "ND.A", "ND.", "NODELIST.A", "NODELIST.", 'y'},
      {{"nd", "nl"}, "", {}, "", "ND.A", "ND.", "NL.A", "NL.", 'n'},
      {{"nd", "nl"}, "/Z", {}, "", "ND.Z", "ND.", "NL.Z", "NL.", 'n'},
      {{"NODEDIF2"}, "", {}, "", "NODEDIF2.A", "NODEDIF2.", "NODELIST.A", "NODELIST.", 'y'},
      {{"node.x"}, "", {}, "", "NODE.X.A", "NODE.X.", "NODELIST.A", "NODELIST.", 'y'},
      {{"nodediff2"}, "", 2, tooLong(" Filename: ", "nodediff2")},
      {{"nodediff2", "nl"}, "", 2, tooLong(" Filename1: ", "nodediff2")},
      {{"nd", "nodelist2"}, "", 2, tooLong(" Filename2: ", "nodelist2")},
  };
  for (const StemCase& c : cases) {
    Stage stage;
    RunState& run = stage.run;
    // The switch has to come before the stem, since both pass through argBuffer. It shows that a
    // new stem keeps the letter already chosen: "/Z" then "nd" gives "ND.Z", while the unarchived
    // base stays "ND." without one.
    if (!c.letterSwitch.empty()) {
      run.argBuffer = c.letterSwitch;
      ParseSwitch(run);
    }
    run.argBuffer = c.stems[0];
    StageResult result = stage.Run([&] {
      if (c.stems.size() == 1) {
        TakeOneStem(run);
      } else {
        TakeTwoStems(run, c.stems[1]);
      }
    });
    EXPECT_EQ(result.code, c.code) << c.stems[0];
    EXPECT_EQ(result.output, c.output) << c.stems[0];
    if (c.code) continue;
    EXPECT_EQ(run.diffBase, c.diffBase);
    EXPECT_EQ(run.unarchivedDiffBase, c.unarchivedDiffBase);
    EXPECT_EQ(run.listBase, c.listBase);
    EXPECT_EQ(run.unarchivedListBase, c.unarchivedListBase);
    EXPECT_EQ(run.flags.singleFile, c.singleFile);
  }
}

// A name that is no directory does not end the run: pathGiven stays 'n' and the name may still
// serve as a stem. With a drive letter it is refused with code 2, even "c:\nodes", although
// "nodes" exists. Both slashes separate directories, and the name is kept in upper case as it was
// typed, separators included.
TEST(TestPath, DirectoriesFilesAndMissingNames) {
  struct Case {
    std::string arg;
    std::optional<int> code;
    std::string output;
    std::string argBuffer;
    char pathGiven;
    std::string directoryName;
  };
  auto badDrive = [](const std::string& path) {
    return kB + " " + path + " is not a valid subdirectory pathname!" + HelpHint();
  };
  const Case cases[] = {
      {"nodes", {}, "", "NODES", 'y', "NODES"},
      {"nodes\\weekly", {}, "", "NODES\\WEEKLY", 'y', "NODES\\WEEKLY"},
      {"NODES/Weekly", {}, "", "NODES/WEEKLY", 'y', "NODES/WEEKLY"},
      {"nosuch", {}, "", "NOSUCH", 'n', ""},
      {"\\nosuch", {}, "", "\\NOSUCH", 'n', ""},
      {"files.bbs", {}, "", "FILES.BBS", 'n', ""},
      {"c:\\nodes", 2, badDrive("C:\\NODES")},
      {"C:\\NOSUCH", 2, badDrive("C:\\NOSUCH")},
      {"a:nodes", 2, badDrive("A:NODES")},
      {"C:\\", 2, badDrive("C:\\")},
      {"\\", {}, "", "\\", 'n', ""},
  };
  for (const Case& c : cases) {
    Stage stage;
    stage.host.AddDirectory("nodes");
    stage.host.AddDirectory("nodes/weekly");
    stage.host.AddFile("FILES.BBS", "");
    RunState& run = stage.run;
    run.argBuffer = c.arg;
    StageResult result = stage.Run([&] { TestPath(run); });
    EXPECT_EQ(result.code, c.code) << c.arg;
    EXPECT_EQ(result.output, c.output) << c.arg;
    if (c.code) continue;
    EXPECT_EQ(run.argBuffer, c.argBuffer) << c.arg;
    EXPECT_EQ(run.flags.pathGiven, c.pathGiven) << c.arg;
    EXPECT_EQ(run.directoryName, c.directoryName) << c.arg;
  }
}

// The order matters: the directory is taken first, and testing a plain file after it must reset
// neither pathGiven nor directoryName.
TEST(TestPath, AnExistingFileLeavesAnEarlierDirectoryAlone) {
  FakeHost host;
  host.AddDirectory("nodes");
  host.AddFile("FILES.BBS", "");
  Platform os(host);
  RunState run(os);
  for (const char* arg : {"nodes", "files.bbs"}) {
    run.argBuffer = arg;
    TestPath(run);
  }
  EXPECT_EQ(run.flags.pathGiven, 'y');
  EXPECT_EQ(run.directoryName, "NODES");
}

}  // namespace
}  // namespace kelmar::testing
