// Every accepted command-line form, and the faults of each argument, through the binary.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/binary.h"
#include "support/expected.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

// Entries for every name the forms below may look for, in the current directory and in
// the subdirectory "area" alike; the weekly files of each name are there too.
const std::vector<std::string> kNames = {"NODEDIFF.A", "NODELIST.A", "NODEDIFF.Z", "NODELIST.Z",
                                         "ND.A",       "NL.A",       "ND.Z",       "NL.Z"};

std::string Listing(const std::vector<std::string>& current) {
  std::string listing;
  for (const std::string& name : kNames) {
    bool isCurrent = std::find(current.begin(), current.end(), name) != current.end();
    listing += name + (isCurrent ? "31" : "24") + "  weekly file\r\n";
  }
  listing += "NODEDIFF.124  unarchived\r\nNODELIST.124  unarchived\r\n";
  return listing;
}

struct FormCase {
  std::vector<std::string> args;
  bool inArea;                       // the listing changed is the one in "area"
  std::vector<std::string> changed;  // the entries that now end in 31
  bool unarchived = false;
};

TEST(CommandLine, EveryAcceptedForm) {
  const FormCase cases[] = {
      {{}, false, {"NODEDIFF.A", "NODELIST.A"}},
      {{"/Z"}, false, {"NODEDIFF.Z", "NODELIST.Z"}},
      {{"area"}, true, {"NODEDIFF.A", "NODELIST.A"}},
      {{"nd"}, false, {"ND.A"}},
      {{"/z", "/n"}, false, {}, true},
      {{"/Z", "area"}, true, {"NODEDIFF.Z", "NODELIST.Z"}},
      {{"/Z", "nd"}, false, {"ND.Z"}},
      {{"nd", "AREA"}, true, {"ND.A"}},
      {{"nd", "nl"}, false, {"ND.A", "NL.A"}},
      {{"/A", "/Z", "nd"}, false, {"ND.Z"}},
      {{"/Z", "nd", "area"}, true, {"ND.Z"}},
      {{"/Z", "nd", "nl"}, false, {"ND.Z", "NL.Z"}},
      {{"nd", "nl", "area"}, true, {"ND.A", "NL.A"}},
      {{"/A", "/Z", "nd", "area"}, true, {"ND.Z"}},
      {{"/A", "/Z", "nd", "nl"}, false, {"ND.Z", "NL.Z"}},
      {{"/Z", "nd", "nl", "area"}, true, {"ND.Z", "NL.Z"}},
      {{"/A", "/Z", "nd", "nl", "area"}, true, {"ND.Z", "NL.Z"}},
  };
  for (const FormCase& c : cases) {
    TempDir dir;
    for (const std::string& place : {std::string("."), std::string("area")}) {
      dir.Write(place + "/FILES.BBS", Listing({}));
      for (const std::string& name : kNames) dir.Write(place + "/" + name + "31", "x");
      dir.Write(place + "/NODEDIFF.131", "x");
      dir.Write(place + "/NODELIST.131", "x");
    }
    Invocation invocation;
    invocation.args = c.args;
    invocation.directory = dir.path().string();
    Result result = RunKelmar(invocation);
    std::string label = ::testing::PrintToString(c.args);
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

struct FaultCase {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int code;
  std::string message;  // after the banner
};

TEST(CommandLine, EveryFaultWithItsMessage) {
  const std::string hint = HelpHint();
  auto tooLong = [&](const std::string& label, const std::string& stem) {
    return kB + label + stem + " exceeds the max of 8 characters!" + hint;
  };
  const std::string help = HelpScreen();
  const FaultCase cases[] = {
      {{"nodediff99"}, {}, 2, tooLong(" Filename: ", "NODEDIFF99")},
      {{"/A", "nodediff99"}, {}, 2, tooLong(" Filename: ", "NODEDIFF99")},
      {{"/A", "/D", "nodediff99"}, {}, 2, tooLong(" Filename: ", "nodediff99")},
      {{"nodediff99", "nl"}, {}, 2, tooLong(" Filename1: ", "nodediff99")},
      {{"nd", "nodelist99"}, {}, 2, tooLong(" Filename2: ", "nodelist99")},
      {{"/A", "nd", "nodelist99", "area"}, {}, 2, tooLong(" Filename2: ", "nodelist99")},
      {{"a", "b", "c"}, {}, 2, kB + " Path: C does not exist." + hint},
      {{"/A", "x", "y", "nowhere"}, {}, 2, kB + " Path: NOWHERE does not exist." + hint},
      {{"/A", "/D", "x", "y", "nowhere"}, {}, 2, kB + " Path: NOWHERE does not exist." + hint},
      {{"c:\\nowhere"}, {}, 2, kB + " C:\\NOWHERE is not a valid subdirectory pathname!" + hint},
      {{"/A", "x", "y", "C:\\NOWHERE"},
       {},
       2,
       kB + " C:\\NOWHERE is not a valid subdirectory pathname!" + hint},
      {{"/Fabcdefgh"},
       {},
       2,
       kB + " /Fxxxxx parameter name: ABCDEFGH exceeds the max of 7 allowable characters!" + hint},
      {{"/A", "/Fx"},
       {},
       2,
       kB + " /Fxxxxx parameter name: X is less than the 2 required characters!" + hint},
      {{"/"}, {}, 7, kB + " Invalid /option parameter\n\n" + help},
      {{"/A", "/Q"}, {}, 7, kB + " Invalid /option parameter\n\n" + help},
      {{"/O"}, {}, 7, kB + " Ooops!  Only 0-6 are valid offset parameters!\n\n" + help},
      {{"/Ox", "nd"}, {}, 7, kB + " Ooops!  Only 0-6 are valid offset parameters!\n\n" + help},
      {{"/H", "nd", "nl"}, {}, 7, help},
      {{"x", "/A", "y", "z"}, {}, 7, help},
      {{"/A", "x", "y", "z", "w"}, {}, 7, help},
      {{"x", "y", "z", "w", "v"}, {}, 7, help},
      {{"/A", "/A", "/A", "/A", "/A", "/A"}, {}, 7, help},
      {{},
       {{"KELMAR", "files.bbsx"}},
       1,
       kB + " KELMAR environment variable: FILES.BBSX is invalid!\n\n" + kB +
           " Only a VALID DOS Filename (with no path specifier) can be used.\n\n"},
  };
  for (const FaultCase& c : cases) {
    TempDir dir;
    dir.Write("FILES.BBS", "NODEDIFF.A24 NODELIST.A24\r\n");
    dir.Write("NODEDIFF.A31", "x");
    dir.Write("NODELIST.A31", "x");
    std::filesystem::create_directory(dir / "area");
    Invocation invocation;
    invocation.args = c.args;
    invocation.env = c.env;
    invocation.directory = dir.path().string();
    Result result = RunKelmar(invocation);
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(result.code, c.code) << label;
    EXPECT_EQ(result.output, Banner() + c.message) << label;
    EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A24 NODELIST.A24\r\n") << label;
  }
}

}  // namespace
}  // namespace kelmar::testing
