#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dos/file_area.h"
#include "host/reason.h"
#include "listing/listing_commit.h"
#include "listing/listing_file.h"
#include "listing/rewrite.h"
#include "listing/week_names.h"
#include "outcome/result.h"
#include "text/word_scanner.h"

namespace kelmar {

// The listing file opened for update in place, in the directory given or the current one,
// or what was found instead. Another program that has it open and shares it with none is
// waited for as the commit waits for a lock, and one that does not let go within the wait
// ends the run as a lock held throughout does, before anything is read.
Result<std::unique_ptr<ListingFile>> OpenListing(Host& host, FileArea& area, const WeekNames& names,
                                                 const LockWait& wait);

// Another program's lock, or its open that shares the listing with none, held for all of
// the wait: nothing written.
ListingInUse HeldByAnother(const std::string& path);

// The disk error of a failed read of the listing, or of one cut short under the scan,
// naming it.
DiskError ReadFailure(const ListingFile& listing);

// Stages the first length bytes of changed in place of the word, each with the byte the
// word held there, which the commit makes sure is still in the file; the change that
// holds them.

std::size_t StageRewrite(ListingFile& listing, const Word& word, const std::string& changed,
                         std::size_t length);

}  // namespace kelmar
