#pragma once

// What an entry of the listing is: the weekly file's name as the listing must hold it.

#include <cstddef>
#include <string>

#include "calendar/calendar.h"
#include "listing/week_names.h"
#include "text/word_scanner.h"

namespace kelmar {

// One kind of entry looked for in the listing: the NODEDIFF or the NODELIST name.
struct EntryKind {
  std::string base;        // the weekly file's base name: "NODEDIFF.A", "NODEDIFF."
  std::string prefix;      // the base name up to the digits: stem, point and archive letter
  std::string newSuffix;   // what the digits must hold to name this week's file
  std::size_t length = 0;  // an entry's full length: prefix and digits
  // The entries looked for, as the listing shows them when there is none: "NODEDIFF.A??".
  std::string Pattern() const { return base + (newSuffix.size() == 3 ? "*" : "??"); }
};

// The entry kind for a base name: archived ("NODEDIFF.A", two digits follow) or
// unarchived ("NODEDIFF.", three digits follow). A stem holding a point ends the prefix
// two (or one) characters after its first point.
EntryKind MakeEntryKind(const std::string& base, bool unarchived, const DaySuffix& suffix);

// The NODEDIFF and the NODELIST kind of the run, archived or unarchived as /N says.
EntryKind DiffEntryKind(const WeekNames& names, const DaySuffix& suffix);
EntryKind ListEntryKind(const WeekNames& names, const DaySuffix& suffix);

// This week's name of the kind: the file the presence check looks for, and what the entry
// holds once rewritten ("NODEDIFF.A31", "NODEDIFF.131", "ND.A31").
std::string ThisWeeksName(const EntryKind& kind);

// Whether the word is an entry of the kind: it begins with the prefix and every one of its
// digit places holds a decimal digit. Anything else that begins with the prefix (a header
// "NODEDIFF.A??", a real file "NODEDIFF.ARC", an archived "NODEDIFF.A45" seen under /N, a
// word too short to have digits) names no weekly file and is passed over like any word:
// taking it would leave the real entry old, or corrupt a name, and still report success.
// A longer word whose digit places hold digits is an entry.
bool IsEntry(const Word& word, const EntryKind& kind);

// Whether the word's digit places hold the suffix.
bool CarriesSuffix(const Word& word, const EntryKind& kind);

// The word with the new suffix in its digit places.
std::string WithNewSuffix(const Word& word, const EntryKind& kind);

}  // namespace kelmar
