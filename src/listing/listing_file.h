#pragma once

// The listing file opened for update: scanned as words, its rewrites staged, and then
// committed with CommitListing, or dropped. Closing it any other way (the run ending early,
// an exception) writes nothing, so a run can never leave a quiet, unchecked write behind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "text/word_scanner.h"

namespace kelmar {

// One run of bytes the commit is to write, and what the scan read where they go.
struct StagedChange {
  std::uint64_t offset = 0;
  std::string bytes;
  std::string was;  // as far as the scan read it; the commit writes nothing when it is gone
  // The line around it as the scan read it, kept when it is staged: the commit writes
  // nothing unless the file still holds it, and calls the commit done only when the file
  // holds it with the rewrites in it.
  SeenLine line;
};

class ListingFile {
 public:
  // path is the host path it was opened by, which a failure names and the commit opens
  // again to read back what it wrote.
  ListingFile(std::unique_ptr<HostFile> file, std::string path,
              std::optional<std::size_t> windowSize = std::nullopt);
  ~ListingFile();
  ListingFile(const ListingFile&) = delete;
  ListingFile& operator=(const ListingFile&) = delete;

  WordScanner& words() { return words_; }
  const WordScanner& words() const { return words_; }
  const std::string& path() const { return path_; }

  // Stages bytes in place of the word's first bytes, each checked at the commit against
  // the byte the word held there. Two rewrites of one entry (two kinds with the same name)
  // stay one change, which keeps what was read first. Gives the change that holds them.
  std::size_t Stage(const Word& word, std::string_view bytes);
  // The same at any offset: bytes staged inside or right after a run already held join
  // it. was, as far as given, is what the scan read there. A new change keeps its line
  // from the scan, which still holds it.
  std::size_t Stage(std::uint64_t offset, std::string_view bytes, std::string_view was);
  const std::vector<StagedChange>& changes() const { return changes_; }

  HostFile& file() { return *file_; }
  // Closes the file without writing, once; the commit's own close goes through here too.
  HostStatus Close();

 private:
  std::unique_ptr<HostFile> file_;
  std::string path_;
  WordScanner words_;
  std::vector<StagedChange> changes_;
  bool closed_ = false;
};

}  // namespace kelmar
