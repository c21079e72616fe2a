#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dos/file_area.h"
#include "host/reason.h"
#include "listing/listing_file.h"
#include "listing/rewrite.h"
#include "listing/week_names.h"
#include "outcome/result.h"
#include "text/word_scanner.h"

namespace kelmar {

// The listing file opened for update in place, in the directory given or the current one,
// or what was found instead.
Result<std::unique_ptr<ListingFile>> OpenListing(FileArea& area, const WeekNames& names);

// The disk error of a failed read of the listing, or of one cut short under the scan,
// naming it.
DiskError ReadFailure(const ListingFile& listing);

// Stages the first length bytes of changed in place of the word, each with the byte the
// word held there, which the commit makes sure is still in the file; the change that
// holds them.

std::size_t StageRewrite(ListingFile& listing, const Word& word, const std::string& changed,
                         std::size_t length);

}  // namespace kelmar
