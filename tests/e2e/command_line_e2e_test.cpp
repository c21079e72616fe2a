// Every accepted command-line form, and the faults of each argument, through the binary.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/binary.h"
#include "support/expected.h"
#include "support/temp_dir.h"
#include "support/unused_switch.h"

namespace kelmar::testing {
namespace {

// Entries for every name the forms below may look for, in the current directory and in
// the subdirectory "area" alike; the weekly files of each name are there too.
const std::vector<std::string> kNames = {"NODEDIFF.A", "NODELIST.A", "NODEDIFF.Z", "NODELIST.Z",
                                         "ND.A",       "NL.A",       "ND.Z",       "NL.Z"};

// Builds the whole expected text of a listing. A name found in current ends in 31, the others in
// 24: Listing({"ND.A"}) has "ND.A31" and seven archived entries still at 24. Listing({}) is both
// the text each run starts from and what an untouched listing must still hold.
std::string Listing(const std::vector<std::string>& current) {
  std::string listing;
  for (const std::string& name : kNames) {
    // The match is on the full spelling in kNames, letter included. A name that is not in kNames
    // is passed over silently, and the text then expects no change for it.
    bool isCurrent = std::find(current.begin(), current.end(), name) != current.end();
    listing += name + (isCurrent ? "31" : "24") + "  weekly file\r\n";
  }
  // These two entries stay at 124 whatever current holds; the test itself patches them for the /N
  // rows.
  listing += "NODEDIFF.124  unarchived\r\nNODELIST.124  unarchived\r\n";
  return listing;
}

// One accepted command line and its effect. The new number 31 is the end of day 131, the Friday
// before the default frozen clock's Tuesday: 121 days to the end of April in a leap year, plus 10.
// The old 24 is day 124, a week earlier.
struct FormCase {
  std::vector<std::string> args;
  bool inArea;                       // the listing changed is the one in "area"
  std::vector<std::string> changed;  // the entries that now end in 31
  // Set for the /N rows, where changed stays empty and the two three-digit entries move from 124
  // to 131 instead.
  bool unarchived = false;
};

TEST(CommandLine, EveryAcceptedForm) {
  const FormCase cases[] = {
      {.args = {}, .inArea = false, .changed = {"NODEDIFF.A", "NODELIST.A"}},
      {.args = {"/Z"}, .inArea = false, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"area"}, .inArea = true, .changed = {"NODEDIFF.A", "NODELIST.A"}},
      {.args = {"nd"}, .inArea = false, .changed = {"ND.A"}},
      {.args = {"/z", "/n"}, .inArea = false, .unarchived = true},
      {.args = {"/Z", "area"}, .inArea = true, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"/Z", "nd"}, .inArea = false, .changed = {"ND.Z"}},
      {.args = {"nd", "AREA"}, .inArea = true, .changed = {"ND.A"}},
      {.args = {"nd", "nl"}, .inArea = false, .changed = {"ND.A", "NL.A"}},
      {.args = {"/A", "/Z", "nd"}, .inArea = false, .changed = {"ND.Z"}},
      {.args = {"/Z", "nd", "area"}, .inArea = true, .changed = {"ND.Z"}},
      {.args = {"/Z", "nd", "nl"}, .inArea = false, .changed = {"ND.Z", "NL.Z"}},
      {.args = {"nd", "nl", "area"}, .inArea = true, .changed = {"ND.A", "NL.A"}},
      {.args = {"/A", "/Z", "nd", "area"}, .inArea = true, .changed = {"ND.Z"}},
      {.args = {"/A", "/Z", "nd", "nl"}, .inArea = false, .changed = {"ND.Z", "NL.Z"}},
      {.args = {"/Z", "nd", "nl", "area"}, .inArea = true, .changed = {"ND.Z", "NL.Z"}},
      {.args = {"/A", "/Z", "nd", "nl", "area"}, .inArea = true, .changed = {"ND.Z", "NL.Z"}},
      // "@" stands for the test folder's absolute path; "link" is a symbolic link to area.
      {.args = {"@/area"}, .inArea = true, .changed = {"NODEDIFF.A", "NODELIST.A"}},
      {.args = {"/Z", "@/area"}, .inArea = true, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"nd", "@/area/"}, .inArea = true, .changed = {"ND.A"}},
      {.args = {"/Z", "nd", "nl", "@/link"}, .inArea = true, .changed = {"ND.Z", "NL.Z"}},
      // A path after two switches is the directory; "/nodes" is the switch /N.
      {.args = {"/A", "/Z", "@/area"}, .inArea = true, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"/Z", "/O0", "area/"}, .inArea = true, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"/nodes", "area"}, .inArea = true, .unarchived = true},
      // A dash is a switch as the slash is, and long options stand anywhere before "--".
      {.args = {"-Z"}, .inArea = false, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"-z", "-n"}, .inArea = false, .unarchived = true},
      {.args = {"-Z", "-O0", "area/"}, .inArea = true, .changed = {"NODEDIFF.Z", "NODELIST.Z"}},
      {.args = {"-A", "/Z", "nd", "nl", "area"}, .inArea = true, .changed = {"ND.Z", "NL.Z"}},
      {.args = {"/Z", "--quiet", "nd", "--log", "@/run.log", "area"},
       .inArea = true,
       .changed = {"ND.Z"}},
      {.args = {"-Z", "--", "nd"}, .inArea = false, .changed = {"ND.Z"}},
  };
  for (const FormCase& c : cases) {
    TempDir dir;
    for (const std::string& place : {std::string("."), std::string("area")}) {
      dir.Write(place + "/FILES.BBS", Listing({}));
      for (const std::string& name : kNames) dir.Write(place + "/" + name + "31", "x");
      dir.Write(place + "/NODEDIFF.131", "x");
      dir.Write(place + "/NODELIST.131", "x");
    }
    std::filesystem::create_directory_symlink(dir / "area", dir / "link");
    Invocation invocation;
    invocation.args = c.args;
    for (std::string& arg : invocation.args) {
      if (arg[0] == '@') arg = dir.path().string() + arg.substr(1);
    }
    invocation.directory = dir.path().string();
    Result result = RunBinary(invocation);
    std::string label = ::testing::PrintToString(invocation.args);
    EXPECT_EQ(result.code, 0) << label << result.output;
    std::string changed = Listing(c.changed);
    if (c.unarchived) {  // the archived names before them hold no digits where /N looks
      changed.replace(changed.find("NODEDIFF.124"), 12, "NODEDIFF.131");
      changed.replace(changed.find("NODELIST.124"), 12, "NODELIST.131");
    }
    EXPECT_EQ(dir.Read(c.inArea ? "area/FILES.BBS" : "FILES.BBS"), changed) << label;
    EXPECT_EQ(dir.Read(c.inArea ? "FILES.BBS" : "area/FILES.BBS"), Listing({})) << label;
  }
}

// One faulty command line with its exit code: 1 for a bad listing name from the environment, 2 for
// a bad stem, path or news base, 7 for a bad switch or offset and for the help screen.
struct FaultCase {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int code;
  // A "@" in it stands for the test folder's path in upper case, filled in before the comparison.
  std::string message;  // after the banner
};

TEST(CommandLine, EveryFaultWithItsMessage) {
  const std::string help = HelpScreen();
  const FaultCase cases[] = {
      {.args = {"nodediff99"}, .code = 2, .message = StemTooLong("Filename", "NODEDIFF99")},
      {.args = {"/A", "nodediff99"}, .code = 2, .message = StemTooLong("Filename", "NODEDIFF99")},
      {.args = {"/A", "/D", "nodediff99"},
       .code = 2,
       .message = StemTooLong("Filename", "nodediff99")},
      {.args = {"nodediff99", "nl"}, .code = 2, .message = StemTooLong("Filename1", "nodediff99")},
      {.args = {"nd", "nodelist99"}, .code = 2, .message = StemTooLong("Filename2", "nodelist99")},
      {.args = {"/A", "nd", "nodelist99", "area"},
       .code = 2,
       .message = StemTooLong("Filename2", "nodelist99")},
      {.args = {"a", "b", "c"}, .code = 2, .message = MissingPath(Shown("c"))},
      {.args = {"/A", "x", "y", "nowhere"}, .code = 2, .message = MissingPath(Shown("nowhere"))},
      {.args = {"/A", "/D", "x", "y", "nowhere"},
       .code = 2,
       .message = MissingPath(Shown("nowhere"))},
      {.args = {"c:\\nowhere"}, .code = 2, .message = InvalidSubdirectory(Shown("c:\\nowhere"))},
      {.args = {"/A", "x", "y", "C:\\NOWHERE"},
       .code = 2,
       .message = InvalidSubdirectory("C:\\NOWHERE")},
      {.args = {"/Fabcdefgh"}, .code = 2, .message = NewsBaseTooLong("ABCDEFGH")},
      {.args = {"/A", "/Fx"}, .code = 2, .message = NewsBaseTooShort("X")},
      {.args = {"/"}, .code = 7, .message = InvalidSwitch()},
      {.args = {"/A", UnusedSwitch()}, .code = 7, .message = InvalidSwitch()},
      {.args = {"/O"}, .code = 7, .message = InvalidOffset()},
      {.args = {"/Ox", "nd"}, .code = 7, .message = InvalidOffset()},
      {.args = {"/H", "nd", "nl"}, .code = 7, .message = help},
      {.args = {"x", "/A", "y", "z"}, .code = 7, .message = help},
      {.args = {"/A", "x", "y", "z", "w"}, .code = 7, .message = help},
      {.args = {"x", "y", "z", "w", "v"}, .code = 7, .message = help},
      {.args = {"/A", "/A", "/A", "/A", "/A", "/A"}, .code = 7, .message = help},
      {.env = {{"KELMAR", "files.bbsx"}}, .code = 1, .message = InvalidListingName("FILES.BBSX")},
      // A '/' after the first character makes a path, never a stem; "@" is the test
      // folder's absolute path, upper-cased in the message.
      {.args = {"/Z", "@/nodez"}, .code = 2, .message = MissingPath(Shown("@/nodez"))},
      {.args = {"bbs/nodez"}, .code = 2, .message = MissingPath(Shown("bbs/nodez"))},
      {.args = {"nodes/"}, .code = 2, .message = MissingPath(Shown("nodes/"))},
      {.args = {"/Z", "/O1", "@/nodez"}, .code = 2, .message = MissingPath(Shown("@/nodez"))},
      {.args = {"c:/nowhere"}, .code = 2, .message = InvalidSubdirectory(Shown("c:/nowhere"))},
      {.args = {"a/b", "nl"}, .code = 2, .message = MissingPath(Shown("a/b"))},
      {.args = {"/Z", "@/area", "nd"}, .code = 7, .message = help},
      // Without one, a DOS path after two switches is still the stem.
      {.args = {"/A", "/D", "D:\\NODES\\WEEKLY"},
       .code = 2,
       .message = StemTooLong("Filename", "D:\\NODES\\WEEKLY")},
      // A dash is refused as the slash is, and is never a stem before "--".
      {.args = {"-v"}, .code = 7, .message = InvalidSwitch()},
      {.args = {"-q"}, .code = 7, .message = InvalidSwitch()},
      {.args = {"-h"}, .code = 7, .message = help},
      {.args = {"-?"}, .code = 7, .message = help},
      {.args = {"-O7"}, .code = 7, .message = InvalidOffset()},
      {.args = {"-Fx"}, .code = 2, .message = NewsBaseTooShort("X")},
      {.args = {"nd", "-Z"}, .code = 7, .message = help},
      {.args = {"-A", "-Z", "-N"}, .code = 7, .message = help},
      {.args = {"-"}, .code = 2, .message = LoneDash()},
      {.args = {"/Z", "nd", "-"}, .code = 2, .message = LoneDash()},
      {.args = {"-nodes/x"}, .code = 2, .message = MissingPath(Shown("-nodes/x"))},
      // After "--" it is the DOS command line's: here a stem.
      {.args = {"--", "-Z"}, .code = 4, .message = NotFoundHere("-Z.A31")},
  };
  for (const FaultCase& c : cases) {
    TempDir dir;
    dir.Write("FILES.BBS", "NODEDIFF.A24 NODELIST.A24\r\n");
    dir.Write("NODEDIFF.A31", "x");
    dir.Write("NODELIST.A31", "x");
    std::filesystem::create_directory(dir / "area");
    Invocation invocation;
    invocation.args = c.args;
    for (std::string& arg : invocation.args) {
      if (arg[0] == '@') arg = dir.path().string() + arg.substr(1);
    }
    invocation.env = c.env;
    invocation.directory = dir.path().string();
    Result result = RunBinary(invocation);
    std::string label = ::testing::PrintToString(c.args);
    std::string message = c.message;
    if (std::size_t at = message.find('@'); at != std::string::npos) {
      message.replace(at, 1, Shown(dir.path().string()));
    }
    EXPECT_EQ(result.code, c.code) << label;
    EXPECT_EQ(result.output, Banner() + message) << label;
    EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A24 NODELIST.A24\r\n") << label;
  }
}

// What standard error adds to the refusals of a dash and of a long option's value: a line
// for those the switches do not have, nothing for a switch refused as the slash's would be.
TEST(CommandLine, TheRefusalsOfADashAndOfAValueOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string errors;
  };
  const Case cases[] = {
      {{"-"},
       2,
       "kelmar: -: no switch, stem or directory (a switch is -X or /X; kelmar --help "
       "shows them)\n"},
      {{"/Z", "--log"}, 2, "kelmar: --log: needs a value, after '=' or as the next argument\n"},
      {{"-v"}, 7, ""},
      {{"nd", "-Z"}, 7, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("FILES.BBS", "NODEDIFF.A24 NODELIST.A24\r\n");
    Invocation invocation;
    invocation.args = c.args;
    invocation.directory = dir.path().string();
    Result result = RunBinary(invocation);
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(result.code, c.code) << label;
    EXPECT_EQ(result.errors, c.errors) << label;
    EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A24 NODELIST.A24\r\n") << label;
  }
}

// A directory whose name begins with '-' is named after "--", or with a '/' in it.
TEST(CommandLine, ADirectoryBeginningWithADashIsNamedAfterTheDoubleDash) {
  const std::vector<std::string> forms[] = {{"/Z", "--", "-nodes"}, {"-Z", "./-nodes"}};
  for (const std::vector<std::string>& args : forms) {
    TempDir dir;
    dir.Write("-nodes/FILES.BBS", "NODEDIFF.Z24 d\r\nNODELIST.Z24 l\r\n");
    dir.Write("-nodes/NODEDIFF.Z31", "x");
    dir.Write("-nodes/NODELIST.Z31", "x");
    Invocation invocation;
    invocation.args = args;
    invocation.directory = dir.path().string();
    Result result = RunBinary(invocation);
    std::string label = ::testing::PrintToString(args);
    EXPECT_EQ(result.code, 0) << label << result.output;
    EXPECT_EQ(dir.Read("-nodes/FILES.BBS"), "NODEDIFF.Z31 d\r\nNODELIST.Z31 l\r\n") << label;
  }
}

// The example of the manual: the offset switch, then a path, which is the directory.
TEST(CommandLine, APathAfterTwoSwitchesIsTheDirectory) {
  TempDir dir;
  // Only "area" has a listing; the folder the program runs in has none, so the expected update can
  // come only from taking the path as the directory.
  dir.Write("area/FILES.BBS", "NODEDIFF.Z24 d\r\nNODELIST.Z24 l\r\n");
  dir.Write("area/NODEDIFF.Z32", "x");  // Saturday 11 May 2024, the day after the Friday
  dir.Write("area/NODELIST.Z32", "x");
  Invocation invocation;
  // /O1 moves the weekly day on by one, from 131 to 132, which is why the files above end in 32
  // rather than 31.
  invocation.args = {"/Z", "/O1", (dir / "area").string()};
  invocation.directory = dir.path().string();
  Result result = RunBinary(invocation);
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_EQ(dir.Read("area/FILES.BBS"), "NODEDIFF.Z32 d\r\nNODELIST.Z32 l\r\n");
}

}  // namespace
}  // namespace kelmar::testing
