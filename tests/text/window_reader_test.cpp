#include "text/window_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/fake_host.h"

namespace kelmar::testing {
namespace {

// A stretch that follows on where the window ends keeps the bytes still needed just in
// front of the next read, as many as there is room for: they, and what the read brings
// after them, read back as the file holds them, in the run's shared area (a reader alone
// takes it) and in memory of the reader's own (one made while another holds it).
TEST(WindowReader, CarriesAsManyBytesAsItHasRoomForInFrontOfTheNextRead) {
  FakeHost host;
  std::string bytes(3 * WindowReader::kSmallRead, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  host.AddFile("FILES.BBS", bytes);
  auto first = std::move(host.OpenReadWrite("FILES.BBS").value());
  auto second = std::move(host.OpenReadWrite("FILES.BBS").value());
  WindowReader shared(*first);
  WindowReader own(*second);
  for (WindowReader* reader : {&shared, &own}) {
    ASSERT_TRUE(reader->Load(0));
    std::uint64_t end = reader->end();
    ASSERT_EQ(end, WindowReader::kSmallRead);
    // The byte before the offset is kept too: kCarry bytes in all.
    ASSERT_TRUE(reader->Load(end - WindowReader::kCarry + 1));
    EXPECT_EQ(reader->start(), end - WindowReader::kCarry);
    EXPECT_EQ(reader->end(), end + WindowReader::kSmallRead);
    std::string_view window(reader->data(), reader->end() - reader->start());
    EXPECT_TRUE(window == std::string_view(bytes).substr(reader->start(), window.size()));
  }
}

}  // namespace
}  // namespace kelmar::testing
