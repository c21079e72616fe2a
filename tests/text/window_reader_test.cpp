#include "text/window_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/fake_host.h"

namespace kelmar::testing {
namespace {

// Bytes that differ from their neighbours, so that a window holding the wrong stretch shows.
std::string Patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

// A stretch that follows on where the window ends keeps the bytes still needed just in
// front of the next read, as many as there is room for: they, and what the read brings
// after them, read back as the file holds them, in the run's shared area (a reader alone
// takes it) and in memory of the reader's own (one made while another holds it).
TEST(WindowReader, CarriesAsManyBytesAsItHasRoomForInFrontOfTheNextRead) {
  FakeHost host;
  const std::string bytes = Patterned(3 * WindowReader::kSmallRead);
  const std::size_t read = WindowReader::SmallReadFor(bytes.size());
  host.AddFile("FILES.BBS", bytes);
  auto first = std::move(host.OpenReadWrite("FILES.BBS").value());
  auto second = std::move(host.OpenReadWrite("FILES.BBS").value());
  WindowReader shared(*first);
  WindowReader own(*second);
  for (WindowReader* reader : {&shared, &own}) {
    ASSERT_TRUE(reader->Load(0));
    std::uint64_t end = reader->end();
    ASSERT_EQ(end, read);
    // The byte before the offset is kept too: kCarry bytes in all.
    ASSERT_TRUE(reader->Load(end - WindowReader::kCarry + 1));
    EXPECT_EQ(reader->start(), end - WindowReader::kCarry);
    EXPECT_EQ(reader->end(), end + read);
    std::string_view window(reader->data(), reader->end() - reader->start());
    EXPECT_TRUE(window == std::string_view(bytes).substr(reader->start(), window.size()));
  }
}

// A window made small, as the tests of words across window boundaries make it, holds no
// more than its size however long the file: were the file's own read size taken instead,
// those tests would scan the whole of a short text in one window and never meet a boundary,
// and a read would run past a small area.
TEST(WindowReader, ASmallWindowHoldsNoMoreThanItsSize) {
  FakeHost host;
  const std::string bytes = Patterned(10 * 1024);
  host.AddFile("FILES.BBS", bytes);
  auto file = std::move(host.OpenReadWrite("FILES.BBS").value());
  constexpr std::size_t kWindow = 64;
  WindowReader reader(*file, kWindow);
  for (std::uint64_t offset = 0; offset < bytes.size(); offset = reader.end()) {
    ASSERT_TRUE(reader.Load(offset)) << offset;
    EXPECT_EQ(reader.end(), std::min<std::uint64_t>(offset + kWindow, bytes.size())) << offset;
    std::string_view window(reader.data(), reader.end() - reader.start());
    ASSERT_TRUE(window == std::string_view(bytes).substr(reader.start(), window.size())) << offset;
  }
}

// The first reads of a file are the fewer pages the longer it is: a page the reads first
// touch costs about four reads, so a small listing is read a little at a time into the same
// few pages, and a longer one in larger reads. Within 8 KiB and kSmallRead.
TEST(WindowReader, SmallListingsAreReadInSmallPiecesAndLongerOnesInLargerOnes) {
  struct Case {
    std::uint64_t length;
    std::size_t read;
  };
  constexpr std::uint64_t kKiB = 1024;
  const Case cases[] = {
      {0, 8 * kKiB},
      {100, 8 * kKiB},
      {50 * kKiB, 8 * kKiB},
      {64 * kKiB, 8 * kKiB},
      {65 * kKiB, 16 * kKiB},
      {256 * kKiB, 16 * kKiB},
      {1024 * kKiB, 32 * kKiB},
      {1025 * kKiB, 64 * kKiB},
      {2048 * kKiB, 64 * kKiB},
      {kKiB * kKiB * kKiB, WindowReader::kSmallRead},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowReader::SmallReadFor(c.length), c.read) << c.length;
}

}  // namespace
}  // namespace kelmar::testing
