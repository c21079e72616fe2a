#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dos/file_area.h"
#include "listing/listing_file.h"
#include "listing/rewrite.h"
#include "listing/week_names.h"
#include "outcome/result.h"
#include "text/word_scanner.h"

namespace kelmar {

// The length of a news word's name part (the place of its first point) when the word can
// take the found news file's name in place: its point lies within its first nine
// characters, the found name's own name part is just as long, and each of its places
// holds a character of the kind the found name has there (a digit for a digit, a letter
// or digit for a letter; never a wildcard).
std::optional<std::size_t> NewsNameLength(const Word& word, const std::string& found);

// The pattern the news file is looked for by: "FNEWS*.*".
std::string NewsPattern(const std::string& newsBase);

// Under /F: finds the newest news file and stages its name part into the first news entry
// of the listing, in place, keeping the entry's extension. No rewrite at all when the
// listing has no such entry: the run commits, then says so. Stops with the disk error at a
// failed read, the files-missing stop when there is no news file, and "already updated"
// when the entry names it already.
Result<std::vector<Rewrite>> UpdateNewsEntry(ListingFile& listing, FileArea& area,
                                             const WeekNames& names);

}  // namespace kelmar
