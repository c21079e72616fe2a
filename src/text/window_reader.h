#pragma once

// A file's bytes a window at a time, read into one buffer that is reused: memory stays
// bounded whatever the size of the file.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/host.h"

namespace kelmar {

class WindowReader {
 public:
  // windowSize, when given, is the most one window holds; tests make it small to put words
  // across window boundaries. It must be well above the longest prefix the scan looks for.
  explicit WindowReader(HostFile& file, std::optional<std::size_t> windowSize = std::nullopt);
  ~WindowReader();
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  // Makes the window hold offset and, when the window held it before, the byte before it.
  // False when offset lies at or past the end of the file as far as it could be read.
  bool Load(std::uint64_t offset);

  const char* data() const { return data_; }  // the byte at start()
  std::uint64_t start() const { return windowStart_; }
  std::uint64_t end() const { return windowStart_ + windowLength_; }
  // Where the file ends, once a read has met its end (or failed, which ends what can be
  // read of it).
  std::optional<std::uint64_t> fileEnd() const { return fileEnd_; }
  // The first read that failed; ok while none has.
  HostStatus failure() const { return failure_; }
  // Whether the file ended before the length it had when the first window was read:
  // another program cut it short (or rewrote it from the start) under the scan, and what
  // was read of it is no whole listing.
  bool cutShort() const { return cutShort_; }
  // How long the file was as far as the reads saw it: its length when the first window was
  // read, or farther where a read went on past that.
  std::uint64_t lengthSeen() const { return std::max(lengthAtStart_, farthest_); }

  static constexpr std::size_t kWindowSize = std::size_t{1} << 18;
  // The first kSmallReadsUpTo bytes of a file are read SmallReadFor(its length) at a time,
  // from 8 KiB for a listing of a few dozen KiB to kSmallRead for one of 2 MiB.
  static constexpr std::size_t kSmallRead = std::size_t{1} << 16;
  static constexpr std::uint64_t kSmallReadsUpTo = std::uint64_t{1} << 21;
  static std::size_t SmallReadFor(std::uint64_t length);

  // Room for kCarry bytes carried over from one stretch to the next, in front of the area
  // the reads fill.
  static constexpr std::size_t kCarry = 4096;

 private:
  // The area the reads fill, on a page boundary, kCarry bytes of room in front of it: the
  // run's shared one, or storage_. Taken at the first read.
  char* TakeArea();
  HostFile& file_;
  HostStatus failure_;
  std::unique_ptr<char[]> storage_;
  char* area_ = nullptr;
  std::size_t areaSize_;
  std::size_t granule_;  // every read at a file offset that is a multiple of it
  std::uint64_t readSoFar_ = 0;
  std::uint64_t lengthAtStart_ = 0;
  std::uint64_t farthest_ = 0;  // the end of the farthest read
  bool cutShort_ = false;
  const char* data_ = nullptr;  // area_, or bytes carried in front of it
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::optional<std::uint64_t> fileEnd_;
};

}  // namespace kelmar
