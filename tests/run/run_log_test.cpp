#include "run/run_log.h"

#include <gtest/gtest.h>

#include <optional>

#include "run/ending.h"
#include "support/area.h"

namespace kelmar::testing {
namespace {

const std::string kEntries = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n";

// One line per run, whatever its end: the time, the program and its process, the area,
// the code and what it means.
TEST(RunLog, ALineForEveryExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after --log=RUN.LOG
    std::string listing = kEntries;
    std::vector<std::string> files = {"NODEDIFF.A31", "NODELIST.A31"};
    std::optional<HostCall> fault;  // a host call that fails
    int code;
    std::string says;  // after "kelmar[4242] "
  };
  const Case cases[] = {
      {.name = "Updated",
       .code = 0,
       .says = "/srv/bbs/nodes: 0 updated FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31, "
               "NODELIST.A24 -> NODELIST.A31"},
      {.name = "DryRun",
       .args = {"--dry-run"},
       .code = 0,
       .says = "/srv/bbs/nodes: 0 would update FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31, "
               "NODELIST.A24 -> NODELIST.A31 (dry run)"},
      {.name = "Locked",
       .fault = HostCall::kBusy,
       .code = 1,
       .says = "/srv/bbs/nodes: 1 in use: FILES.BBS is locked by another program; nothing "
               "written"},
      {.name = "BadStem",
       .args = {"nodediff99"},
       .code = 2,
       .says = "/srv/bbs/nodes: 2 bad argument"},
      {.name = "MissingArea",
       .args = {"/Z", "/srv/bbs/nodez"},
       .code = 2,
       .says = "/srv/bbs/nodez: 2 bad argument"},
      {.name = "MissingDrivePath",
       .args = {"c:\\nodez"},
       .code = 2,
       .says = "/srv/bbs/nodes/c:\\nodez: 2 bad argument"},
      {.name = "UnknownOption",
       .args = {"--frobnicate"},
       .code = 2,
       .says = "/srv/bbs/nodes: 2 unknown option --frobnicate"},
      {.name = "WriteFailed",
       .fault = HostCall::kWrite,
       .code = 1,
       .says = "/srv/bbs/nodes: 1 disk error: FILES.BBS: write: No space left on device"},
      {.name = "ListingCannotBeOpened",
       .fault = HostCall::kOpen,
       .code = 3,
       .says = "/srv/bbs/nodes: 3 no listing: FILES.BBS: open for update: Permission denied"},
      {.name = "NotYet",
       .files = {"NODEDIFF.A31"},
       .code = 4,
       .says = "/srv/bbs/nodes: 4 not yet: NODEDIFF.A31 or NODELIST.A31 not found"},
      {.name = "NoEntry",
       .listing = "NODEDIFF.A24 d\r\n",
       .code = 5,
       .says = "/srv/bbs/nodes: 5 no entry: NODEDIFF.A?? or NODELIST.A?? not in FILES.BBS"},
      {.name = "AlreadyUpdated",
       .listing = "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n",
       .code = 6,
       .says = "/srv/bbs/nodes: 6 already updated FILES.BBS"},
      {.name = "Help", .args = {"/h"}, .code = 7, .says = "/srv/bbs/nodes: 7 help shown"},
      {.name = "InTheAreaGiven",
       .args = {"/Z", "area"},
       .code = 4,
       .says = "/srv/bbs/nodes/area: 4 not yet: NODEDIFF.Z31 or NODELIST.Z31 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = Area(c.listing, c.files);
    host.AddDirectory("area");
    host.AddFile("area/FILES.BBS", kEntries);
    host.clock->hour = 6;
    host.clock->second = 1;
    if (c.fault) {
      host.fault = [&](HostCall operation) { return operation == c.fault; };
    }
    std::vector<std::string> args = {"--log=RUN.LOG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunFake(host, args).code, c.code);
    EXPECT_EQ(host.Contents("RUN.LOG"), "2024-05-14 06:00:01 kelmar[4242] " + c.says + "\n");
  }
}

// The clock is read once, and the line carries that reading: a run that began at 23:59:59
// logs the day whose files it looked for, though the clock has passed midnight by the time
// the line is made, whether before the commit or as the run ends.
TEST(RunLog, TheLineCarriesTheRunsOneReadingOfTheClock) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"Updated",
       {"NODEDIFF.A31", "NODELIST.A31"},
       0,
       "0 updated FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31, NODELIST.A24 -> NODELIST.A31"},
      {"NotYet", {"NODEDIFF.A31"}, 4, "4 not yet: NODEDIFF.A31 or NODELIST.A31 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = Area(kEntries, c.files);
    host.clock = LocalTime{2024, 5, 14, 2, 23, 59, 59};
    host.meanwhile = [&](HostCall call) {
      if (call == HostCall::kOpen) host.clock = LocalTime{2024, 5, 15, 3, 0, 0, 0};
    };
    EXPECT_EQ(RunFake(host, {"--log=RUN.LOG"}).code, c.code);
    EXPECT_EQ(host.Contents("RUN.LOG"),
              "2024-05-14 23:59:59 kelmar[4242] /srv/bbs/nodes: " + c.says + "\n");
  }
}

// Of the bytes a line may carry from a name, printable ASCII alone is written as it is;
// every other byte is \xNN: the C0 controls, DEL, and every byte from 0x80 on, where 0x9B
// starts a control sequence on an 8-bit terminal.
TEST(RunLog, OnlyPrintableAsciiIsWrittenAsItIs) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {std::string(1, '\0'), "\\x00"},
      {"\n\x1b", "\\x0A\\x1B"},
      {"\x1f", "\\x1F"},
      {" ~", " ~"},
      {"\x7f", "\\x7F"},
      {"\x80", "\\x80"},
      {"\x9b", "\\x9B"},
      {"\xff", "\\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeNonPrintable(c.text), c.shown) << c.shown;
}

// Every name a run shows on standard error or writes in its log has its control bytes
// (an escape, a line end, a DEL) escaped, whoever gave it: the log's own name, KELMAR's
// value, a long option, a stem, the listing's path and a weekly file's. Raw, they would act
// on the terminal that shows them, or split the run's one line in two.
TEST(RunLog, EveryNameOnStandardErrorAndInTheLogHasItsControlBytesEscaped) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> kelmar;  // the variable's value
    std::optional<HostCall> fault;
    int code;
    std::string errors;  // standard error
    std::string says;    // the log line after "kelmar[4242] "; empty: no line
  };
  const Case cases[] = {
      {.name = "LogsOwnName",
       .args = {"--log=RUN\x1b[2J.LOG"},
       .fault = HostCall::kAppend,
       .code = 0,
       .errors = "kelmar: RUN\\x1B[2J.LOG: cannot append: Permission denied\n"},
      {.name = "KelmarsValue",
       .args = {"--log=RUN.LOG"},
       .kelmar = "FILES\n.BBS",
       .code = 1,
       .errors = "kelmar: KELMAR=FILES\\x0A.BBS: not a plain DOS file name\n",
       .says = "/srv/bbs/nodes: 1 bad KELMAR: FILES\\x0A.BBS"},
      {.name = "LongOption",
       .args = {"--log=RUN.LOG", "--dry\x7frun"},
       .code = 2,
       .errors = "kelmar: --dry\\x7Frun: unknown option (kelmar --help shows them)\n",
       .says = "/srv/bbs/nodes: 2 unknown option --dry\\x7Frun"},
      {.name = "Stem",
       .args = {"--log=RUN.LOG", "node\x1b"},
       .code = 4,
       .says = "/srv/bbs/nodes: 4 not yet: NODE\\x1B.A31 not found"},
      {.name = "ListingNotARegularFile",
       .args = {"--log=RUN.LOG", "odd\x1b"},
       .code = 3,
       .errors = "kelmar: odd\\x1B/FILES.BBS: not a regular file\n",
       .says = "/srv/bbs/nodes/odd\\x1B: 3 no listing: odd\\x1B/FILES.BBS: not a regular file"},
      {.name = "ListingCannotBeRead",
       .args = {"--log=RUN.LOG", "bad\nline"},
       .fault = HostCall::kRead,
       .code = 1,
       .errors = "kelmar: bad\\x0Aline/FILES.BBS: read: Input/output error\n",
       .says = "/srv/bbs/nodes/bad\\x0Aline: 1 disk error: bad\\x0Aline/FILES.BBS: read: "
               "Input/output error"},
      {.name = "WeeklyFile",
       .args = {"--log=del\x7f/NODEDIFF.A31", "del\x7f"},
       .code = 2,
       .errors = "kelmar: del\\x7F/NODEDIFF.A31: the log is the weekly file "
                 "del\\x7F/NODEDIFF.A31; nothing written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = Area(kEntries);
    host.clock->hour = 6;
    host.clock->second = 1;
    host.AddDirectory("odd\x1b");
    host.AddDirectory("odd\x1b/FILES.BBS");
    for (const char* area : {"bad\nline", "del\x7f"}) {
      host.AddDirectory(area);
      host.AddFile(std::string(area) + "/FILES.BBS", kEntries);
      host.AddFile(std::string(area) + "/NODEDIFF.A31", "d");
      host.AddFile(std::string(area) + "/NODELIST.A31", "l");
    }
    if (c.kelmar) host.variables["KELMAR"] = *c.kelmar;
    if (c.fault) {
      host.fault = [&](HostCall operation) { return operation == c.fault; };
    }
    Outcome out = RunFake(host, c.args);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(host.errors, c.errors);
    EXPECT_EQ(out.output.find_first_of("\x1b\x7f"), std::string::npos);
    if (c.says.empty()) continue;
    EXPECT_EQ(host.Contents("RUN.LOG"), "2024-05-14 06:00:01 kelmar[4242] " + c.says + "\n");
  }
}

TEST(RunLog, AClockThatCannotBeReadStillGetsALine) {
  FakeHost host = Area(kEntries);
  host.clock = std::nullopt;
  EXPECT_EQ(RunFake(host, {"--log=RUN.LOG"}).code, 1);
  EXPECT_EQ(host.Contents("RUN.LOG"),
            "0000-00-00 00:00:00 kelmar[4242] /srv/bbs/nodes: 1 clock unreadable\n");
}

// A log that cannot be written is said on standard error, and changes neither the listing
// nor the code.
TEST(RunLog, ALogThatCannotBeWrittenChangesNothingElse) {
  FakeHost host = Area(kEntries);
  host.fault = [](HostCall operation) { return operation == HostCall::kAppend; };
  Outcome out = RunFake(host, {"--log=RUN.LOG"});
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n");
  EXPECT_EQ(host.errors, "kelmar: RUN.LOG: cannot append: Permission denied\n");
}

}  // namespace
}  // namespace kelmar::testing
