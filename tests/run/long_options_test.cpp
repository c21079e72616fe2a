#include <gtest/gtest.h>

#include <algorithm>

#include "support/area.h"

namespace kelmar::testing {
namespace {

const std::string kEntries = "NODEDIFF.A24 Weekly nodediff\r\nNODELIST.A24 Weekly nodelist\r\n";
const std::string kUpdated = "NODEDIFF.A31 Weekly nodediff\r\nNODELIST.A31 Weekly nodelist\r\n";

// Their text is all the long options do, so losing any part of it is a failure: each of
// their writes to standard output is failed alone in turn.
TEST(LongOptions, EndWithOneWhenAnyWriteOfTheirTextFails) {
  for (const char* option : {"--version", "--help"}) {
    FakeHost clean = Area(kEntries);
    EXPECT_EQ(RunFake(clean, {option}).code, 0) << option;
    auto writes = std::count(clean.operations.begin(), clean.operations.end(), "output");
    ASSERT_GT(writes, 0) << option;
    for (decltype(writes) failed = 1; failed <= writes; ++failed) {
      FakeHost host = Area(kEntries);
      decltype(writes) seen = 0;
      host.fault = [&](const std::string& operation) {
        return operation == "output" && ++seen == failed;
      };
      EXPECT_EQ(RunFake(host, {option}).code, 1)
          << option << ": write " << failed << " of " << writes << " failed";
      EXPECT_EQ(host.Contents("FILES.BBS"), kEntries) << option;
    }
  }
}

struct DosCase {
  std::vector<std::string> args;
  int code;
  std::string listing = kEntries;  // afterwards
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
    FakeHost host = Area(kEntries);
    host.fault = [](const std::string& operation) { return operation == "output"; };
    std::string args = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_EQ(RunFake(host, c.args).code, c.code) << args;
    EXPECT_EQ(host.Contents("FILES.BBS"), c.listing) << args;
  }
}

}  // namespace
}  // namespace kelmar::testing
