#include "text/window_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace kelmar {

// The kernel copies into a page-aligned buffer several times faster than into one that is
// not aligned to the cache line (measured: 1 GiB in 0.09 s against 0.66 s), and reads at
// page-aligned offsets of the file copy whole pages of the page cache.
constexpr std::size_t kPage = 4096;

namespace {

// The area of the run's scan, in the program's zeroed data. A run scans one listing at a
// time, and its reader takes this area: an area of its own would be mapped at the first
// read and unmapped at the end, two calls and a flush of the address translations that
// cost a small listing's run about as much as reading it. A reader made while another
// holds it (the tests make many) gets memory of its own.
//
// The area is put on a page boundary as it is taken, not by the array's alignment: aligned
// to a page, the array would start the zeroed data on a page of its own, and the few small
// variables in front of it would take a page of their own too, one more fault at start,
// where now they share the page of the initialised data. The flag starts true for the same
// reason: it lies in the initialised data.
alignas(64) char sharedStorage[WindowReader::kCarry + WindowReader::kWindowSize + kPage];
std::atomic<bool> sharedStorageFree{true};

char* SharedArea() {
  auto base = reinterpret_cast<std::uintptr_t>(sharedStorage);
  std::uintptr_t aligned = (base + WindowReader::kCarry + kPage - 1) / kPage * kPage;
  return sharedStorage + (aligned - base);
}

}  // namespace

WindowReader::WindowReader(HostFile& file, std::optional<std::size_t> windowSize)
    : file_(file),
      areaSize_(windowSize.value_or(kWindowSize)),
      granule_(areaSize_ % kPage == 0 ? kPage : 1) {}

WindowReader::~WindowReader() {
  if (area_ == SharedArea()) sharedStorageFree.store(true, std::memory_order_release);
}

char* WindowReader::TakeArea() {
  if (areaSize_ <= kWindowSize && sharedStorageFree.exchange(false, std::memory_order_acquire)) {
    return SharedArea();
  }
  // Left uninitialised: the reads fill what is used, and the pages never touched (all
  // but a few of them for a small listing) are never faulted in.
  storage_.reset(new char[kCarry + areaSize_ + kPage]);
  void* start = storage_.get() + kCarry;
  std::size_t room = areaSize_ + kPage;
  std::align(kPage, areaSize_, start, room);
  return static_cast<char*>(start);
}

// Each page of the area that the reads first touch costs the kernel a fault and a page to
// clear, about as much as four reads cost (measured: 1.4 against 0.3 microseconds), while
// every read after the first goes to pages already touched. Reads of r pages over a file of
// n pages so cost about 4r + n/r reads, least where 4r * r = n: the smallest power of two
// that reaches it is taken, at least 8 KiB and at most kSmallRead. A 50 KiB listing is so
// read 8 KiB at a time into 2 pages, where reads of 64 KiB touched a page for every 4 KiB
// of it; a 1 MiB one 32 KiB at a time.
std::size_t WindowReader::SmallReadFor(std::uint64_t length) {
  std::uint64_t pages = (length + kPage - 1) / kPage;
  std::size_t read = 2 * kPage;
  while (read < kSmallRead && 4 * (read / kPage) * (read / kPage) < pages) read *= 2;
  return read;
}

bool WindowReader::Load(std::uint64_t offset) {
  if (!area_) {
    area_ = TakeArea();
    data_ = area_;
    HostResult<std::uint64_t> length = file_.Size();
    if (!length.ok()) {
      failure_ = length.status();
      fileEnd_ = 0;
      return false;
    }
    lengthAtStart_ = length.value();
  }
  std::uint64_t windowEnd = end();
  std::uint64_t readAt = offset - offset % granule_;
  std::uint64_t keepFrom = std::max(windowStart_, offset > 0 ? offset - 1 : 0);
  if (windowLength_ > 0 && offset >= windowStart_ && offset <= windowEnd &&
      windowEnd % granule_ == 0 && windowEnd - keepFrom <= kCarry) {
    // The next stretch follows on where this one ends, so the read stays aligned; the few
    // bytes still needed, and the one before them, move to just in front of it.
    std::size_t keep = static_cast<std::size_t>(windowEnd - keepFrom);
    std::memmove(area_ - keep, data_ + (keepFrom - windowStart_), keep);
    data_ = area_ - keep;
    windowStart_ = keepFrom;
    readAt = windowEnd;
  } else {
    data_ = area_;
    windowStart_ = readAt;
  }
  windowLength_ = static_cast<std::size_t>(readAt - windowStart_);
  if (fileEnd_ && readAt >= *fileEnd_) return end() > offset;
  // The first stretches of a file are read in a corner of the area, and only a file that
  // goes on past them in whole windows.
  std::size_t size =
      readSoFar_ < kSmallReadsUpTo ? std::min(areaSize_, SmallReadFor(lengthAtStart_)) : areaSize_;
  std::size_t got = 0;
  while (got < size) {
    HostResult<std::size_t> read = file_.Read(readAt + got, area_ + got, size - got);
    if (!read.ok() && failure_.ok()) failure_ = read.status();
    if (!read.ok() || read.value() == 0) {
      fileEnd_ = std::min(fileEnd_.value_or(readAt + got), readAt + got);
      cutShort_ = cutShort_ || (read.ok() && *fileEnd_ < lengthAtStart_);
      break;
    }
    got += read.value();
  }
  readSoFar_ += got;
  farthest_ = std::max(farthest_, readAt + got);
  windowLength_ += got;
  return end() > offset;
}

}  // namespace kelmar
