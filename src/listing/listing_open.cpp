#include "listing/listing_open.h"

namespace kelmar {

std::string DirectoryPart(const Options& options) {
  return options.directoryAsWritten.empty() ? std::string() : options.directoryAsWritten + "\\";
}

FileArea::Opened OpenListing(FileArea& area, const Options& options) {
  return area.OpenForUpdate(DirectoryPart(options) + options.listingName);
}

void StageRewrite(TextFile& listing, const Word& word, const std::string& changed,
                  std::size_t length) {
  listing.SeekFile(word.offset);
  for (std::size_t i = 0; i < length; ++i) {
    listing.StageChar(changed[i],
                      i < word.head.size() ? std::optional(word.head[i]) : std::nullopt);
  }
}

}  // namespace kelmar
