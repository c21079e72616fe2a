#include "listing/nodelist_update.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/message.h"
#include "listing/listing_open.h"
#include "listing/reports.h"

namespace kelmar {

EntryKind MakeEntryKind(const std::string& base, bool unarchived, const DaySuffix& suffix) {
  std::size_t stem = std::min(base.find('.'), base.size());
  EntryKind kind;
  kind.prefix = base.substr(0, stem + (unarchived ? 1 : 2));
  kind.newSuffix = unarchived ? suffix.threeDigits : std::string{suffix.tens, suffix.units};
  kind.length = stem + 4;
  return kind;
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

namespace {

// A word that begins with the prefix but is too short to hold the digits names no weekly
// file: taking it for the entry would leave the real entry old and still report success
// (under /N, "last week's NODELIST." in a description would be "rewritten" to itself).
// Such words are passed over like any other word.
bool IsEntry(const Word& word, const EntryKind& kind) {
  return std::string_view(word.head).substr(0, kind.prefix.size()) == kind.prefix &&
         (word.head.size() >= kind.length || !word.whole);
}

// Meets the entries one by one: one already current ends the run before anything is
// written; the scan stops once every kind looked for has been met.
void ScanListing(RunState& run, EntryKind& diff, EntryKind* list) {
  std::vector<std::string_view> prefixes = {diff.prefix};
  if (list) prefixes.push_back(list->prefix);
  while (diff.first == std::nullopt || (list && list->first == std::nullopt)) {
    std::optional<Word> word = ReadListingWord(run, prefixes);
    if (!word) break;
    for (EntryKind* kind : {&diff, list}) {
      if (!kind || !IsEntry(*word, *kind)) continue;
      if (CarriesSuffix(*word, *kind)) ReportAlreadyUpdated(run);
      if (!kind->first) kind->first = word;
    }
  }
  if (diff.first) run.flags.diffFound = 'y';
  if (list && list->first) run.flags.listFound = 'y';
}

// Puts the new suffix into the first entry of its kind, in place. The scan knows where
// the word begins, so the write starts right there and covers the entry's length: the
// prefix as it stands and the new digits. A longer word keeps whatever follows its digits.
void RewriteEntry(RunState& run, const EntryKind& kind) {
  const Word& word = *kind.first;
  std::string changed = WithNewSuffix(word, kind);
  run.listing->SeekFile(word.offset);
  for (std::size_t i = 0; i < kind.length; ++i) run.listing->WriteChar(changed[i]);
  ReportRewrite(run, word.head, changed);
}

}  // namespace

void UpdateNodelistEntries(RunState& run) {
  ReportUsing(run);
  WriteMessage(run.os, {{kLightGrey, " The Julian date today is: "},
                        {kLightMagenta, std::to_string(run.today)}});
  run.os.WriteStdout("\n\n");

  bool unarchived = run.flags.unarchived == 'y';
  bool single = run.flags.singleFile == 'y';
  EntryKind diff =
      MakeEntryKind(unarchived ? run.unarchivedDiffBase : run.diffBase, unarchived, run.daySuffix);
  EntryKind list =
      MakeEntryKind(unarchived ? run.unarchivedListBase : run.listBase, unarchived, run.daySuffix);
  ScanListing(run, diff, single ? nullptr : &list);

  if (run.flags.diffFound == 'n' || (!single && run.flags.listFound == 'n')) {
    std::string wildcard = unarchived ? "*" : "??";
    std::string diffPattern = " " + (unarchived ? run.unarchivedDiffBase : run.diffBase) + wildcard;
    std::string listPattern = " " + (unarchived ? run.unarchivedListBase : run.listBase) + wildcard;
    if (single) ReportEntryMissing(run, {{kYellow, diffPattern}});
    ReportEntryMissing(run, {{kYellow, diffPattern}, {kLightRed, " or"}, {kYellow, listPattern}});
  }

  RewriteEntry(run, diff);
  if (!single) RewriteEntry(run, list);
  CloseAndReport(run);
}

}  // namespace kelmar
