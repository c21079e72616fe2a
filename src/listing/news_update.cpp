#include "listing/news_update.h"

#include <algorithm>
#include <string_view>

#include "listing/listing_open.h"
#include "listing/presence.h"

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

std::string NewsPattern(const std::string& newsBase) { return newsBase + "*.*"; }

RewritesOrStop UpdateNewsEntry(TextFile& listing, FileArea& area, const Options& options) {
  const std::string& base = *options.newsBase;
  std::string pattern = NewsPattern(base);
  FileMatch match = FindWeeklyFile(area, options, pattern);
  if (match.lookup == Lookup::kFailed) return ListingStop{DiskError{}};
  if (match.lookup == Lookup::kAbsent) return ListingStop{FilesMissing{{pattern}}};
  const std::string& found = match.name;

  std::vector<Rewrite> rewrites;
  if (found.size() < base.size()) return rewrites;
  std::string_view prefix = std::string_view(found).substr(0, base.size());
  for (;;) {
    std::optional<Word> word = listing.ReadWordStartingWith({&prefix, 1});
    if (listing.ReadFailed()) return ListingStop{DiskError{}};
    if (!word) break;
    std::optional<std::size_t> nameLength = NewsNameLength(*word, found);
    if (!nameLength) continue;
    if (word->head.compare(0, *nameLength, found, 0, *nameLength) == 0) {
      return ListingStop{AlreadyUpdated{}};
    }
    std::string changed = word->head;
    changed.replace(base.size(), *nameLength - base.size(), found, base.size(),
                    *nameLength - base.size());
    StageRewrite(listing, *word, changed, *nameLength);
    rewrites.push_back({word->head, std::move(changed)});
    break;
  }
  return rewrites;
}

}  // namespace kelmar
