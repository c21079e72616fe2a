#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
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
    const char* at;
    int nth = 1;  // which call of that kind throws
    bool badAlloc = true;
    std::vector<std::string> weeklyFiles = {"NODEDIFF.A31", "NODELIST.A31"};
  };
  const Case cases[] = {
      {.at = "clock"},
      {.at = "variable", .nth = 2},  // KELMAR; the first is the console's,
      {.at = "stat"},
      {.at = "list", .weeklyFiles = {"nodediff.a31", "nodelist.a31"}},  // found by listing
      {.at = "open"},
      {.at = "status"},
      {.at = "read"},
      {.at = "size"},
      {.at = "output", .nth = 3},  // the first message line after the banner
      {.at = "read", .badAlloc = false},
  };
  for (const Case& c : cases) {
    FakeHost host = Area(kEntries, c.weeklyFiles);
    int seen = 0;
    host.fault = [&](const std::string& op) -> bool {
      if (op != c.at || ++seen != c.nth) return false;
      if (c.badAlloc) throw std::bad_alloc();
      throw std::runtime_error("unexpected");
    };
    Outcome out = RunFake(host);
    EXPECT_EQ(out.code, 1) << c.at;
    EXPECT_TRUE(out.output.ends_with(DiskError())) << c.at << ": " << out.output;
    EXPECT_EQ(host.Contents("FILES.BBS"), kEntries) << c.at;
  }
}

// When not even the disk-error line can be written, the code still says it.
TEST(RunToEnd, AnExceptionWhileReportingOneStillEndsWithCodeOne) {
  FakeHost host = Area(kEntries);
  host.fault = [&](const std::string& op) -> bool {
    if (op == "read" || op == "output") throw std::bad_alloc();
    return false;
  };
  EXPECT_EQ(RunFake(host).code, 1);
  EXPECT_EQ(host.Contents("FILES.BBS"), kEntries);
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
      host.fault = [&](const std::string& operation) {
        return operation == "output" && ++seen == failed;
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
    host.fault = [](const std::string& operation) { return operation == "output"; };
    std::string args = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_EQ(RunFake(host, c.args).code, c.code) << args;
    EXPECT_EQ(host.Contents("FILES.BBS"), c.listing) << args;
  }
}

}  // namespace
}  // namespace kelmar::testing
