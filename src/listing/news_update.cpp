#include "listing/news_update.h"

#include <algorithm>
#include <string_view>

#include "listing/listing_open.h"
#include "listing/presence.h"
#include "listing/reports.h"

namespace kelmar {

std::optional<std::size_t> NewsNameLength(const Word& word, const std::string& found) {
  std::size_t point = word.head.find('.');
  if (point == std::string::npos || point >= 9) return std::nullopt;
  // Copying the found name into a word whose point stands elsewhere would either carry
  // bytes that are not the found name's own or leave a name no file has: such a word
  // cannot name this file in place, and the search goes on past it. A found name without
  // an extension has its "point" at its end. A point inside the news base itself (/Fab.c)
  // is no reason to pass a word over: its name part then lies within the base, which it
  // shares with the found file, so it already names that file.
  if (std::min(found.find('.'), found.size()) != point) return std::nullopt;
  return point;
}

void UpdateNewsEntry(RunState& run) {
  ReportUsing(run);
  if (!run.listing) {
    run.flags.listingFound = 'n';
    ReportNotFound(run);
  }
  std::size_t baseLength = run.newsBase.size();
  run.newsBase += "*.*";
  std::optional<std::string> found = FindWeeklyFile(run, run.newsBase);
  if (!found) ReportNotFound(run);

  if (found->size() >= baseLength) {
    std::string_view prefix = std::string_view(*found).substr(0, baseLength);
    while (std::optional<Word> word = ReadListingWord(run, {&prefix, 1})) {
      std::optional<std::size_t> nameLength = NewsNameLength(*word, *found);
      if (!nameLength) continue;
      if (word->head.compare(0, *nameLength, *found, 0, *nameLength) == 0) {
        ReportAlreadyUpdated(run);
      }
      std::string changed = word->head;
      changed.replace(baseLength, *nameLength - baseLength, *found, baseLength,
                      *nameLength - baseLength);
      run.listing->SeekFile(word->offset);
      for (std::size_t i = 0; i < *nameLength; ++i) run.listing->WriteChar(changed[i]);
      ReportRewrite(run, word->head, changed);
      run.flags.newsFound = 'y';
      break;
    }
  }
  if (run.listing->CloseFile() != 0) ReportDiskError(run);
  if (run.flags.newsFound == 'y') ReportUpdated(run);
  ReportEntryMissing(run, {{kYellow, " " + run.newsBase}});
}

}  // namespace kelmar
