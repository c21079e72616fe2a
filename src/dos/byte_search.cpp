#include "dos/byte_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dos/ascii.h"

namespace kelmar {

std::optional<CandidateFilter> ChooseFilter(std::span<const std::string_view> prefixes) {
  if (prefixes.empty()) return std::nullopt;
  std::size_t shortest = prefixes.front().size();
  for (std::string_view p : prefixes) shortest = std::min(shortest, p.size());
  std::vector<Probe> shared;
  for (std::size_t i = 0; i < shortest; ++i) {
    char c = prefixes.front()[i];
    if (std::all_of(prefixes.begin(), prefixes.end(),
                    [&](std::string_view p) { return p[i] == c; })) {
      shared.push_back({i, c});
    }
  }
  if (shared.empty() || (prefixes.size() > 1 && shared.size() < 2)) return std::nullopt;
  CandidateFilter filter{shared.front(), shared.back(), shared.front()};
  // The third byte: the point when there is one between the other two, since words of
  // description text seldom hold one at just that place; otherwise one half-way.
  if (shared.size() > 2) {
    auto middle = shared.begin() + 1;
    auto point = std::find_if(middle, shared.end() - 1, [](Probe p) { return p.byte == '.'; });
    filter.inner = point != shared.end() - 1 ? *point : shared[1 + (shared.size() - 2) / 2];
  }
  return filter;
}

namespace {

// The helpers below take and return whole vectors. They are always inlined into the search,
// so no vector ever crosses a call and the warning about a changed calling convention does
// not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define KELMAR_INLINE [[gnu::always_inline]] inline

using Bytes = std::uint8_t __attribute__((vector_size(32)));
constexpr std::ptrdiff_t kLanes = sizeof(Bytes);
constexpr std::ptrdiff_t kStride = 4 * kLanes;  // four vectors tested with one branch

KELMAR_INLINE Bytes Load(const char* p) {
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

KELMAR_INLINE Bytes Equal(const char* p, const Bytes& want) {
  return reinterpret_cast<Bytes>(Load(p) == want);
}

// 0xFF where the byte is blank, tab, line feed, vertical tab, form feed or carriage
// return (9 to 13).
KELMAR_INLINE Bytes IsSpace(const char* p) {
  Bytes v = Load(p);
  return reinterpret_cast<Bytes>((v == Bytes{} + ' ') | (v - 9 < Bytes{} + 5));
}

KELMAR_INLINE bool Passes(const char* p, const CandidateFilter& f) {
  return IsListingSpace(static_cast<unsigned char>(p[-1])) && p[f.outer.distance] == f.outer.byte &&
         p[f.far.distance] == f.far.byte && p[f.inner.distance] == f.inner.byte;
}

// The index of the first byte of the vector that is not zero, or kLanes.
KELMAR_INLINE std::ptrdiff_t FirstSet(const Bytes& v) {
  std::uint64_t words[4];
  std::memcpy(words, &v, sizeof words);
  for (std::ptrdiff_t i = 0; i < 4; ++i) {
    if (words[i] == 0) continue;
    int bit = std::endian::native == std::endian::little ? std::countr_zero(words[i])
                                                         : std::countl_zero(words[i]);
    return i * 8 + bit / 8;
  }
  return kLanes;
}

KELMAR_INLINE bool Any(const Bytes& v) {
  std::uint64_t words[4];
  std::memcpy(words, &v, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// The search proper, for the outer probe's distance o. Always inlined into FindCandidate
// with o either a constant 0 or the filter's own, so that for the usual o of 0 the load
// the end byte is tested in is the very load of the outer probe.
KELMAR_INLINE const char* Search(const char* begin, const char* end, const CandidateFilter& filter,
                                 std::size_t o) {
  std::size_t reach = std::max({o, filter.far.distance, filter.inner.distance});
  const char* stop =
      end - std::min<std::ptrdiff_t>(end - begin, static_cast<std::ptrdiff_t>(reach));
  const Bytes outer = Bytes{} + static_cast<std::uint8_t>(filter.outer.byte);
  const Bytes far = Bytes{} + static_cast<std::uint8_t>(filter.far.byte);
  const Bytes inner = Bytes{} + static_cast<std::uint8_t>(filter.inner.byte);
  const Bytes ends = Bytes{} + static_cast<std::uint8_t>(kEndOfText);
  const std::size_t f = filter.far.distance, i = filter.inner.distance;
  const char* p = begin;
  for (; stop - p >= kStride; p += kStride) {
    Bytes hits = Bytes{};
    for (std::ptrdiff_t lane = 0; lane < kStride; lane += kLanes) {
      hits |= (Equal(p + lane + o, outer) & Equal(p + lane + f, far)) | Equal(p + lane, ends);
    }
    if (!Any(hits)) continue;
    // The second level, only here: most strides never get this far.
    for (std::ptrdiff_t lane = 0; lane < kStride; lane += kLanes) {
      const char* q = p + lane;
      Bytes all = (Equal(q + o, outer) & Equal(q + f, far) & Equal(q + i, inner) & IsSpace(q - 1)) |
                  Equal(q, ends);
      if (std::ptrdiff_t at = FirstSet(all); at < kLanes) return q + at;
    }
  }
  for (; p < stop; ++p) {
    if (*p == kEndOfText || Passes(p, filter)) return p;
  }
  // Too near the end for a candidate; only the end byte is still looked for.
  return static_cast<const char*>(
      std::memchr(stop, kEndOfText, static_cast<std::size_t>(end - stop)));
}

}  // namespace

// Through the compiler's generic vectors. On x86-64 the search is built twice, for AVX2
// and for the SSE2 every such processor has, and the loader picks the one the processor
// runs; elsewhere it is the target's own vector code. The choice at load time is an ELF
// feature (ifunc): a Windows build has the SSE2 code alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
const char*
FindCandidate(const char* begin, const char* end, const CandidateFilter& filter) {
  if (end <= begin) return nullptr;
  if (filter.outer.distance == 0) return Search(begin, end, filter, 0);
  return Search(begin, end, filter, filter.outer.distance);
}

}  // namespace kelmar
