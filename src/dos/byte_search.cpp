#include "dos/byte_search.h"

#include <cstdint>
#include <cstring>

namespace kelmar {

// A hundred and twenty-eight positions at a time through the compiler's generic vectors. On x86-64
// the search is built twice, for AVX2 and for the SSE2 every such processor has, and the loader
// picks the one the processor runs; elsewhere it is the target's own vector code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
const char*
FindPairedBytes(const char* begin, const char* end, char first, char last, std::size_t gap) {
  using Bytes = std::uint8_t __attribute__((vector_size(32)));
  constexpr std::ptrdiff_t kLanes = sizeof(Bytes);
  constexpr std::ptrdiff_t kStride = 4 * kLanes;  // four vectors tested with one branch
  if (end - begin <= static_cast<std::ptrdiff_t>(gap)) return nullptr;
  const char* stop = end - gap;  // every candidate lies before stop
  const Bytes wantFirst = Bytes{} + static_cast<std::uint8_t>(first);
  const Bytes wantLast = Bytes{} + static_cast<std::uint8_t>(last);
  const char* p = begin;
  for (; stop - p >= kStride; p += kStride) {
    Bytes hits = Bytes{};
    for (std::ptrdiff_t lane = 0; lane < kStride; lane += kLanes) {
      Bytes head, tail;
      std::memcpy(&head, p + lane, sizeof head);
      std::memcpy(&tail, p + lane + gap, sizeof tail);
      hits |= reinterpret_cast<Bytes>((head == wantFirst) & (tail == wantLast));
    }
    std::uint64_t words[4];
    std::memcpy(words, &hits, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;  // the byte loop finds it
  }
  for (; p < stop; ++p) {
    if (*p == first && p[gap] == last) return p;
  }
  return nullptr;
}

}  // namespace kelmar
