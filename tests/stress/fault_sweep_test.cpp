// Every host call of a run made to fail in turn, the first, then the second, and so on
// until a run meets no fault; then, as a disk that stays full or a descriptor that stays
// bad, every call of one kind failing from its first, second, ... call on. Each run must
// end with a code that tells the truth about the listing and leave the listing untouched
// or exactly as far as it was written.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <set>

#include "support/area.h"
#include "text/window_reader.h"

namespace kelmar::testing {
namespace {

// The calls whose failure the system explains; the others (a lock held, a name that
// leads elsewhere now) the run explains in its own words.
const std::set<HostCall> kSaidInTheSystemsWords = {
    HostCall::kOpen,  HostCall::kRead, HostCall::kWrite,  HostCall::kSync,
    HostCall::kClose, HostCall::kList, HostCall::kStat,   HostCall::kStatus,
    HostCall::kSize,  HostCall::kLock, HostCall::kLookUp, HostCall::kHold};
// The calls whose failure changes neither the code nor the listing: the console and its
// questions (is it a terminal, in UTF-8) change what is shown, never what happens to the
// listing; a lock found held once, or the listing found open in a program that shares it
// with none, is tried again; the log is only a record.
const std::set<HostCall> kNeverChangeTheOutcome = {
    HostCall::kOutput,   HostCall::kError,    HostCall::kTerminal,
    HostCall::kLocale,   HostCall::kVariable, HostCall::kBusy,
    HostCall::kUnshared, HostCall::kAppend,   HostCall::kFullPath};

struct SweepCase {
  const char* name;
  std::string listing;
  std::vector<std::string> args;
  std::vector<std::string> files;
};

const std::vector<SweepCase>& SweepCases() {
  static const std::vector<SweepCase> cases = [] {
    std::string big;
    while (big.size() < 3 * WindowReader::kWindowSize) {
      big += "FILE0001.ZIP  a file of the area\r\n";
    }
    return std::vector<SweepCase>{
        {.name = "TwoEntries", .listing = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n"},
        {.name = "FarApart", .listing = "NODEDIFF.A24 d\r\n" + big + "NODELIST.A24 l\r\n"},
        {.name = "Logged",
         .listing = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n",
         .args = {"--log=kelmar.log"}},
        {.name = "Single", .listing = "ND.A24 d\r\n", .args = {"nd"}, .files = {"ND.A31"}},
        {.name = "News",
         .listing = big + "FNEWS512.ZIP n\r\n",
         .args = {"/F"},
         .files = {"FNEWS523.ZIP"}},
        {.name = "AlreadyUpdated", .listing = "NODEDIFF.A31 d\r\nNODELIST.A24 l\r\n"},
        {.name = "NoEntry", .listing = big},
    };
  }();
  return cases;
}

FakeHost SweepArea(const SweepCase& c) {
  std::vector<std::string> files = {"NODEDIFF.A31", "NODELIST.A31"};
  files.insert(files.end(), c.files.begin(), c.files.end());
  return Area(c.listing, files);
}

// One run of a sweep: the call that failed first, and whether standard error failed too.
struct FaultedRun {
  const SweepCase& sweep;
  int cleanCode;
  const std::string& finished;  // the listing after the run without faults
  HostCall failed;
  bool errorFailed;
  bool fromThenOn;  // every later call of the kind failed too
  std::string label;
};

void CheckRun(const FaultedRun& run, const Outcome& out, FakeHost& host) {
  const SweepCase& c = run.sweep;
  const std::string& label = run.label;
  const HostCall failed = run.failed;
  // A clock that cannot be read ends the run before anything is opened. A listing that
  // cannot be looked at or opened is one not found, but the same failure when the
  // written file is opened again to read it back is a disk error; a file area that
  // cannot be read is a disk error, since nobody can say whether the week's files are
  // there. A run that writes nothing (the entry current or missing) may keep its own
  // code when only the final close fails: the listing is untouched and the code is
  // true. A lock that stays held is given up, with nothing written. Every other failure
  // is a disk error.
  bool writesNothing = run.cleanCode == 5 || run.cleanCode == 6;
  const std::string& after = host.Contents("FILES.BBS");
  if ((failed == HostCall::kBusy || failed == HostCall::kUnshared) && run.fromThenOn) {
    EXPECT_EQ(out.code, 1) << label;
    EXPECT_EQ(after, c.listing) << label;
  } else if (kNeverChangeTheOutcome.count(failed)) {
    EXPECT_EQ(out.code, run.cleanCode) << label;
    EXPECT_EQ(after, run.finished) << label;
  } else if (failed == HostCall::kClock) {
    EXPECT_EQ(out.code, 1) << label;
    EXPECT_EQ(after, c.listing) << label;
  } else if (failed == HostCall::kOpen || failed == HostCall::kStatus) {
    bool refusedBefore = out.code == 3 && after == c.listing;
    bool failedReadingBack = out.code == 1 && after == run.finished && after != c.listing;
    EXPECT_TRUE(refusedBefore || failedReadingBack) << label << ": " << out.code;
  } else if (failed == HostCall::kStat || failed == HostCall::kList) {
    // A command-line word that is not a directory stays a stem when the path test
    // cannot look at it: then the run goes on exactly as without the fault.
    bool asClean = out.code == run.cleanCode && after == run.finished;
    EXPECT_TRUE(asClean || ((out.code == 1 || out.code == 3) && after == c.listing))
        << label << ": " << out.code;
  } else if (failed == HostCall::kClose && writesNothing) {
    EXPECT_TRUE(out.code == 1 || out.code == run.cleanCode) << label << ": " << out.code;
  } else {
    EXPECT_EQ(out.code, 1) << label;
  }
  // A failure that ends the run says why on standard error, in one line, and a failed
  // call of the file system in the system's words for it.
  if (out.code != run.cleanCode && !run.errorFailed && failed != HostCall::kError) {
    EXPECT_TRUE(host.errors.starts_with("kelmar: ") && host.errors.ends_with("\n") &&
                host.errors.find('\n') == host.errors.size() - 1)
        << label << ": " << host.errors;
    if (kSaidInTheSystemsWords.count(failed)) {
      std::string words = host.DescribeError(host.FaultError(failed));
      EXPECT_TRUE(host.errors.ends_with(": " + words + "\n")) << label << ": " << host.errors;
    }
  }
  // Writes go out in file order, so "as far as written" is the finished listing up to
  // some point and the original after it.
  ASSERT_EQ(after.size(), c.listing.size()) << label;
  std::size_t sameAsFinished = 0;  // how far it matches the finished listing
  while (sameAsFinished < after.size() && after[sameAsFinished] == run.finished[sameAsFinished]) {
    ++sameAsFinished;
  }
  std::size_t sameAsOriginalFrom = after.size();  // from where it matches the original
  while (sameAsOriginalFrom > 0 &&
         after[sameAsOriginalFrom - 1] == c.listing[sameAsOriginalFrom - 1]) {
    --sameAsOriginalFrom;
  }
  EXPECT_LE(sameAsOriginalFrom, sameAsFinished) << label;
}

struct Swept {
  std::set<HostCall> failedKinds;
  int runs = 0;  // that met a fault
};

// The sweep of one case: the nth call of the run failing alone, for n = 1, 2, ... or, with
// staying, every call of that kind from its nth on; until a run meets no fault.
Swept Sweep(const SweepCase& c, std::optional<HostCall> staying = std::nullopt) {
  FakeHost clean = SweepArea(c);
  int cleanCode = RunFake(clean, c.args).code;
  const std::string& finished = clean.Contents("FILES.BBS");
  Swept swept;
  for (std::size_t nth = 1;; ++nth) {
    FakeHost host = SweepArea(c);
    std::size_t count = 0;
    std::optional<HostCall> fails;
    // In every other run standard error cannot be written either, which must change
    // nothing: the reason is lost, the code is not.
    bool errorsFail = nth % 2 == 0 && staying != HostCall::kError, errorFailed = false;
    host.fault = [&](HostCall op) {
      if (op == HostCall::kError && errorsFail) return errorFailed = true;
      if (staying && op != *staying) return false;
      ++count;
      if (staying ? count < nth : count != nth) return false;
      fails = op;
      return true;
    };
    Outcome out = RunFake(host, c.args);
    if (!fails) {
      EXPECT_EQ(out.code, cleanCode) << c.name;
      break;
    }
    ++swept.runs;
    swept.failedKinds.insert(*fails);
    if (errorFailed) swept.failedKinds.insert(HostCall::kError);
    std::string label =
        std::string(c.name) + ": " +
        (staying ? std::string(NameOf(*fails)) + " calls from call " : "operation ") +
        std::to_string(nth) + (staying ? " on" : std::string(" (") + NameOf(*fails) + ")");
    CheckRun({c, cleanCode, finished, *fails, errorFailed, staying.has_value(), label}, out, host);
  }
  return swept;
}

void ExpectEveryKindFailed(const std::set<HostCall>& seenKinds) {
  for (HostCall call : kAllHostCalls) {
    EXPECT_TRUE(seenKinds.count(call)) << NameOf(call) << " was never failed";
  }
}

TEST(FaultSweep, NoFailedOperationIsReportedAsSuccess) {
  std::set<HostCall> seenKinds;
  for (const SweepCase& c : SweepCases()) {
    Swept swept = Sweep(c);
    EXPECT_GT(swept.runs, 0) << c.name;
    seenKinds.insert(swept.failedKinds.begin(), swept.failedKinds.end());
    std::cout << c.name << ": " << swept.runs << " runs, each with one failed operation\n";
  }
  ExpectEveryKindFailed(seenKinds);
}

// As SQLite's tests can leave a fault in place once it has fired: the disk stays full, the
// descriptor stays bad, the lock stays held by the other program.
TEST(FaultSweep, NoFailedOperationIsReportedAsSuccessWhenTheFaultStays) {
  std::set<HostCall> seenKinds;
  for (const SweepCase& c : SweepCases()) {
    int runs = 0;
    for (HostCall kind : kAllHostCalls) {
      Swept swept = Sweep(c, kind);
      runs += swept.runs;
      seenKinds.insert(swept.failedKinds.begin(), swept.failedKinds.end());
    }
    std::cout << c.name << ": " << runs
              << " runs, each with one kind of call failing from then on\n";
  }
  ExpectEveryKindFailed(seenKinds);
}

}  // namespace
}  // namespace kelmar::testing
