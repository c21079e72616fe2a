/*
 * Gathers edits to the open listing in memory, writing nothing itself. An edit starting inside or
 * right at the end of an earlier change is merged into it and shares its index.
 */
#include "listing/listing_file.h"

namespace kelmar {

ListingFile::ListingFile(std::unique_ptr<HostFile> file, std::string path,
                         std::optional<std::size_t> windowSize)
    : file_(std::move(file)), path_(std::move(path)), words_(*file_, windowSize) {}

ListingFile::~ListingFile() { (void)Close(); }

HostStatus ListingFile::Close() {
  if (closed_) return {};
  // Set before the close, so the destructor does not repeat one that failed.
  closed_ = true;
  return file_->Close();
}

std::size_t ListingFile::Stage(const Word& word, std::string_view bytes) {
  return Stage(word.offset, bytes, std::string_view(word.head).substr(0, bytes.size()));
}

std::size_t ListingFile::Stage(std::uint64_t offset, std::string_view bytes, std::string_view was) {
  for (std::size_t index = 0; index < changes_.size(); ++index) {
    StagedChange& change = changes_[index];
    // A change of 2 bytes at 100 takes in an edit at 102, not one at 103.
    if (offset < change.offset || offset > change.offset + change.bytes.size()) continue;
    auto at = static_cast<std::size_t>(offset - change.offset);
    for (std::size_t i = 0; i < bytes.size(); ++i, ++at) {
      if (at < change.bytes.size()) {
        change.bytes[at] = bytes[i];  // what was read first there stays the check
        continue;
      }
      change.bytes += bytes[i];
      // Old bytes are added only without a gap, so each keeps its place from the change's offset.
      if (i < was.size() && change.was.size() == at) change.was += was[i];
    }
    return index;
  }
  changes_.push_back({offset, std::string(bytes), std::string(was), words_.LineAround(offset)});
  return changes_.size() - 1;
}

}  // namespace kelmar
