#include "text/byte_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/ascii.h"

#if defined(__x86_64__) && defined(__GLIBC__)
// glibc's header is written in C, and clang takes its _Bool for no type in C++: it is bool.
#if defined(__clang__)
#define _Bool bool  // NOLINT(bugprone-reserved-identifier)
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#elif defined(__x86_64__)
#include <cpuid.h>
#endif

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

// Bytes<N> is N bytes in one of the compiler's generic vectors. The search is written once
// for any width and built for the widths the target's vector registers hold: a vector wider
// than them is lowered to code byte by byte, several times slower than the plain loop.
template <std::size_t N>
struct VectorOf;
template <>
struct VectorOf<16> {
  using Type = std::uint8_t __attribute__((vector_size(16)));
};
template <>
struct VectorOf<32> {
  using Type = std::uint8_t __attribute__((vector_size(32)));
};
template <std::size_t N>
using Bytes = typename VectorOf<N>::Type;

template <std::size_t N>
KELMAR_INLINE Bytes<N> Load(const char* p) {
  Bytes<N> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <std::size_t N>
KELMAR_INLINE Bytes<N> Splat(char c) {
  return Bytes<N>{} + static_cast<std::uint8_t>(c);
}

template <std::size_t N>
KELMAR_INLINE Bytes<N> Equal(const char* p, const Bytes<N>& want) {
  return reinterpret_cast<Bytes<N>>(Load<N>(p) == want);
}

// EndsText, N bytes at a time: 0xFF where the byte ends the text. A vector compare needs
// the byte itself, which is the one byte EndsText takes.
template <std::size_t N>
KELMAR_INLINE Bytes<N> EndsTextIn(const char* p) {
  static_assert(EndsText(kEndOfText));
  return Equal<N>(p, Splat<N>(kEndOfText));
}

// 0xFF where the byte is blank, tab, line feed, vertical tab, form feed or carriage
// return (9 to 13).
template <std::size_t N>
KELMAR_INLINE Bytes<N> IsSpace(const char* p) {
  Bytes<N> v = Load<N>(p);
  return reinterpret_cast<Bytes<N>>((v == Splat<N>(' ')) | (v - 9 < Splat<N>(5)));
}

KELMAR_INLINE bool Passes(const char* p, const CandidateFilter& f) {
  return IsListingSpace(static_cast<unsigned char>(p[-1])) && p[f.outer.distance] == f.outer.byte &&
         p[f.far.distance] == f.far.byte && p[f.inner.distance] == f.inner.byte;
}

// The index of the first byte of the vector that is not zero, or N.
template <std::size_t N>
KELMAR_INLINE std::size_t FirstSet(const Bytes<N>& v) {
  std::uint64_t words[N / 8];
  std::memcpy(words, &v, sizeof words);
  for (std::size_t i = 0; i < N / 8; ++i) {
    if (words[i] == 0) continue;
    int bit = std::endian::native == std::endian::little ? std::countr_zero(words[i])
                                                         : std::countl_zero(words[i]);
    return i * 8 + static_cast<std::size_t>(bit) / 8;
  }
  return N;
}

template <std::size_t N>
KELMAR_INLINE bool Any(const Bytes<N>& v) {
  std::uint64_t words[N / 8];
  std::memcpy(words, &v, sizeof words);
  std::uint64_t all = 0;
  for (std::uint64_t w : words) all |= w;
  return all != 0;
}

// Where a candidate can no longer begin: its farthest probe would lie past the end.
KELMAR_INLINE const char* StopOf(const char* begin, const char* end, const CandidateFilter& filter,
                                 std::size_t o) {
  std::size_t reach = std::max({o, filter.far.distance, filter.inner.distance});
  return end - std::min<std::ptrdiff_t>(end - begin, static_cast<std::ptrdiff_t>(reach));
}

// The search a byte at a time from p, where too few positions are left for a stride.
KELMAR_INLINE const char* Rest(const char* p, const char* stop, const char* end,
                               const CandidateFilter& filter) {
  for (; p < stop; ++p) {
    if (EndsText(*p) || Passes(p, filter)) return p;
  }
  // Too near the end for a candidate (a prefix's length at most); only the end of the text
  // is still looked for.
  const char* ends = std::find_if(stop, end, EndsText);
  return ends == end ? nullptr : ends;
}

// The search proper with vectors of N bytes, for the outer probe's distance o. Always
// inlined into Find with o either a constant 0 or the filter's own, so that for the usual o
// of 0 the load the end byte is tested in is the very load of the outer probe.
template <std::size_t N>
KELMAR_INLINE const char* Search(const char* begin, const char* end, const CandidateFilter& filter,
                                 std::size_t o) {
  constexpr std::ptrdiff_t kLanes = N;
  constexpr std::ptrdiff_t kStride = 4 * kLanes;  // four vectors tested with one branch
  const char* stop = StopOf(begin, end, filter, o);
  const Bytes<N> outer = Splat<N>(filter.outer.byte);
  const Bytes<N> far = Splat<N>(filter.far.byte);
  const Bytes<N> inner = Splat<N>(filter.inner.byte);
  const std::size_t f = filter.far.distance, i = filter.inner.distance;
  const char* p = begin;
  for (; stop - p >= kStride; p += kStride) {
    Bytes<N> hits = Bytes<N>{};
    for (std::ptrdiff_t lane = 0; lane < kStride; lane += kLanes) {
      hits |=
          (Equal<N>(p + lane + o, outer) & Equal<N>(p + lane + f, far)) | EndsTextIn<N>(p + lane);
    }
    if (!Any<N>(hits)) continue;
    // The second level, only here: most strides never get this far.
    for (std::ptrdiff_t lane = 0; lane < kStride; lane += kLanes) {
      const char* q = p + lane;
      Bytes<N> all = (Equal<N>(q + o, outer) & Equal<N>(q + f, far) & Equal<N>(q + i, inner) &
                      IsSpace<N>(q - 1)) |
                     EndsTextIn<N>(q);
      if (std::size_t at = FirstSet<N>(all); at < N) return q + at;
    }
  }
  return Rest(p, stop, end, filter);
}

template <std::size_t N>
KELMAR_INLINE const char* Find(const char* begin, const char* end, const CandidateFilter& filter) {
  if (end <= begin) return nullptr;
  if (filter.outer.distance == 0) return Search<N>(begin, end, filter, 0);
  return Search<N>(begin, end, filter, filter.outer.distance);
}

#if defined(__x86_64__)
// Every x86-64 processor has SSE2's 16-byte vectors; AVX2's 32-byte ones are used where the
// processor and the system both have them.
[[gnu::target("avx2")]] const char* Find32(const char* begin, const char* end,
                                           const CandidateFilter& filter) {
  return Find<32>(begin, end, filter);
}

const char* Find16(const char* begin, const char* end, const CandidateFilter& filter) {
  return Find<16>(begin, end, filter);
}

// Whether AVX2 can be used. glibc has asked the processor already, before the program
// started (its own string functions are chosen by the answer), and keeps what it found and
// what the system enables: reading that is the whole of the probe, and GLIBC_TUNABLES
// (glibc.cpu.hwcaps=-AVX2) turns the wide search off as it turns off glibc's own. Elsewhere
// (Windows) the processor is asked here, once: AVX2 itself, and the system's saving of the
// 32-byte registers (OSXSAVE, then XCR0's SSE and AVX state bits).
bool HasAvx2() {
#if defined(__GLIBC__)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
#endif
}

const CandidateSearch kBoth[] = {{32, Find32}, {16, Find16}};
// Chosen once, as the program starts.
const std::span<const CandidateSearch> kSearches =
    HasAvx2() ? std::span(kBoth) : std::span(kBoth).subspan(1);
#elif defined(__aarch64__) || defined(__ARM_NEON)
// NEON's 16-byte vectors are part of every 64-bit ARM processor.
const char* Find16(const char* begin, const char* end, const CandidateFilter& filter) {
  return Find<16>(begin, end, filter);
}
const CandidateSearch kNeon[] = {{16, Find16}};
constexpr std::span<const CandidateSearch> kSearches(kNeon);
#else
// No vector registers the program may count on (Debian's 32-bit ARM is ARMv7 with VFP but
// without NEON): the search goes a byte at a time, which is what the compiler would make of
// generic vectors there anyway.
const char* Find1(const char* begin, const char* end, const CandidateFilter& filter) {
  if (end <= begin) return nullptr;
  return Rest(begin, StopOf(begin, end, filter, filter.outer.distance), end, filter);
}
const CandidateSearch kPlain[] = {{1, Find1}};
constexpr std::span<const CandidateSearch> kSearches(kPlain);
#endif

}  // namespace

std::span<const CandidateSearch> CandidateSearches() { return kSearches; }

const char* FindCandidate(const char* begin, const char* end, const CandidateFilter& filter) {
  return kSearches.front().find(begin, end, filter);
}

}  // namespace kelmar
