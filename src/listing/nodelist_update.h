#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dos/text_file.h"
#include "state/run_state.h"

namespace kelmar {

// One kind of entry looked for in the listing: the NODEDIFF or the NODELIST name.
struct EntryKind {
  std::string prefix;         // the base name up to the digits: stem, point and archive letter
  std::string newSuffix;      // what the digits must hold to name this week's file
  std::size_t length = 0;     // an entry's full length: prefix and digits
  std::optional<Word> first;  // the first word of the listing that begins with the prefix
};

// The entry kind for a base name: archived ("NODEDIFF.A", two digits follow) or
// unarchived ("NODEDIFF.", three digits follow). A stem holding a point ends the prefix
// two (or one) characters after its first point.
EntryKind MakeEntryKind(const std::string& base, bool unarchived, const DaySuffix& suffix);

// Whether the word's digit places hold the suffix.
bool CarriesSuffix(const Word& word, const EntryKind& kind);

// The word with the new suffix in its digit places.
std::string WithNewSuffix(const Word& word, const EntryKind& kind);

// The report lines, the scan, the in-place rewrite of the entry digits and the close.
// Never returns: exit code 0, 1, 5 or 6.
[[noreturn]] void UpdateNodelistEntries(RunState& run);

}  // namespace kelmar
