#include "listing/nodelist_update.h"

#include <optional>
#include <string_view>
#include <vector>

#include "listing/listing_open.h"

namespace kelmar {

namespace {

// The first entry of each kind looked for.
struct FirstEntries {
  std::optional<Word> diff;
  std::optional<Word> list;
};

// The entry of each kind is the first word of that kind: a later word of a kind already
// met (a mention of this week's name in a description, a second copy) is passed over like
// any other word. The scan stops once every kind looked for has been met.
Result<FirstEntries> ScanListing(ListingFile& listing, const EntryKind& diff,
                                 const EntryKind* list) {
  std::vector<std::string_view> prefixes = {diff.prefix};
  if (list) prefixes.push_back(list->prefix);
  FirstEntries first;
  while (!first.diff || (list && !first.list)) {
    std::optional<Word> word = listing.words().ReadWordStartingWith(prefixes);
    // A failed read ends the text early: saying an entry is missing or current would be
    // untrue.
    if (listing.words().ReadFailed()) return ReadFailure(listing);
    if (!word) break;
    for (auto [kind, found] : {std::pair{&diff, &first.diff}, std::pair{list, &first.list}}) {
      if (kind && !*found && IsEntry(*word, *kind)) *found = word;
    }
  }
  return first;
}

// Puts the new suffix into the entry, in place. The scan knows where the word begins, so
// the write starts right there and covers the entry's length: the prefix as it stands and
// the new digits. A longer word keeps whatever follows its digits.
Rewrite RewriteEntry(ListingFile& listing, const Word& word, const EntryKind& kind) {
  std::string changed = WithNewSuffix(word, kind);
  std::size_t change = StageRewrite(listing, word, changed, kind.length);
  return {word.head, std::move(changed), change};
}

}  // namespace

Result<std::vector<Rewrite>> UpdateNodelistEntries(ListingFile& listing, const EntryKind& diff,
                                                   const EntryKind* list) {
  KELMAR_TRY_ASSIGN(first, ScanListing(listing, diff, list));
  if (!first.diff || (list && !first.list)) {
    std::vector<std::string> patterns = {diff.Pattern()};
    if (list) patterns.push_back(list->Pattern());
    return EntryMissing{std::move(patterns)};
  }
  // Only an entry that does not yet carry this week's suffix is rewritten, so a listing left
  // half updated (a run cut short between its two writes, a hand edit) is completed by the
  // next run instead of being called up to date for good.
  bool diffDue = !CarriesSuffix(*first.diff, diff);
  bool listDue = list && !CarriesSuffix(*first.list, *list);
  if (!diffDue && !listDue) return AlreadyUpdated{};
  std::vector<Rewrite> rewrites;
  if (diffDue) rewrites.push_back(RewriteEntry(listing, *first.diff, diff));
  if (listDue) {
    // Two equal stems make both kinds one entry: the second rewrite meets the word as the
    // first one left it, and its report line must say so.
    if (diffDue && first.list->offset == first.diff->offset) first.list->head = rewrites[0].after;
    rewrites.push_back(RewriteEntry(listing, *first.list, *list));
  }
  return rewrites;
}

}  // namespace kelmar
