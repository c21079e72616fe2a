#pragma once

// Fast search for where a word may begin with one of a few given prefixes.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kelmar {

// A byte that a candidate holds at a fixed distance from its first byte.
struct Probe {
  std::size_t distance = 0;
  char byte = 0;
};

// The bytes the vector loop tests. Testing the first and the last byte of a shared stem
// ("N" and "E" of "NODE") lets through most of upper-case text and every "NODELIST" of a
// description; the bytes chosen here lie far apart and include the point or the archive
// letter at its fixed distance, which ordinary text rarely holds together. outer and far
// are tested at every position; inner and the white space before the word only within
// the few stretches where the first two both hit.
struct CandidateFilter {
  Probe outer;
  Probe far;
  Probe inner;
};

// The filter for a word beginning with any one of the prefixes: bytes that all of them
// hold at the same distance. nullopt when they share fewer than two such bytes (or one
// prefix is empty), so that a filter for the group would let much ordinary text through;
// each prefix is then looked for with its own filter.
std::optional<CandidateFilter> ChooseFilter(std::span<const std::string_view> prefixes);

// The first position p in [begin, end) that either holds the byte 0x1A, which ends a DOS
// text, or is a candidate: p[-1] is listing white space and every probe holds its byte, all
// of them before end. nullptr when there is neither. begin[-1] must be readable. The end
// byte is tested in the same pass as the probes, so the text is read once; four vectors of
// positions (128 with AVX2, 64 with SSE2 or NEON) are tested at a time, so a listing of any
// size is passed over at memory speed. The caller tells the two apart by the byte found (a
// candidate never begins with 0x1A: that byte would have been found first) and checks each
// candidate in full; one may still run on past a 0x1A that follows it.
const char* FindCandidate(const char* begin, const char* end, const CandidateFilter& filter);

// One build of FindCandidate: the bytes its vectors test at once (1 where it goes a byte at a
// time), and the search itself.
struct CandidateSearch {
  std::size_t width;
  const char* (*find)(const char* begin, const char* end, const CandidateFilter& filter);
};

// The builds this processor can run, widest first. FindCandidate is the first of them,
// chosen once as the program starts; the others are there for the tests, which run every
// case through each.
std::span<const CandidateSearch> CandidateSearches();

}  // namespace kelmar
