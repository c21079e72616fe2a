// Up to seven arguments of arbitrary bytes and an arbitrary KELMAR value through a whole
// run on the fake host: every run ends with one of the exit codes, the listing changes
// only when the run says it was updated, and the run's log never goes into a listing the
// run opened.

#include <cstdint>
#include <string>
#include <vector>

#include "args/long_options.h"
#include "fuzz_support.h"
#include "support/fake_run.h"

using kelmar::testing::FakeHost;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pieces are separated by 0 bytes: the KELMAR value (empty: not set), then the arguments.
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (pieces.size() == 8) break;
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<std::string> args(pieces.begin() + 1, pieces.end());

  const std::string listing = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\nND.A24 n\r\nFNEWS512.ZIP f\r\n";
  FakeHost host;
  if (!pieces[0].empty()) host.variables["KELMAR"] = pieces[0];
  host.AddDirectory("area");
  for (const std::string place : {"", "area/"}) {
    host.AddFile(place + "FILES.BBS", listing);
    for (const char* file : {"NODEDIFF.A24", "NODELIST.A24", "ND.A24", "FNEWS523.ZIP"}) {
      host.AddFile(place + file, "x");
    }
  }
  kelmar::testing::Outcome out = kelmar::testing::RunFake(host, args);
  KELMAR_REQUIRE(out.code >= 0 && out.code < static_cast<int>(kelmar::ExitCode::kEnd));
  // --help, --version and --dry-run end with 0 and leave the listing as it was; --quiet
  // writes no blank line, after the success line either.
  kelmar::LongOptions longOptions = kelmar::ReadLongOptions(args);
  bool updated = out.output.ends_with(longOptions.quiet ? " was successfully updated\n"
                                                        : " was successfully updated\n\n");
  bool writesNothing =
      !longOptions.refused && (longOptions.help || longOptions.version || longOptions.dryRun);
  KELMAR_REQUIRE(updated == (out.code == 0 && !writesNothing));
  for (const char* path : {"FILES.BBS", "area/FILES.BBS"}) {
    const std::string& now = host.Contents(path);
    if (host.opened.count(path)) {
      KELMAR_REQUIRE(now.find(" kelmar[4242] ") == std::string::npos);
      if (!updated) KELMAR_REQUIRE(now == listing);
    } else {
      // A listing the run never opened may be named as the log of a run on another area,
      // and is then a log like any other: the listing's bytes, then whole log lines.
      KELMAR_REQUIRE(
          now == listing ||
          (now.starts_with(listing + "2024-05-14 00:00:00 kelmar[4242] ") && now.ends_with("\n")));
    }
  }
  return 0;
}
