// Nothing is allocated from the first write to the listing until the writes are synced: a
// run that runs out of memory there could otherwise end between two entries. This program
// counts every allocation of its own, so it is a test program apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "support/area.h"
#include "support/replaced_delete.h"
#include "text/window_reader.h"

namespace {

bool counting = false;
std::size_t allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
namespace kelmar::testing {
namespace {

// The listing's bytes in memory, written without allocating: counting starts when the
// signals are held (just before the first write) and stops at the sync.
class CountingFile : public HostFile {
 public:
  CountingFile(std::string& bytes, HostEntry entry) : bytes_(bytes), entry_(entry) {}
  HostResult<std::size_t> Read(std::uint64_t offset, char* data, std::size_t size) override {
    if (offset >= bytes_.size()) return std::size_t{0};
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, count, data);
    return count;
  }
  HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) override {
    ++writes;
    if (offset + size > bytes_.size()) return HostStatus::Failed(EFBIG);
    std::copy_n(data, size, bytes_.data() + offset);
    return {};
  }
  HostStatus Sync() override {
    counting = false;
    return {};
  }
  HostStatus Close() override { return {}; }
  HostResult<HostEntry> Status() override { return entry_; }
  HostResult<std::uint64_t> Size() override { return std::uint64_t{bytes_.size()}; }
  HostStatus TryLock() override { return {}; }
  HostStatus StillAtPath() override { return {}; }
  HostStatus HoldInterruptionsUntilClose() override {
    held = true;
    counting = true;
    return {};
  }

  static inline bool held = false;
  static inline int writes = 0;

 private:
  std::string& bytes_;
  HostEntry entry_;  // the fake file's own, which the open checks it is
};

class CountingHost : public FakeHost {
 public:
  HostResult<std::unique_ptr<HostFile>> OpenReadWrite(const std::string& path) override {
    if (path != "FILES.BBS") return FakeHost::OpenReadWrite(path);
    HostResult<HostEntry> entry = Stat(path);
    if (!entry.ok()) return entry.status();
    return std::unique_ptr<HostFile>(std::make_unique<CountingFile>(Edit(path), entry.value()));
  }
};

TEST(WriteAllocation, NothingIsAllocatedBetweenTheFirstWriteAndTheClose) {
  std::string filler;
  while (filler.size() < 3 * WindowReader::kWindowSize) filler += "FILE0001.ZIP  Described\r\n";
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> args;
    int writes;
  };
  const Case cases[] = {
      {.name = "Neighbours", .listing = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n", .writes = 2},
      {.name = "FarApart",
       .listing = "NODEDIFF.A24 d\r\n" + filler + "NODELIST.A24 l\r\n",
       .writes = 2},
      {.name = "News", .listing = filler + "FNEWS512.ZIP n\r\n", .args = {"/F"}, .writes = 1},
  };
  for (const Case& c : cases) {
    CountingHost host;
    host.SetDate(2024, 5, 14, 2);
    host.AddFile("FILES.BBS", c.listing);
    for (const char* file : {"NODEDIFF.A31", "NODELIST.A31", "FNEWS523.ZIP"}) {
      host.AddFile(file, "weekly");
    }
    CountingFile::held = false;
    CountingFile::writes = 0;
    allocations = 0;
    EXPECT_EQ(RunFake(host, c.args).code, 0) << c.name;
    EXPECT_TRUE(CountingFile::held) << c.name;
    EXPECT_EQ(CountingFile::writes, c.writes) << c.name;
    EXPECT_EQ(allocations, 0u) << c.name;
  }
}

}  // namespace
}  // namespace kelmar::testing
