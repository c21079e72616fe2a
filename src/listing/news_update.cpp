#include "listing/news_update.h"

#include <algorithm>
#include <string_view>

#include "dos/dos_names.h"
#include "listing/listing_open.h"
#include "listing/presence.h"
#include "text/ascii.h"

namespace kelmar {

namespace {

bool SameKindOfNameCharacter(unsigned char c, unsigned char like) {
  if (IsAsciiDigit(like)) return IsAsciiDigit(c);
  if (IsAsciiLetter(like)) return IsAsciiLetter(c) || IsAsciiDigit(c);
  return IsDosNameChar(c);
}

}  // namespace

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
  // As the digits rule does for the nodelist entries: a header "FNEWS???.TXT" or another
  // file's entry "FNEWSIDX.TXT" is no news entry, and overwriting it would leave the real
  // entry old. Each place of the name part holds a character of the kind the found name has
  // there: a digit for a digit, a letter or digit for a letter, and never a wildcard.
  for (std::size_t i = 0; i < point; ++i) {
    if (!SameKindOfNameCharacter(static_cast<unsigned char>(word.head[i]),
                                 static_cast<unsigned char>(found[i]))) {
      return std::nullopt;
    }
  }
  return point;
}

std::string NewsPattern(const std::string& newsBase) { return newsBase + "*.*"; }

Result<std::vector<Rewrite>> UpdateNewsEntry(ListingFile& listing, FileArea& area,
                                             const WeekNames& names) {
  const std::string& base = *names.newsBase;
  std::string pattern = NewsPattern(base);
  FileMatch match = FindWeeklyFile(area, names, pattern);
  if (match.lookup == Lookup::kFailed) return DiskError{match.fault};
  if (match.lookup == Lookup::kAbsent) return FilesMissing{{pattern}};
  const std::string& found = match.name;

  std::vector<Rewrite> rewrites;
  if (found.size() < base.size()) return rewrites;
  std::string_view prefix = std::string_view(found).substr(0, base.size());
  for (;;) {
    std::optional<Word> word = listing.words().ReadWordStartingWith({&prefix, 1});
    if (listing.words().ReadFailed()) return ReadFailure(listing);
    if (!word) break;
    std::optional<std::size_t> nameLength = NewsNameLength(*word, found);
    if (!nameLength) continue;
    if (word->head.compare(0, *nameLength, found, 0, *nameLength) == 0) {
      return AlreadyUpdated{};
    }
    std::string changed = word->head;
    changed.replace(base.size(), *nameLength - base.size(), found, base.size(),
                    *nameLength - base.size());
    std::size_t change = StageRewrite(listing, *word, changed, *nameLength);
    rewrites.push_back({word->head, std::move(changed), change});
    break;
  }
  return rewrites;
}

}  // namespace kelmar
