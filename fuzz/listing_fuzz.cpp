// Arbitrary listings, modes and dates through a whole run on the fake host. Whatever the
// bytes, the listing keeps its length; a run that ends with 3, 4, 5 or 6 changes nothing;
// a run that succeeds changes bytes of at most the one or two words it rewrote.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/fake_run.h"
#include "text/ascii.h"

using kelmar::testing::FakeHost;

namespace {

struct Mode {
  std::vector<std::string> args;
  std::size_t words;  // how many words a successful run may change
};

const Mode kModes[] = {
    {{}, 2},
    {{"/N"}, 2},
    {{"nd"}, 1},
    {{"nd", "nl"}, 2},
    {{"/Z"}, 2},
    {{"/N", "nd"}, 1},
    {{"/F"}, 1},
    {{"/Fsnews"}, 1},
    {{"node.x"}, 1},
    {{"/O3", "/D"}, 2},
    // The kinds of prefix the search filters differently: a one-letter stem, eight-letter
    // stems, stems without a common first letter, stems that share nothing at the same places.
    {{"x"}, 1},
    {{"/N", "x"}, 1},
    {{"abcdefgh", "abcdefgi"}, 2},
    {{"nd", "xl"}, 2},
    {{"/N", "nd", "xl"}, 2},
    {{"nodediff", "xl"}, 2},
    {{"/N", "node.x"}, 1},
};

// Dates whose target days give suffixes 31, 63, 00, 05 and 66.
const kelmar::LocalTime kDates[] = {
    {2024, 5, 14, 2}, {2024, 1, 2, 2}, {2015, 4, 10, 5}, {2024, 1, 8, 1}, {2020, 1, 2, 4}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Mode& mode = kModes[data[0] % std::size(kModes)];
  std::string listing(reinterpret_cast<const char*>(data + 2), size - 2);

  FakeHost host;
  host.clock = kDates[data[1] % std::size(kDates)];
  host.AddFile("FILES.BBS", listing);
  for (const char* file :
       {"NODEDIFF.A24", "NODELIST.A24", "NODEDIFF.Z24", "NODELIST.Z24", "NODEDIFF.D24",
        "NODELIST.D24", "ND.A24", "NL.A24", "FNEWS523.ZIP", "SNEWS101.ZIP", "X.A24", "X.124",
        "ABCDEFGH.A24", "ABCDEFGI.A24", "XL.A24", "ND.124", "XL.124"}) {
    host.AddFile(file, "x");
  }
  kelmar::testing::Outcome out = kelmar::testing::RunFake(host, mode.args);
  const std::string& after = host.Contents("FILES.BBS");

  KELMAR_REQUIRE(out.code >= 0 && out.code < static_cast<int>(kelmar::ExitCode::kEnd));
  KELMAR_REQUIRE(after.size() == listing.size());
  if (out.code != 0) {
    KELMAR_REQUIRE(after == listing);
    return 0;
  }
  // Every changed byte lies inside a word of the text, and in no more words than allowed.
  std::size_t textEnd = std::min(listing.find(kelmar::kEndOfText), listing.size());
  std::size_t words = 0;
  std::size_t lastWordStart = std::string::npos;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (after[i] == listing[i]) continue;
    KELMAR_REQUIRE(i < textEnd);
    KELMAR_REQUIRE(!kelmar::IsListingSpace(static_cast<unsigned char>(listing[i])));
    KELMAR_REQUIRE(!kelmar::IsListingSpace(static_cast<unsigned char>(after[i])));
    std::size_t start = i;
    while (start > 0 && !kelmar::IsListingSpace(static_cast<unsigned char>(listing[start - 1]))) {
      --start;
    }
    if (start != lastWordStart) ++words;
    lastWordStart = start;
  }
  KELMAR_REQUIRE(words >= 1 && words <= mode.words);
  return 0;
}
