#include "args/dispatch.h"

#include <gtest/gtest.h>

#include "support/area.h"
#include "support/stage.h"
#include "support/unused_switch.h"

namespace kelmar::testing {
namespace {

// The defaults are what a run without arguments gives, so a row names just what differs.
// Designated initializers must follow the order of these fields. A row without a code is accepted,
// and its output must be empty.
struct FormCase {
  std::vector<std::string> args;
  std::optional<int> code;
  std::string output;  // when the run ends
  std::string diffBase = "NODEDIFF.A";
  std::string listBase = "NODELIST.A";
  bool singleFile = false;
  std::string directory;  // empty when no directory was taken
  bool unarchived = false;
};

// The options the arguments give, or how the refusal shows.
struct Classified {
  // Default options when the arguments were refused.
  Options options;
  // No code and no output when the arguments were accepted.
  StageResult result;
};

// The form tables show paths as DOS did, in upper case, as a system that ignores the case
// of names shows them; APathIsShownAsTypedWhereCaseTellsNamesApart has the other kind.
constexpr PathSyntax kNamesIgnoreCase{.namesIgnoreCase = true};

Classified Classify(FakeHost& host, const std::vector<std::string>& args,
                    PathSyntax syntax = kNamesIgnoreCase) {
  FileArea area(host, syntax);
  Result<Options> classified = ClassifyArguments(area, args);
  if (!classified.ok()) return {Options{}, ShowRefusal(classified)};
  return {classified.value(), {}};
}

// The archived base names, which /N leaves as they were.
std::string DiffBase(Options options) {
  // options is a copy, so the caller's flag stays set and can still be compared. With it cleared,
  // the base keeps its letter: "/D /N nd nl" gives "ND.D" and "NL.D".
  options.unarchived = false;
  return WeeklyBase(options.diffStem, options);
}
std::string ListBase(Options options) {
  options.unarchived = false;
  return WeeklyBase(options.listStem, options);
}

TEST(ClassifyArguments, EveryFormAndEveryFailure) {
  const std::string help = HelpScreen();
  const std::vector<std::string> six(6, "/A");
  const FormCase cases[] = {
      {.args = {}},
      {.args = {"/Z"}, .diffBase = "NODEDIFF.Z", .listBase = "NODELIST.Z"},
      {.args = {"area"}, .directory = "AREA"},
      {.args = {"nd"}, .diffBase = "ND.A", .singleFile = true},
      {.args = {"nodediff99"},  // as the path test left it
       .code = 2,
       .output = StemTooLong("Filename", "NODEDIFF99")},
      {.args = {"/Z", "/D"}, .diffBase = "NODEDIFF.D", .listBase = "NODELIST.D"},
      {.args = {"/Z", "area"},
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .directory = "AREA"},
      {.args = {"/Z", "nd"}, .diffBase = "ND.Z", .listBase = "NODELIST.Z", .singleFile = true},
      {.args = {"nd", "area"}, .diffBase = "ND.A", .singleFile = true, .directory = "AREA"},
      {.args = {"nd", "nl"},
       .diffBase = "ND.A",
       .listBase = "NL.A"},  // nl is an existing plain file
      {.args = {"nd", "nx"}, .diffBase = "ND.A", .listBase = "NX.A"},
      {.args = {"nodex", "/A"}, .diffBase = "NODEX.A", .listBase = "/A.A"},
      {.args = {"longareaname", "nd"},
       .code = 2,
       .output = StemTooLong("Filename1", "longareaname")},
      {.args = {"nodediff99", "nl"}, .code = 2, .output = StemTooLong("Filename1", "nodediff99")},
      {.args = {"nd", "nodelist99"}, .code = 2, .output = StemTooLong("Filename2", "nodelist99")},
      {.args = {"/A", "/N", "/H"}, .diffBase = "/H.A", .singleFile = true, .unarchived = true},
      {.args = {"/A", "/D", "D:\\NODES\\WEEKLY"},
       .code = 2,
       .output = StemTooLong("Filename", "D:\\NODES\\WEEKLY")},
      {.args = {"/A", "/D", "area"},  // never a directory here
       .diffBase = "AREA.D",
       .listBase = "NODELIST.D",
       .singleFile = true},
      {.args = {"/Z", "nd", "nl"}, .diffBase = "ND.Z", .listBase = "NL.Z"},
      {.args = {"/Z", "nd", "area"},
       .diffBase = "ND.Z",
       .listBase = "NODELIST.Z",
       .singleFile = true,
       .directory = "AREA"},
      {.args = {"a", "b", "area"}, .diffBase = "A.A", .listBase = "B.A", .directory = "AREA"},
      {.args = {"a", "b", "c"}, .code = 2, .output = MissingPath("C")},
      {.args = {"a", "b", "c:\\x"}, .code = 2, .output = InvalidSubdirectory("C:\\X")},
      {.args = {"x", "/A", "y", "z"}, .code = 7, .output = help},
      {.args = {"/A", "nd", "nl", "area"},
       .diffBase = "ND.A",
       .listBase = "NL.A",
       .directory = "AREA"},
      {.args = {"/A", "nd", "nl", "nowhere"}, .code = 2, .output = MissingPath("NOWHERE")},
      {.args = {"/A", "nd", "nl", "C:\\NOWHERE"},
       .code = 2,
       .output = InvalidSubdirectory("C:\\NOWHERE")},
      {.args = {"/D", "/N", "nd", "nl"},
       .diffBase = "ND.D",
       .listBase = "NL.D",
       .unarchived = true},
      {.args = {"/D", "/N", "nd", "area"},
       .diffBase = "ND.D",
       .listBase = "NODELIST.D",
       .singleFile = true,
       .directory = "AREA",
       .unarchived = true},
      {.args = {"/A", "x", "y", "z", "w"}, .code = 7, .output = help},
      {.args = {"x", "y", "z", "w", "v"}, .code = 7, .output = help},
      {.args = {"/A", "/N", "/Z", "x", "area"},
       .diffBase = "/Z.A",
       .listBase = "X.A",
       .directory = "AREA",
       .unarchived = true},
      {.args = {"/A", "/N", "nd", "nl", "nowhere"}, .code = 2, .output = MissingPath("NOWHERE")},
      {.args = six, .code = 7, .output = help},
      {.args = {"/H", "nd"}, .code = 7, .output = help},
      {.args = {UnusedSwitch(), "nd"}, .code = 7, .output = InvalidSwitch()},
      {.args = {"nd", "/H"}, .diffBase = "ND.A", .listBase = "/H.A"},
      // An absolute path holds a second '/', which no switch does.
      {.args = {"/srv/bbs/nodes"}, .directory = "/SRV/BBS/NODES"},
      {.args = {"/Z", "/srv/bbs/nodes"},
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .directory = "/SRV/BBS/NODES"},
      {.args = {"nd", "/srv/bbs/nodes/"},
       .diffBase = "ND.A",
       .singleFile = true,
       .directory = "/SRV/BBS/NODES/"},
      {.args = {"/Z", "nd", "nl", "/srv/bbs/nodes"},
       .diffBase = "ND.Z",
       .listBase = "NL.Z",
       .directory = "/SRV/BBS/NODES"},
      {.args = {"/srv/"}, .directory = "/SRV/"},
      {.args = {"/srv"}, .code = 7, .output = InvalidSwitch()},
      {.args = {"/Z", "nd", "nl", "/no/such"}, .code = 2, .output = MissingPath("/NO/SUCH")},
      // A '/' after the first character makes a path of it, never a stem: where no
      // directory of that name is, the path is missing, as it is in the last place.
      {.args = {"/a/b"}, .code = 2, .output = MissingPath("/A/B")},
      {.args = {"/no/such/area"}, .code = 2, .output = MissingPath("/NO/SUCH/AREA")},
      {.args = {"/Z", "/srv/bbs/nodez"}, .code = 2, .output = MissingPath("/SRV/BBS/NODEZ")},
      {.args = {"bbs/nodez"}, .code = 2, .output = MissingPath("BBS/NODEZ")},
      {.args = {"nodes/"}, .code = 2, .output = MissingPath("NODES/")},
      {.args = {"area/"}, .directory = "AREA/"},
      {.args = {"nl/"}, .code = 2, .output = MissingPath("NL/")},  // a file, no directory
      {.args = {"nd", "nodes/"}, .code = 2, .output = MissingPath("NODES/")},
      {.args = {"/Z", "nd", "bbs/nodez"}, .code = 2, .output = MissingPath("BBS/NODEZ")},
      {.args = {"c:/x"}, .code = 2, .output = InvalidSubdirectory("C:/X")},
      // After two switches, a path is tried as the directory all the same.
      {.args = {"/Z", "/O1", "/srv/bbs/nodes"},
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .directory = "/SRV/BBS/NODES"},
      {.args = {"/A", "/N", "area/"}, .directory = "AREA/", .unarchived = true},
      {.args = {"/Z", "/O1", "/srv/bbs/nodez"}, .code = 2, .output = MissingPath("/SRV/BBS/NODEZ")},
      {.args = {"/A", "/D", "c:/x"}, .code = 2, .output = InvalidSubdirectory("C:/X")},
      // In a stem's place too: paths are told apart before any stem is taken, and a
      // directory there is a form the command line does not have.
      {.args = {"a/b", "nl"}, .code = 2, .output = MissingPath("A/B")},
      {.args = {"a/b", "area"}, .code = 2, .output = MissingPath("A/B")},
      {.args = {"c:/x", "nl"}, .code = 2, .output = InvalidSubdirectory("C:/X")},
      {.args = {"/srv/bbs/nodes", "nd"}, .code = 7, .output = help},
      {.args = {"/Z", "/srv/bbs/nodes", "nd"}, .code = 7, .output = help},
      {.args = {"/Z", "a/b", "nl"}, .code = 2, .output = MissingPath("A/B")},
      {.args = {"a/b", "nl", "area"}, .code = 2, .output = MissingPath("A/B")},
      {.args = {"nd", "x/y", "area"}, .code = 2, .output = MissingPath("X/Y")},
      {.args = {"nodediff99", "x/y", "area"}, .code = 2, .output = MissingPath("X/Y")},
      {.args = {"/A", "/N", "a/b", "nl", "area"}, .code = 2, .output = MissingPath("A/B")},
      // Without a '/' inside, the rules of DOS names stand, DOS paths included.
      {.args = {"/Z", "bbs\\nodez"}, .code = 2, .output = StemTooLong("Filename", "BBS\\NODEZ")},
      {.args = {"nd", "\\nodes"}, .diffBase = "ND.A", .listBase = "\\NODES.A"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    FakeHost host;
    host.AddDirectory("area");
    host.AddDirectory("longareaname");
    host.AddFile("nl", "");
    host.AddDirectory("/srv");
    host.AddDirectory("/srv/bbs");
    host.AddDirectory("/srv/bbs/nodes");
    auto [options, result] = Classify(host, c.args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.output, c.output);
    if (c.code) continue;
    EXPECT_EQ(DiffBase(options), c.diffBase);
    EXPECT_EQ(ListBase(options), c.listBase);
    EXPECT_EQ(options.singleFile, c.singleFile);
    EXPECT_EQ(options.directory, c.directory);
    EXPECT_EQ(options.unarchived, c.unarchived);
  }
}

// Upper-cased, a path names another where case tells names apart: there it is shown as
// typed, in the directory the messages name and in a refusal.
TEST(ClassifyArguments, APathIsShownAsTypedWhereCaseTellsNamesApart) {
  struct Case {
    PathSyntax syntax;
    std::vector<std::string> args;
    std::string directory;
    std::string output;  // a refusal's, or nothing
  };
  const Case cases[] = {
      {kPosixPaths, {"/srv/bbs/Nodes"}, "/srv/bbs/Nodes", ""},
      {kPosixPaths, {"/Z", "/srv/bbs/nodez"}, "", MissingPath("/srv/bbs/nodez")},
      {kPosixPaths, {"nd", "nl", "nowhere"}, "", MissingPath("nowhere")},
      {kPosixPaths, {"c:\\x"}, "", InvalidSubdirectory("c:\\x")},
      {kWindowsPaths, {"/srv/bbs/Nodes"}, "/SRV/BBS/NODES", ""},
      {kWindowsPaths, {"/Z", "/srv/bbs/nodez"}, "", MissingPath("/SRV/BBS/NODEZ")},
      {kWindowsPaths, {"c:\\x"}, "", InvalidSubdirectory("C:\\X")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    FakeHost host;
    host.AddDirectory("/srv");
    host.AddDirectory("/srv/bbs");
    host.AddDirectory("/srv/bbs/Nodes");
    auto [options, result] = Classify(host, c.args, c.syntax);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(options.directory, c.directory);
  }
}

struct DashCase {
  std::vector<std::string> args;
  std::size_t dashSwitches;  // how many of the arguments stood before "--"
  std::optional<int> code;
  std::string output;
  std::string diffBase = "NODEDIFF.A";
  std::string listBase = "NODELIST.A";
  bool singleFile = false;
  std::string directory;
  bool unarchived = false;
  int offset = 0;
  std::optional<std::string> newsBase;
};

// Before "--" a '-' begins a switch as '/' does, in the places a switch may stand; it is
// never a stem, and "-" alone is refused. After "--" a '-' is an argument's first character
// like any other.
TEST(ClassifyArguments, ADashIsASwitchBeforeTheDoubleDash) {
  const std::string help = HelpScreen();
  const DashCase cases[] = {
      {.args = {"-Z"}, .dashSwitches = 1, .diffBase = "NODEDIFF.Z", .listBase = "NODELIST.Z"},
      {.args = {"-z", "-n"},
       .dashSwitches = 2,
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .unarchived = true},
      {.args = {"-O1", "/Z"},
       .dashSwitches = 2,
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .offset = 1},
      {.args = {"/D", "-Fsnews"},
       .dashSwitches = 2,
       .diffBase = "NODEDIFF.D",
       .listBase = "NODELIST.D",
       .newsBase = "SNEWS"},
      {.args = {"-Z", "nd", "nl", "area"},
       .dashSwitches = 4,
       .diffBase = "ND.Z",
       .listBase = "NL.Z",
       .directory = "AREA"},
      {.args = {"-A", "-Z", "area"},
       .dashSwitches = 3,
       .diffBase = "AREA.Z",
       .listBase = "NODELIST.Z",
       .singleFile = true},
      {.args = {"-nodes", "area"}, .dashSwitches = 2, .directory = "AREA", .unarchived = true},
      // Refused as the switch with '/' is.
      {.args = {"-h"}, .dashSwitches = 1, .code = 7, .output = help},
      {.args = {"-?"}, .dashSwitches = 1, .code = 7, .output = help},
      {.args = {"-help", "nd"}, .dashSwitches = 2, .code = 7, .output = help},
      {.args = {"-v"}, .dashSwitches = 1, .code = 7, .output = InvalidSwitch()},
      {.args = {"-q", "nd"}, .dashSwitches = 2, .code = 7, .output = InvalidSwitch()},
      {.args = {"/A", "--x"}, .dashSwitches = 2, .code = 7, .output = InvalidSwitch()},
      {.args = {"-O7"}, .dashSwitches = 1, .code = 7, .output = InvalidOffset()},
      {.args = {"-Fx"}, .dashSwitches = 1, .code = 2, .output = NewsBaseTooShort("X")},
      // Never a stem: where no switch may stand it is a form the command line lacks.
      {.args = {"nd", "-Z"}, .dashSwitches = 2, .code = 7, .output = help},
      {.args = {"nd", "nl", "-v"}, .dashSwitches = 3, .code = 7, .output = help},
      {.args = {"-A", "-Z", "-N"}, .dashSwitches = 3, .code = 7, .output = help},
      {.args = {"/A", "/Z", "nd", "nl", "-x"}, .dashSwitches = 5, .code = 7, .output = help},
      // "-" alone, wherever it stands before "--".
      {.args = {"-"}, .dashSwitches = 1, .code = 2, .output = LoneDash()},
      {.args = {"/Z", "-"}, .dashSwitches = 2, .code = 2, .output = LoneDash()},
      {.args = {UnusedSwitch(), "-"}, .dashSwitches = 2, .code = 2, .output = LoneDash()},
      {.args = {"nd", "nl", "-"}, .dashSwitches = 3, .code = 2, .output = LoneDash()},
      // A '/' after the first character makes a path, as it does after a '/'.
      {.args = {"-nodes/x"}, .dashSwitches = 1, .code = 2, .output = MissingPath("-NODES/X")},
      {.args = {"-area/"}, .dashSwitches = 1, .directory = "-AREA/"},
      {.args = {"-/"}, .dashSwitches = 1, .code = 2, .output = MissingPath("-/")},
      // After "--" DOS has its say: a stem or the directory.
      {.args = {"-Z"}, .dashSwitches = 0, .diffBase = "-Z.A", .singleFile = true},
      {.args = {"/Z", "-area"},
       .dashSwitches = 1,
       .diffBase = "NODEDIFF.Z",
       .listBase = "NODELIST.Z",
       .directory = "-AREA"},
      {.args = {"-"}, .dashSwitches = 0, .diffBase = "-.A", .singleFile = true},
      {.args = {"nd", "-x"}, .dashSwitches = 1, .diffBase = "ND.A", .listBase = "-X.A"},
  };
  for (const DashCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + std::to_string(c.dashSwitches));
    FakeHost host;
    host.AddDirectory("area");
    host.AddDirectory("-area");
    FileArea area(host, kNamesIgnoreCase);
    Result<Options> classified = ClassifyArguments(area, c.args, c.dashSwitches);
    StageResult result;
    result = ShowRefusal(classified);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.output, c.output);
    if (c.code) continue;
    const Options& options = classified.value();
    EXPECT_EQ(DiffBase(options), c.diffBase);
    EXPECT_EQ(ListBase(options), c.listBase);
    EXPECT_EQ(options.singleFile, c.singleFile);
    EXPECT_EQ(options.directory, c.directory);
    EXPECT_EQ(options.unarchived, c.unarchived);
    EXPECT_EQ(options.offset, c.offset);
    EXPECT_EQ(options.newsBase, c.newsBase);
  }
}

// "nodex" would also fit as a stem, and is one in the table above, where no such directory exists.
// As the only argument it is tried as a directory first, so singleFile must stay off.
TEST(ClassifyArguments, ADirectoryOfTheStemsNameIsTakenAsTheDirectory) {
  FakeHost host;
  host.AddDirectory("nodex");
  Options options = Classify(host, {"nodex"}).options;
  EXPECT_FALSE(options.singleFile);
  EXPECT_EQ(options.directory, "NODEX");
}

TEST(ClassifyArguments, ALongArgumentIsHeldWholeAndChangesNothingElse) {
  FakeHost host;
  std::string huge(5000, 'q');
  auto [options, result] = Classify(host, {"/Z", huge});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, StemTooLong("Filename", std::string(5000, 'Q')));
  // The run ends with the options it began with: the listing's name and no directory.
  EXPECT_EQ(options.listingName, "FILES.BBS");
  EXPECT_EQ(options.directory, "");
}

}  // namespace
}  // namespace kelmar::testing
