#include "listing/entry_kind.h"

#include <algorithm>
#include <string_view>

namespace kelmar {

EntryKind MakeEntryKind(const std::string& base, bool unarchived, const DaySuffix& suffix) {
  std::size_t stem = std::min(base.find('.'), base.size());
  EntryKind kind;
  kind.prefix = base.substr(0, stem + (unarchived ? 1 : 2));
  kind.newSuffix = unarchived ? suffix.threeDigits : std::string{suffix.tens, suffix.units};
  kind.length = stem + 4;
  return kind;
}

namespace {

// The kind of one weekly file from its two base names, by /N.
EntryKind RunEntryKind(const RunState& run, const std::string& archived,
                       const std::string& unarchived) {
  bool plain = run.flags.unarchived == 'y';
  return MakeEntryKind(plain ? unarchived : archived, plain, run.daySuffix);
}

}  // namespace

EntryKind DiffEntryKind(const RunState& run) {
  return RunEntryKind(run, run.diffBase, run.unarchivedDiffBase);
}

EntryKind ListEntryKind(const RunState& run) {
  return RunEntryKind(run, run.listBase, run.unarchivedListBase);
}

std::string ThisWeeksName(const EntryKind& kind) { return kind.prefix + kind.newSuffix; }

bool IsEntry(const Word& word, const EntryKind& kind) {
  std::string_view head = word.head;
  if (head.substr(0, kind.prefix.size()) != kind.prefix) return false;
  std::string_view digits = head.substr(kind.prefix.size(), kind.newSuffix.size());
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
