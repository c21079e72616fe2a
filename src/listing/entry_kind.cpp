/*
 * Splits a weekly file's base name into a fixed prefix and the digits after it, then finds and
 * rewrites listing words by those positions. CarriesSuffix and WithNewSuffix need a word IsEntry
 * accepted, since a head shorter than the prefix makes their substr and replace throw.
 */
#include "listing/entry_kind.h"

#include <algorithm>
#include <string_view>

namespace kelmar {

// What follows the stem in an entry: the point, the letter (or first digit) and two digits.
constexpr std::size_t kPointAndExtension = 4;

EntryKind MakeEntryKind(const std::string& base, bool unarchived, const DaySuffix& suffix) {
  // A base without a point is all stem, as npos is cut to its size.
  std::size_t stem = std::min(base.find('.'), base.size());
  EntryKind kind;
  kind.base = base;
  // NODEDIFF.A has stem 8 and prefix 10, so two digits end it at 12; unarchived, 9 and three do.
  kind.prefix = base.substr(0, stem + (unarchived ? 1 : 2));
  kind.newSuffix = unarchived ? suffix.threeDigits : std::string{suffix.tens, suffix.units};
  kind.length = stem + kPointAndExtension;
  return kind;
}

EntryKind DiffEntryKind(const WeekNames& names, const DaySuffix& suffix) {
  return MakeEntryKind(names.diffBase, names.unarchived, suffix);
}

EntryKind ListEntryKind(const WeekNames& names, const DaySuffix& suffix) {
  return MakeEntryKind(names.listBase, names.unarchived, suffix);
}

std::string ThisWeeksName(const EntryKind& kind) { return kind.prefix + kind.newSuffix; }

bool IsEntry(const Word& word, const EntryKind& kind) {
  std::string_view head = word.head;
  if (head.substr(0, kind.prefix.size()) != kind.prefix) return false;
  std::string_view digits = head.substr(kind.prefix.size(), kind.newSuffix.size());
  // The size test comes first because all_of accepts an empty view.
  return digits.size() == kind.newSuffix.size() &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool CarriesSuffix(const Word& word, const EntryKind& kind) {
  return std::string_view(word.head).substr(kind.prefix.size(), kind.newSuffix.size()) ==
         kind.newSuffix;
}

std::string WithNewSuffix(const Word& word, const EntryKind& kind) {
  std::string changed = word.head;
  changed.replace(kind.prefix.size(), kind.newSuffix.size(), kind.newSuffix);
  return changed;
}

}  // namespace kelmar
