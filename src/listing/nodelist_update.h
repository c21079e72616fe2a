#pragma once

#include "listing/entry_kind.h"
#include "listing/listing_file.h"
#include "listing/rewrite.h"
#include "outcome/result.h"

namespace kelmar {

// Scans the listing for the first entry of each kind (the NODELIST kind only in two-file
// mode, list not null) and stages this week's suffix, in place, into each that does not
// carry it yet. Stops with the disk error at a failed read, "no entry" when a kind has
// none, and "already updated" when every entry carries the suffix; nothing is staged then.
Result<std::vector<Rewrite>> UpdateNodelistEntries(ListingFile& listing, const EntryKind& diff,
                                                   const EntryKind* list);

}  // namespace kelmar
