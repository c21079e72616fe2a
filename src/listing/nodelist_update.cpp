#include "listing/nodelist_update.h"

#include <string_view>
#include <vector>

#include "console/message.h"
#include "listing/listing_open.h"
#include "listing/reports.h"

namespace kelmar {

namespace {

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
// Returns the word as it now stands.
std::string RewriteEntry(RunState& run, const EntryKind& kind) {
  const Word& word = *kind.first;
  std::string changed = WithNewSuffix(word, kind);
  run.listing->SeekFile(word.offset);
  for (std::size_t i = 0; i < kind.length; ++i) run.listing->WriteChar(changed[i]);
  ReportRewrite(run, word.head, changed);
  return changed;
}

}  // namespace

void UpdateNodelistEntries(RunState& run) {
  ReportUsing(run);
  WriteMessage(run.os, {{kLightGrey, " The Julian date today is: "},
                        {kLightMagenta, std::to_string(run.today)}});
  run.os.WriteStdout("\n\n");

  bool unarchived = run.flags.unarchived == 'y';
  bool single = run.flags.singleFile == 'y';
  EntryKind diff = DiffEntryKind(run);
  EntryKind list = ListEntryKind(run);
  ScanListing(run, diff, single ? nullptr : &list);

  if (run.flags.diffFound == 'n' || (!single && run.flags.listFound == 'n')) {
    std::string wildcard = unarchived ? "*" : "??";
    std::string diffPattern = " " + (unarchived ? run.unarchivedDiffBase : run.diffBase) + wildcard;
    std::string listPattern = " " + (unarchived ? run.unarchivedListBase : run.listBase) + wildcard;
    if (single) ReportEntryMissing(run, {{kYellow, diffPattern}});
    ReportEntryMissing(run, {{kYellow, diffPattern}, {kLightRed, " or"}, {kYellow, listPattern}});
  }

  std::string diffNow = RewriteEntry(run, diff);
  if (!single) {
    // Two equal stems make both kinds one entry: the second rewrite meets the word as the
    // first one left it, and its report line must say so.
    if (list.first->offset == diff.first->offset) list.first->head = diffNow;
    RewriteEntry(run, list);
  }
  CloseAndReport(run);
}

}  // namespace kelmar
