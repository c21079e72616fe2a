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

// Meets the entries one by one: one already current stops the run before anything is
// staged; the scan stops once every kind looked for has been met.
std::variant<FirstEntries, ListingStop> ScanListing(TextFile& listing, const EntryKind& diff,
                                                    const EntryKind* list) {
  std::vector<std::string_view> prefixes = {diff.prefix};
  if (list) prefixes.push_back(list->prefix);
  FirstEntries first;
  while (!first.diff || (list && !first.list)) {
    std::optional<Word> word = listing.ReadWordStartingWith(prefixes);
    // A failed read ends the text early: saying an entry is missing or current would be
    // untrue.
    if (listing.ReadFailed()) return DiskError{};
    if (!word) break;
    for (auto [kind, found] : {std::pair{&diff, &first.diff}, std::pair{list, &first.list}}) {
      if (!kind || !IsEntry(*word, *kind)) continue;
      if (CarriesSuffix(*word, *kind)) return AlreadyUpdated{};
      if (!*found) *found = word;
    }
  }
  return first;
}

// Puts the new suffix into the entry, in place. The scan knows where the word begins, so
// the write starts right there and covers the entry's length: the prefix as it stands and
// the new digits. A longer word keeps whatever follows its digits.
Rewrite RewriteEntry(TextFile& listing, const Word& word, const EntryKind& kind) {
  std::string changed = WithNewSuffix(word, kind);
  StageRewrite(listing, word, changed, kind.length);
  return {word.head, std::move(changed)};
}

}  // namespace

RewritesOrStop UpdateNodelistEntries(TextFile& listing, const EntryKind& diff,
                                     const EntryKind* list) {
  std::variant<FirstEntries, ListingStop> scanned = ScanListing(listing, diff, list);
  if (ListingStop* stop = std::get_if<ListingStop>(&scanned)) return *stop;
  FirstEntries& first = std::get<FirstEntries>(scanned);
  if (!first.diff || (list && !first.list)) {
    std::vector<std::string> patterns = {diff.Pattern()};
    if (list) patterns.push_back(list->Pattern());
    return ListingStop{EntryMissing{std::move(patterns)}};
  }
  std::vector<Rewrite> rewrites = {RewriteEntry(listing, *first.diff, diff)};
  if (list) {
    // Two equal stems make both kinds one entry: the second rewrite meets the word as the
    // first one left it, and its report line must say so.
    if (first.list->offset == first.diff->offset) first.list->head = rewrites[0].after;
    rewrites.push_back(RewriteEntry(listing, *first.list, *list));
  }
  return rewrites;
}

}  // namespace kelmar
