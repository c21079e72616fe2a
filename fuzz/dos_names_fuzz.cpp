// The 8.3 wildcard matcher and the DOS path rules on arbitrary names and paths.

#include <cstdint>
#include <string>

#include "dos/dos_names.h"
#include "dos/dos_paths.h"
#include "dos/file_area.h"
#include "fuzz_support.h"
#include "support/fake_host.h"
#include "text/ascii.h"

namespace {

// Lowers A to Z by hand, so the case check below has a folding of its own to set against
// ToUpperAscii.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The first newline parts pattern from name: "*.A24\nND.A24" gives "*.A24" and "ND.A24". Without
  // one, both are the whole input.
  std::size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string name = cut == std::string::npos ? input : input.substr(cut + 1);

  bool matches = kelmar::MatchesDosPattern(pattern, name);
  // Raising the pattern and lowering the name must leave the answer as it was: matching ignores
  // ASCII case on both sides.
  KELMAR_REQUIRE(matches == kelmar::MatchesDosPattern(kelmar::ToUpperAscii(pattern), Lower(name)));
  // These promises hold for short names only; other text need not match even itself.
  if (kelmar::IsShortDosName(name)) {
    KELMAR_REQUIRE(kelmar::MatchesDosPattern(name, name));
    KELMAR_REQUIRE(kelmar::MatchesDosPattern("*.*", name));
    KELMAR_REQUIRE(kelmar::MatchesDosPattern("????????.???", name));
  }

  // The same text as a DOS path on a small tree: whatever it names must really be there.
  kelmar::testing::FakeHost host;
  host.AddDirectory("bbs");
  host.AddDirectory("bbs/Nodes");
  host.AddFile("bbs/Nodes/files.bbs", "x");
  host.AddFile("NODEDIFF.A24", "x");
  kelmar::FileArea os(host, kelmar::kPosixPaths);
  // The path is the whole input, newline included, not just one of the two pieces.
  kelmar::FileArea::Opened opened = os.OpenForUpdate(input);
  if (opened.file) {
    KELMAR_REQUIRE(host.Stat(opened.path).ok());
    KELMAR_REQUIRE(os.QueryPathStatus(input) == kelmar::PathStatus::kOther);
  }
  kelmar::FileMatch match = os.FindNewestMatch(input);
  // Finding nothing is a fair answer for arbitrary text; a failed lookup is not.
  KELMAR_REQUIRE(match.lookup != kelmar::Lookup::kFailed);
  if (match.lookup == kelmar::Lookup::kFound) {
    KELMAR_REQUIRE(kelmar::IsShortDosName(match.name));
    KELMAR_REQUIRE(match.name == kelmar::ToUpperAscii(match.name));
  }
  return 0;
}
