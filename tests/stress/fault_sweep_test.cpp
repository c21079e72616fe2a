// Every host call of a run made to fail in turn, the first, then the second, and so on
// until a run meets no fault: each run must end with a code that tells the truth about the
// listing and leave the listing untouched or exactly as far as it was written.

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
// listing; a lock found held once is tried again; the log is only a record.
const std::set<HostCall> kNeverChangeTheOutcome = {
    HostCall::kOutput,   HostCall::kError, HostCall::kTerminal, HostCall::kLocale,
    HostCall::kVariable, HostCall::kBusy,  HostCall::kAppend,   HostCall::kFullPath};

struct SweepCase {
  const char* name;
  std::string listing;
  std::vector<std::string> args;
  std::vector<std::string> files;
};

TEST(FaultSweep, NoFailedOperationIsReportedAsSuccess) {
  std::string big;
  while (big.size() < 3 * WindowReader::kWindowSize) {
    big += "FILE0001.ZIP  a file of the area\r\n";
  }
  const SweepCase cases[] = {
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
  std::set<HostCall> seenKinds;
  for (const SweepCase& c : cases) {
    std::vector<std::string> files = {"NODEDIFF.A31", "NODELIST.A31"};
    files.insert(files.end(), c.files.begin(), c.files.end());
    FakeHost clean = Area(c.listing, files);
    int cleanCode = RunFake(clean, c.args).code;
    const std::string& finished = clean.Contents("FILES.BBS");

    int faults = 0;
    std::set<HostCall> failedKinds;
    for (std::size_t failAt = 1;; ++failAt) {
      FakeHost host = Area(c.listing, files);
      std::size_t count = 0;
      std::optional<HostCall> fails;
      // In every other run standard error cannot be written either, which must change
      // nothing: the reason is lost, the code is not.
      bool errorsFail = failAt % 2 == 0, errorFailed = false;
      host.fault = [&](HostCall op) {
        if (op == HostCall::kError && errorsFail) return errorFailed = true;
        if (++count != failAt) return false;
        fails = op;
        return true;
      };
      Outcome out = RunFake(host, c.args);
      if (!fails) {
        EXPECT_EQ(out.code, cleanCode) << c.name;
        break;
      }
      ++faults;
      HostCall failed = *fails;
      failedKinds.insert(failed);
      if (errorFailed) failedKinds.insert(HostCall::kError);
      std::string label = std::string(c.name) + ": operation " + std::to_string(failAt) + " (" +
                          NameOf(failed) + ")";
      // A clock that cannot be read ends the run before anything is opened. A listing that
      // cannot be looked at or opened is one not found, but the same failure when the
      // written file is opened again to read it back is a disk error; a file area that
      // cannot be read is a disk error, since nobody can say whether the week's files are
      // there. A run that writes nothing (the entry current or missing) may keep its own
      // code when only the final close fails: the listing is untouched and the code is
      // true. Every other failure is a disk error.
      bool writesNothing = cleanCode == 5 || cleanCode == 6;
      const std::string& after = host.Contents("FILES.BBS");
      if (kNeverChangeTheOutcome.count(failed)) {
        EXPECT_EQ(out.code, cleanCode) << label;
        EXPECT_EQ(after, finished) << label;
      } else if (failed == HostCall::kClock) {
        EXPECT_EQ(out.code, 1) << label;
        EXPECT_EQ(after, c.listing) << label;
      } else if (failed == HostCall::kOpen || failed == HostCall::kStatus) {
        bool refusedBefore = out.code == 3 && after == c.listing;
        bool failedReadingBack = out.code == 1 && after == finished && after != c.listing;
        EXPECT_TRUE(refusedBefore || failedReadingBack) << label << ": " << out.code;
      } else if (failed == HostCall::kStat || failed == HostCall::kList) {
        // A command-line word that is not a directory stays a stem when the path test
        // cannot look at it: then the run goes on exactly as without the fault.
        bool asClean = out.code == cleanCode && after == finished;
        EXPECT_TRUE(asClean || ((out.code == 1 || out.code == 3) && after == c.listing))
            << label << ": " << out.code;
      } else if (failed == HostCall::kClose && writesNothing) {
        EXPECT_TRUE(out.code == 1 || out.code == cleanCode) << label << ": " << out.code;
      } else {
        EXPECT_EQ(out.code, 1) << label;
      }
      // A failure that ends the run says why on standard error, in one line, and a failed
      // call of the file system in the system's words for it.
      if (out.code != cleanCode && !errorFailed && failed != HostCall::kError) {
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
      while (sameAsFinished < after.size() && after[sameAsFinished] == finished[sameAsFinished]) {
        ++sameAsFinished;
      }
      std::size_t sameAsOriginalFrom = after.size();  // from where it matches the original
      while (sameAsOriginalFrom > 0 &&
             after[sameAsOriginalFrom - 1] == c.listing[sameAsOriginalFrom - 1]) {
        --sameAsOriginalFrom;
      }
      EXPECT_LE(sameAsOriginalFrom, sameAsFinished) << label;
    }
    EXPECT_GT(faults, 0) << c.name;
    seenKinds.insert(failedKinds.begin(), failedKinds.end());
    std::cout << c.name << ": " << faults << " runs, each with one failed operation\n";
  }
  // Every kind of host call was failed at least once somewhere in the sweep.
  for (HostCall call : kAllHostCalls) {
    EXPECT_TRUE(seenKinds.count(call)) << NameOf(call) << " was never failed";
  }
}

}  // namespace
}  // namespace kelmar::testing
