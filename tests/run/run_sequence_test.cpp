#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "support/area.h"

namespace kelmar::testing {
namespace {

const std::string kEntries = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n";

// Memory that runs out (or any other exception) at whatever host call ends the run with the
// disk-error line and exit code 1, and the listing is left as it was: no change held when
// the exception came is written afterwards.
TEST(RunToEnd, AnExceptionAnywhereIsADiskError) {
  struct Case {
    HostCall at;
    int nth = 1;  // which call of that kind throws
    bool badAlloc = true;
    std::vector<std::string> weeklyFiles = {"NODEDIFF.A31", "NODELIST.A31"};
  };
  const Case cases[] = {
      {.at = HostCall::kClock},
      {.at = HostCall::kVariable, .nth = 2},  // KELMAR; the first is the console's,
      {.at = HostCall::kStat},
      {.at = HostCall::kList, .weeklyFiles = {"nodediff.a31", "nodelist.a31"}},  // found by listing
      {.at = HostCall::kOpen},
      {.at = HostCall::kStatus},
      {.at = HostCall::kRead},
      {.at = HostCall::kSize},
      {.at = HostCall::kOutput},  // the banner, sent before the listing is opened
      {.at = HostCall::kRead, .badAlloc = false},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(kEntries, c.weeklyFiles);
    int seen = 0;
    host.fault = [&](HostCall op) -> bool {
      if (op != c.at || ++seen != c.nth) return false;
      if (c.badAlloc) throw std::bad_alloc();
      throw std::runtime_error("unexpected");
    };
    Outcome out = RunFake(host);
    EXPECT_EQ(out.code, 1) << NameOf(c.at);
    EXPECT_TRUE(out.output.ends_with(DiskError())) << NameOf(c.at) << ": " << out.output;
    EXPECT_EQ(host.errors, c.badAlloc ? "kelmar: out of memory\n"
                                      : "kelmar: an unexpected failure stopped the run\n")
        << NameOf(c.at);
    EXPECT_EQ(host.Contents("FILES.BBS"), kEntries) << NameOf(c.at);
  }
}

// Once the commit has succeeded, memory running out while the report goes out changes
// nothing: everything shown was made before the first write, and the code says what
// became of the listing.
TEST(RunToEnd, AnExceptionAfterTheCommitLeavesTheCodeOfTheCommit) {
  FakeHost host = Area(kEntries);
  bool synced = false, thrown = false;
  host.fault = [&](HostCall op) -> bool {
    synced = synced || op == HostCall::kSync;
    if (synced && op == HostCall::kOutput && !thrown) {
      thrown = true;
      throw std::bad_alloc();
    }
    return false;
  };
  EXPECT_EQ(RunFake(host).code, 0);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n");
}

// When not even the disk-error line can be written, the code still says it.
TEST(RunToEnd, AnExceptionWhileReportingOneStillEndsWithCodeOne) {
  FakeHost host = Area(kEntries);
  host.fault = [&](HostCall op) -> bool {
    if (op == HostCall::kRead || op == HostCall::kOutput) throw std::bad_alloc();
    return false;
  };
  EXPECT_EQ(RunFake(host).code, 1);
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
}

// Memory that runs out while the ending itself is being shown: the disk-error line still
// goes out, as plain text, made before the run.
TEST(RunToEnd, AnExceptionWhileShowingTheEndingStillSaysSo) {
  FakeHost host = Area(kEntries);
  bool thrown = false, ending = false;
  host.fault = [&](HostCall op) -> bool {
    if (op == HostCall::kRead && !thrown) {
      thrown = true;
      throw std::bad_alloc();
    }
    if (op == HostCall::kOutput && thrown && !ending) {
      ending = true;
      throw std::bad_alloc();
    }
    return false;
  };
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 1);
  EXPECT_TRUE(out.output.ends_with(DiskError())) << out.output;
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
}

// Another program at work on the listing while the run has it open: at the moment the
// commit takes the lock (before its second look and the writes) or once the writes are
// synced. The run must never report success for writes that did not land in the listing
// as it now is.
TEST(Commit, AListingChangedDuringTheRunIsNeverReportedUpdated) {
  struct Case {
    const char* name;
    HostCall when;  // the host call at which the other program acts
    std::function<void(FakeHost&)> act;
    std::string listing;  // FILES.BBS afterwards
    std::string reason;   // the line on standard error
    std::string shown;    // the rewrites' lines: only those known to be in the file
    std::string ending = DiskError();
  };
  const std::string edited = "Header added\r\n" + kEntries;  // the entries moved on
  const Case cases[] = {
      {"EditedBeforeTheWrites", HostCall::kLock,
       [&](FakeHost& host) { host.Edit("FILES.BBS") = edited; }, edited,
       "kelmar: FILES.BBS changed during the run; nothing written\n", "", ChangedMeanwhile()},
      {"CutShortBeforeTheWrites", HostCall::kLock,
       [](FakeHost& host) { host.Edit("FILES.BBS").resize(14); }, kEntries.substr(0, 14),
       "kelmar: FILES.BBS changed during the run; nothing written\n", "", ChangedMeanwhile()},
      {"ReplacedBeforeTheWrites", HostCall::kLock,
       [](FakeHost& host) { host.Replace("FILES.BBS", kEntries); }, kEntries,
       "kelmar: FILES.BBS was replaced during the run; nothing written\n", "", ReplacedMeanwhile()},
      // Another program that takes no lock, at work while the writes go out: the file is
      // shorter than the scan saw it, or a line written is not the one the scan read. The
      // rewrites whose own bytes are there get their line.
      {"CutShortAfterTheWrites", HostCall::kSync,
       [](FakeHost& host) { host.Edit("FILES.BBS").resize(14); }, "NODEDIFF.A31 d",
       "kelmar: FILES.BBS changed while it was written; it may not hold the update\n",
       Changed("NODEDIFF.A24", "NODEDIFF.A31"), ChangedWhileWritten()},
      {"CutToNothingAtTheFirstWrite", HostCall::kWrite,
       [](FakeHost& host) { host.Edit("FILES.BBS").clear(); },
       "NODEDIFF.A31" + std::string(4, '\0') + "NODELIST.A31",
       "kelmar: FILES.BBS changed while it was written; it may not hold the update\n",
       Changed("NODEDIFF.A24", "NODEDIFF.A31") + Changed("NODELIST.A24", "NODELIST.A31"),
       ChangedWhileWritten()},
      {"LineEditedAtTheSync", HostCall::kSync,
       [](FakeHost& host) { host.Edit("FILES.BBS")[13] = 'D'; },
       "NODEDIFF.A31 D\r\nNODELIST.A31 l\r\n",
       "kelmar: FILES.BBS changed while it was written; it may not hold the update\n",
       Changed("NODEDIFF.A24", "NODEDIFF.A31") + Changed("NODELIST.A24", "NODELIST.A31"),
       ChangedWhileWritten()},
      // A file system that took the writes and the sync without keeping them.
      {"WritesLost", HostCall::kSync, [](FakeHost& host) { host.Edit("FILES.BBS") = kEntries; },
       kEntries,
       "kelmar: FILES.BBS was written and synced, but the bytes are not there when read back\n",
       ""},
      {"ReplacedAfterTheWrites", HostCall::kSync,
       [](FakeHost& host) { host.Replace("FILES.BBS", kEntries); }, kEntries,
       "kelmar: FILES.BBS was replaced while it was written; the file now at its name does not "
       "hold it\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = Area(kEntries);
    bool acted = false;
    host.meanwhile = [&](HostCall operation) {
      if (operation != c.when || acted) return;
      acted = true;
      c.act(host);
    };
    Outcome out = RunFake(host);
    EXPECT_TRUE(acted);
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(AfterBanner(out), kReportLines + c.shown + c.ending);
    EXPECT_EQ(host.errors, c.reason);
    EXPECT_EQ(host.Contents("FILES.BBS"), c.listing);
  }
}

// A host call that fails is said on standard error in the system's words, naming the path
// as the run opened it; standard output, the code and the listing are what they were, and
// stay so when standard error cannot be written either. Only another program's lock is
// waited for: a failure, of the lock call too, ends the run at once.
TEST(Reasons, AFailedHostCallIsSaidInTheSystemsWords) {
  struct Case {
    const char* name;
    HostCall fault;
    std::uint32_t error = 0;            // the failed call's error, when not the fake's usual one
    std::optional<HostCall> thenFails;  // a later call that fails too
    std::vector<std::string> weeklyFiles = {"NODEDIFF.A31", "NODELIST.A31"};
    int code;
    std::string reason;
  };
  const Case cases[] = {
      {.name = "DiskFull",
       .fault = HostCall::kWrite,
       .code = 1,
       .reason = "kelmar: FILES.BBS: write: No space left on device\n"},
      {.name = "TooLarge",
       .fault = HostCall::kWrite,
       .error = EFBIG,
       .code = 1,
       .reason = "kelmar: FILES.BBS: write: File too large\n"},
      {.name = "FirstFailureIsTheCause",
       .fault = HostCall::kWrite,
       .thenFails = HostCall::kSync,
       .code = 1,
       .reason = "kelmar: FILES.BBS: write: No space left on device\n"},
      {.name = "SyncFailed",
       .fault = HostCall::kSync,
       .code = 1,
       .reason = "kelmar: FILES.BBS: sync: Input/output error\n"},
      {.name = "ReadFailed",
       .fault = HostCall::kRead,
       .code = 1,
       .reason = "kelmar: FILES.BBS: read: Input/output error\n"},
      {.name = "ReadOnlyFileSystem",
       .fault = HostCall::kOpen,
       .error = EROFS,
       .code = 3,
       .reason = "kelmar: FILES.BBS: open for update: Read-only file system\n"},
      // A lock call or a look at the name that fails is no foreign lock and no replaced
      // file: the system's words say what it was.
      {.name = "LockFailed",
       .fault = HostCall::kLock,
       .code = 1,
       .reason = "kelmar: FILES.BBS: lock: Input/output error\n"},
      {.name = "LookUpFailed",
       .fault = HostCall::kLookUp,
       .error = EACCES,
       .code = 1,
       .reason = "kelmar: FILES.BBS: look up: Permission denied\n"},
      {.name = "AreaUnreadable",
       .fault = HostCall::kList,
       .weeklyFiles = {"nodediff.a31", "nodelist.a31"},  // found only by reading the area
       .code = 1,
       .reason = "kelmar: .: cannot read directory: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    for (bool errorsWritable : {true, false}) {
      FakeHost host = Area(kEntries, c.weeklyFiles);
      if (c.error) host.faultErrors[c.fault] = c.error;
      host.fault = [&](HostCall operation) {
        return operation == c.fault || operation == c.thenFails ||
               (!errorsWritable && operation == HostCall::kError);
      };
      Outcome out = RunFake(host);
      EXPECT_EQ(out.code, c.code);
      EXPECT_EQ(host.errors, errorsWritable ? c.reason : "");
      EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "error"), 1);
      EXPECT_EQ(host.pausedMilliseconds, 0);
      if (c.fault != HostCall::kSync) {
        EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
      }
      if (errorsWritable) output = out.output;
      EXPECT_EQ(out.output, output);
    }
  }
}

// The listing named by the path it was opened by, a directory given included.
TEST(Reasons, TheListingIsNamedByItsPathInTheArea) {
  FakeHost host = Area(kEntries);
  host.AddDirectory("/srv");
  host.AddDirectory("/srv/bbs");
  host.AddDirectory("/srv/bbs/nodes");
  host.AddFile("/srv/bbs/nodes/FILES.BBS", "NODEDIFF.Z24 d\r\nNODELIST.Z24 l\r\n");
  host.AddFile("/srv/bbs/nodes/NODEDIFF.Z31", "d");
  host.AddFile("/srv/bbs/nodes/NODELIST.Z31", "l");
  for (HostCall failing : {HostCall::kWrite, HostCall::kBusy}) {
    host.Edit("/srv/bbs/nodes/FILES.BBS") = "NODEDIFF.Z24 d\r\nNODELIST.Z24 l\r\n";
    host.errors.clear();
    host.fault = [&](HostCall operation) { return operation == failing; };
    Outcome out = RunFake(host, {"/Z", "/srv/bbs/nodes"});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(host.errors,
              failing == HostCall::kWrite
                  ? "kelmar: /srv/bbs/nodes/FILES.BBS: write: No space left on device\n"
                  : "kelmar: /srv/bbs/nodes/FILES.BBS is locked by another program; "
                    "nothing written\n");
  }
}

// An upload's line appended to the listing while it is written harms nothing: the bytes
// written are there when read back, in the file the name leads to.
TEST(Commit, AListingGrownWhileItIsWrittenIsUpdated) {
  FakeHost host = Area(kEntries);
  host.meanwhile = [&](HostCall operation) {
    if (operation == HostCall::kSync) host.Edit("FILES.BBS") += "UPLOAD.ZIP u\r\n";
  };
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(host.errors, "");
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\nUPLOAD.ZIP u\r\n");
}

// What no look can see: a program that takes no lock writes over an entry's own bytes just
// before the run's write of them. The run's write wins, the read-back finds the file as the
// scan read it with the rewrites in it, and the other program's bytes are lost.
TEST(Commit, AnEditOfAnEntrysOwnBytesJustBeforeItsWriteIsLost) {
  FakeHost host = Area(kEntries);
  bool edited = false;
  host.meanwhile = [&](HostCall operation) {
    if (operation != HostCall::kWrite || edited) return;
    edited = true;
    host.Edit("FILES.BBS").replace(0, 12, "NODEDIFF.A99");
  };
  Outcome out = RunFake(host);
  EXPECT_TRUE(edited);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n");
}

// The lock is waited for ten seconds, then the run gives up with nothing written; a lock
// let go within the wait is taken and the run goes on.
TEST(Commit, ALockHeldByAnotherProgramEndsTheRunWithNothingWritten) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/F"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    FakeHost host = Area("NODEDIFF.A24 d\r\nNODELIST.A24 l\r\nFNEWS412.ZIP n\r\n",
                         {"NODEDIFF.A31", "NODELIST.A31", "FNEWS413.ZIP"});
    host.fault = [](HostCall operation) { return operation == HostCall::kBusy; };
    Outcome out = RunFake(host, args);
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(AfterBanner(out), (args.empty() ? kReportLines : Using()) + Locked());
    EXPECT_EQ(host.errors, "kelmar: FILES.BBS is locked by another program; nothing written\n");
    EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\nFNEWS412.ZIP n\r\n");
    EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "write"), 0);
    EXPECT_EQ(host.pausedMilliseconds, 10000);
  }
  FakeHost host = Area(kEntries);
  int busy = 0;
  host.fault = [&](HostCall operation) { return operation == HostCall::kBusy && ++busy <= 499; };
  EXPECT_EQ(RunFake(host).code, 0);
  EXPECT_EQ(host.pausedMilliseconds, 499 * 20);
}

// A listing open in another program that shares it with none (a Windows sharing
// violation) cannot even be read: the open waits for it as the commit waits for a lock, real
// and dry run alike. Held throughout, the run ends as under a lock held throughout, nothing
// read or written; let go within the wait, the run goes on as if it had never been held.
TEST(Commit, AListingOpenInAProgramThatSharesItWithNoneIsWaitedForAsALock) {
  for (bool dry : {false, true}) {
    for (bool letGo : {false, true}) {
      SCOPED_TRACE(std::string(dry ? "dry" : "real") + (letGo ? ", let go" : ", held"));
      FakeHost host = Area(kEntries);
      int refused = 0;
      host.fault = [&](HostCall operation) {
        return operation == HostCall::kUnshared && (!letGo || ++refused <= 499);
      };
      Outcome out =
          RunFake(host, dry ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
      if (letGo) {
        EXPECT_EQ(out.code, 0) << out.output;
        EXPECT_EQ(host.pausedMilliseconds, 499 * 20);
        EXPECT_EQ(host.Contents("FILES.BBS"),
                  dry ? kEntries : "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n");
        EXPECT_EQ(host.errors, "");
        continue;
      }
      EXPECT_EQ(out.code, 1);
      EXPECT_EQ(AfterBanner(out), Locked());
      EXPECT_EQ(host.errors, "kelmar: FILES.BBS is locked by another program; nothing written\n");
      EXPECT_EQ(host.pausedMilliseconds, 10000);
      EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
      for (const char* call : {"read", "write"}) {
        EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), call), 0) << call;
      }
    }
  }
}

// The host's open that finds the name no longer leading to what it looked at (on POSIX
// without /proc: a file or link put in its place between the walk and the reopen) opens
// nothing, and the run says the listing changed while it was opened, real and dry run.
TEST(Commit, AListingChangedWhileItIsOpenedIsNotOpened) {
  struct MovedAtTheOpen : FakeHost {
    HostResult<std::unique_ptr<HostFile>> OpenReadWrite(const std::string&) override {
      return HostStatus::Answer(HostStatus::Kind::kMoved);
    }
  };
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry" : "real");
    MovedAtTheOpen host;
    host.AddFile("FILES.BBS", kEntries);
    host.AddFile("NODEDIFF.A31", "");
    host.AddFile("NODELIST.A31", "");
    Outcome out =
        RunFake(host, dry ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
    EXPECT_EQ(out.code, 3);
    EXPECT_EQ(host.errors, "kelmar: FILES.BBS: changed while it was opened; not opened\n");
  }
}

// Nothing reaches the console from the scan to the close: a terminal paused there would
// hold the run with the listing read and not yet written.
TEST(Commit, NothingIsShownBetweenTheScanAndTheClose) {
  FakeHost host = Area(kEntries);
  ASSERT_EQ(RunFake(host).code, 0);
  const std::vector<std::string>& ops = host.operations;
  auto firstRead = std::find(ops.begin(), ops.end(), "read");
  auto close = std::find(firstRead, ops.end(), "close");
  ASSERT_NE(close, ops.end());
  EXPECT_EQ(std::find(firstRead, close, "output"), close);
}

// --dry-run goes through the whole run, the listing opened for update, and ends with the
// code the real run would give; nothing is written or synced, and an update it would make
// is said to be one.
TEST(DryRun, EndsAsTheRealRunWouldAndWritesNothing) {
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> args;
    bool writable = true;
    int code;
    std::string tail;  // after the banner
  };
  const Case cases[] = {
      {.name = "WouldUpdate",
       .listing = kEntries,
       .code = 0,
       .tail = kReportLines + Changed("NODEDIFF.A24", "NODEDIFF.A31") +
               Changed("NODELIST.A24", "NODELIST.A31") + WouldUpdate()},
      {.name = "WouldCompleteAHalfUpdate",
       .listing = "NODEDIFF.A31 d\r\nNODELIST.A24 l\r\n",
       .code = 0,
       .tail = kReportLines + Changed("NODELIST.A24", "NODELIST.A31") + WouldUpdate()},
      {.name = "News",
       .listing = "FNEWS412.ZIP n\r\n",
       .args = {"/F"},
       .code = 0,
       .tail = Using() + Changed("FNEWS412.ZIP", "FNEWS413.ZIP") + WouldUpdate()},
      {.name = "AlreadyUpdated",
       .listing = "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n",
       .code = 6,
       .tail = kReportLines + AlreadyUpdated()},
      {.name = "ReadOnly",
       .listing = kEntries,
       .writable = false,
       .code = 3,
       .tail = NotFoundHere("FILES.BBS")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = Area("", {"NODEDIFF.A31", "NODELIST.A31", "FNEWS413.ZIP"});
    host.AddFile("FILES.BBS", c.listing, c.writable);
    std::vector<std::string> args = {"--dry-run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome out = RunFake(host, args);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(AfterBanner(out), c.tail);
    EXPECT_EQ(host.Contents("FILES.BBS"), c.listing);
    for (const char* call : {"write", "sync", "hold"}) {
      EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), call), 0) << call;
    }
    // A run that would write takes the lock as the real run does, and lets it go.
    EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "lock"),
              c.code == 0 ? 1 : 0);
  }
}

// A dry run asks what the real run asks before its writes, and ends as the real run ends
// when another program is at work on the listing: its lock held throughout (waited for as
// long), the listing edited, cut short or replaced once the scan is done, the lock call
// failing. Only the dry run leaves the listing as it found it.
TEST(DryRun, EndsAsTheRealRunWhenAnotherProgramIsAtWork) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> act;  // at the lock
    std::optional<HostCall> failing;
    int code = 1;
    std::string reason;
  };
  const std::string changed = "kelmar: FILES.BBS changed during the run; nothing written\n";
  const Case cases[] = {
      {.name = "Unhindered", .act = [](FakeHost&) {}, .code = 0},
      {.name = "Locked",
       .act = [](FakeHost&) {},
       .failing = HostCall::kBusy,
       .reason = "kelmar: FILES.BBS is locked by another program; nothing written\n"},
      {.name = "LockFails",
       .act = [](FakeHost&) {},
       .failing = HostCall::kLock,
       .reason = "kelmar: FILES.BBS: lock: Input/output error\n"},
      {.name = "EntryEdited",
       .act = [](FakeHost& host) { host.Edit("FILES.BBS")[11] = '5'; },
       .reason = changed},
      {.name = "LineEdited",
       .act = [](FakeHost& host) { host.Edit("FILES.BBS")[13] = 'D'; },
       .reason = changed},
      {.name = "CutShortAfterTheEntries",
       .act = [](FakeHost& host) { host.Edit("FILES.BBS").resize(kEntries.size()); },
       .reason = changed},
      {.name = "Replaced",
       .act = [](FakeHost& host) { host.Replace("FILES.BBS", kEntries + "X y\r\n"); },
       .reason = "kelmar: FILES.BBS was replaced during the run; nothing written\n"},
  };
  for (const Case& c : cases) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dry ? " dry" : " real"));
      FakeHost host = Area(kEntries + "X y\r\n");
      bool acted = false;
      host.meanwhile = [&](HostCall operation) {
        if (operation != HostCall::kLock || acted) return;
        acted = true;
        c.act(host);
      };
      host.fault = [&](HostCall operation) { return c.failing && operation == *c.failing; };
      Outcome out =
          RunFake(host, dry ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
      EXPECT_TRUE(acted);
      EXPECT_EQ(out.code, c.code);
      EXPECT_EQ(host.errors, c.reason);
      if (c.failing == HostCall::kBusy) {
        EXPECT_EQ(host.pausedMilliseconds, 10000);
      }
      if (dry) {
        EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "write"), 0);
        EXPECT_TRUE(out.output.ends_with(c.code == 0 ? WouldUpdate() : "")) << out.output;
      }
    }
  }
}

// --help and --version

const std::string kLongOptionEntries =
    "NODEDIFF.A24 Weekly nodediff\r\nNODELIST.A24 Weekly nodelist\r\n";
const std::string kUpdated = "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n";

// Their text is all the long options do, so losing any part of it is a failure: each of
// their writes to standard output is failed alone in turn.
TEST(LongOptions, EndWithOneWhenAnyWriteOfTheirTextFails) {
  for (const char* option : {"--version", "--help"}) {
    FakeHost clean = Area(kLongOptionEntries);
    EXPECT_EQ(RunFake(clean, {option}).code, 0) << option;
    auto writes = std::count(clean.operations.begin(), clean.operations.end(), "output");
    ASSERT_GT(writes, 0) << option;
    for (decltype(writes) failed = 1; failed <= writes; ++failed) {
      FakeHost host = Area(kLongOptionEntries);
      decltype(writes) seen = 0;
      host.fault = [&](HostCall operation) {
        return operation == HostCall::kOutput && ++seen == failed;
      };
      EXPECT_EQ(RunFake(host, {option}).code, 1)
          << option << ": write " << failed << " of " << writes << " failed";
      EXPECT_EQ(host.Contents("FILES.BBS"), kLongOptionEntries) << option;
    }
  }
}

struct DosCase {
  std::vector<std::string> args;
  int code;
  std::string listing = kLongOptionEntries;  // afterwards
};

// A DOS-style run reports what became of the listing, whether or not its messages could be
// shown: an update that reached the file is still 0.
TEST(LongOptions, DosStyleRunsKeepTheirCodesWhenNoOutputGoesOut) {
  const DosCase cases[] = {
      {.args = {}, .code = 0, .listing = kUpdated},
      {.args = {"/Z"}, .code = 4},
      {.args = {"nodediff99"}, .code = 2},
      {.args = {"/h"}, .code = 7},
  };
  for (const DosCase& c : cases) {
    FakeHost host = Area(kLongOptionEntries);
    host.fault = [](HostCall operation) { return operation == HostCall::kOutput; };
    std::string args = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_EQ(RunFake(host, c.args).code, c.code) << args;
    EXPECT_EQ(host.Contents("FILES.BBS"), c.listing) << args;
  }
}

}  // namespace
}  // namespace kelmar::testing
