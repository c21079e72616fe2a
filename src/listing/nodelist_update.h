#pragma once

#include "dos/text_file.h"
#include "listing/entry_kind.h"
#include "listing/listing_stop.h"

namespace kelmar {

// Scans the listing for the first entry of each kind (the NODELIST kind only in two-file
// mode, list not null) and stages this week's suffix into each, in place. Stops with the
// disk error at a failed read, "already updated" at an entry that already carries the
// suffix, and "no entry" when a kind has none; nothing is staged then.
RewritesOrStop UpdateNodelistEntries(TextFile& listing, const EntryKind& diff,
                                     const EntryKind* list);

}  // namespace kelmar
