#pragma once

#include <memory>
#include <string>

#include "args/options.h"
#include "dos/file_area.h"
#include "dos/text_file.h"

namespace kelmar {

// The directory part of a name or pattern: the directory as written and "\" when one was
// given, nothing (the current directory) otherwise.
std::string DirectoryPart(const Options& options);

// The listing file opened for update in place, in the directory given or the current one;
// no file when it cannot be.
FileArea::Opened OpenListing(FileArea& area, const Options& options);

// Stages the first length bytes of changed in place of the word, each with the byte the
// word held there, which the commit makes sure is still in the file.
void StageRewrite(TextFile& listing, const Word& word, const std::string& changed,
                  std::size_t length);

}  // namespace kelmar
