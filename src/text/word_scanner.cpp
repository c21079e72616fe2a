#include "text/word_scanner.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/ascii.h"
#include "text/byte_search.h"

namespace kelmar {

void WordScanner::EndTextAt(std::uint64_t offset) {
  textEnd_ = std::min(textEnd_.value_or(offset), offset);
}

std::uint64_t WordScanner::WindowTextEnd() const {
  std::uint64_t end = reader_.end();
  return textEnd_ ? std::min(end, *textEnd_) : end;
}

bool WordScanner::Load(std::uint64_t offset) {
  if (textEnd_ && offset >= *textEnd_) return false;
  if (!reader_.Load(offset)) {
    if (reader_.fileEnd()) EndTextAt(*reader_.fileEnd());
    return false;
  }
  if (reader_.fileEnd()) EndTextAt(*reader_.fileEnd());
  return WindowTextEnd() > offset;
}

int WordScanner::ByteAt(std::uint64_t offset) {
  if (offset < reader_.start() || offset >= WindowTextEnd()) {
    if (!Load(offset)) return -1;
  }
  char c = reader_.data()[offset - reader_.start()];
  if (EndsText(c)) {
    EndTextAt(offset);
    return -1;
  }
  return static_cast<unsigned char>(c);
}

namespace {

// One search through a window: the bytes the vector filter tests, and the prefixes that
// pass it.
struct Search {
  std::optional<CandidateFilter> filter;  // none for the empty prefix, which every word has
  std::span<const std::string_view> prefixes;
};

// The first index in [at, limit) of the window where a word begins with one of the
// search's prefixes, or where a Ctrl-Z ends the text, whichever comes first; the caller
// tells them apart by the byte there. atBegins tells whether a word may begin right at at;
// past it, a word begins only after white space, which the filter tests. Every byte from at
// up to the index returned has been looked at, so the text does not end before it.
std::optional<std::size_t> FirstInWindow(const char* base, std::size_t at, std::size_t limit,
                                         std::size_t stop, const Search& search, bool atBegins) {
  // The bytes at index are known to be text up to index; a prefix holding a Ctrl-Z would
  // run past the end of the text, so it never matches.
  auto matches = [&](std::size_t index) {
    for (std::string_view p : search.prefixes) {
      if (index + p.size() <= stop && std::memcmp(base + index, p.data(), p.size()) == 0 &&
          std::none_of(p.begin(), p.end(), EndsText)) {
        return true;
      }
    }
    return false;
  };
  if (at >= limit) return std::nullopt;
  if (EndsText(base[at]) || (atBegins && matches(at))) return at;
  for (++at; at < limit;) {
    const char* hit = nullptr;
    if (search.filter) {
      hit = FindCandidate(base + at, base + stop, *search.filter);
    } else {
      for (std::size_t i = at; i < limit && !hit; ++i) {
        if (EndsText(base[i]) || IsListingSpace(static_cast<unsigned char>(base[i - 1]))) {
          hit = base + i;
        }
      }
    }
    if (!hit) return std::nullopt;
    std::size_t index = static_cast<std::size_t>(hit - base);
    if (index >= limit) return std::nullopt;
    if (EndsText(*hit) || matches(index)) return index;
    at = index + 1;
  }
  return std::nullopt;
}

}  // namespace

// The first offset at or after from where a word begins with one of the prefixes. A word
// begins where a non-space byte follows white space, or at offset 0,
// right at from. The window always holds the byte before from, so that test needs no read.
// The file is read once, window by window, whatever the prefixes.
std::optional<std::uint64_t> WordScanner::FindWordStart(
    std::uint64_t from, std::span<const std::string_view> prefixes) {
  // Prefixes that share enough bytes at the same places (NODEDIFF.A and NODELIST.A share
  // eight of ten) are looked for as one; otherwise each is looked for on its own in every
  // window.
  std::vector<Search> searches;
  if (std::optional<CandidateFilter> filter = ChooseFilter(prefixes)) {
    searches.push_back({*filter, prefixes});
  } else {
    for (const std::string_view& p : prefixes) {
      searches.push_back({ChooseFilter(std::span(&p, 1)), std::span(&p, 1)});
    }
  }
  std::size_t longest = 0;
  for (std::string_view p : prefixes) longest = std::max(longest, p.size());

  for (;;) {
    if (textEnd_ && from >= *textEnd_) return std::nullopt;
    std::uint64_t wanted = from > 0 ? from - 1 : 0;
    if (reader_.start() > wanted || WindowTextEnd() <= from) {
      if (!Load(wanted) || WindowTextEnd() <= from) return std::nullopt;
    }
    std::uint64_t end = WindowTextEnd();
    bool atTextEnd = textEnd_ && end == *textEnd_;
    // A prefix that may run past the window is looked at again in the next one.
    std::uint64_t limit = atTextEnd ? end : end - std::min<std::uint64_t>(end, longest - 1);
    const char* base = reader_.data();
    std::uint64_t windowStart = reader_.start();
    std::size_t at = static_cast<std::size_t>(from - windowStart);
    bool atBegins = from == 0 || IsListingSpace(static_cast<unsigned char>(base[at - 1]));
    std::optional<std::size_t> first;
    bool endFound = false;
    for (const Search& search : searches) {
      std::optional<std::size_t> hit =
          FirstInWindow(base, at, static_cast<std::size_t>(limit - windowStart),
                        static_cast<std::size_t>(end - windowStart), search, atBegins);
      if (hit && EndsText(base[*hit])) {
        // Every search stops at the first Ctrl-Z it meets, and they all meet the same one.
        EndTextAt(windowStart + *hit);
        endFound = true;
        break;
      }
      if (hit && (!first || *hit < *first)) first = hit;
    }
    // Searched again up to the end of the text just found, which may let through prefixes
    // held back for running past the window.
    if (endFound) continue;
    if (first) return windowStart + *first;
    if (atTextEnd) return std::nullopt;
    from = std::max(limit, from + 1);
    if (!Load(from - 1)) return std::nullopt;  // the next stretch, with the byte before it
  }
}

Word WordScanner::TakeWord(std::uint64_t offset) {
  Word word;
  word.offset = offset;
  for (std::uint64_t q = offset; word.head.size() < kWordHeadLimit; ++q) {
    int c = ByteAt(q);
    if (c < 0 || IsListingSpace(static_cast<unsigned char>(c))) break;
    word.head += static_cast<char>(c);
  }
  position_ = offset + word.head.size();
  return word;
}

SeenLine WordScanner::LineAround(std::uint64_t offset) {
  std::uint64_t start = offset;
  while (start > 0 && offset - start < kLineContextLimit) {
    int c = ByteAt(start - 1);
    if (c < 0 || c == '\n') break;
    --start;
  }
  SeenLine line{start, {}};
  for (std::uint64_t q = start; q < offset + kLineContextLimit; ++q) {
    int c = ByteAt(q);
    if (c < 0) break;
    line.bytes += static_cast<char>(c);
    if (c == '\n') break;
  }
  return line;
}

std::optional<Word> WordScanner::ReadWordStartingWith(std::span<const std::string_view> prefixes) {
  if (prefixes.empty()) return std::nullopt;
  std::optional<std::uint64_t> start = FindWordStart(position_, prefixes);
  if (!start) {
    position_ = std::max(position_, textEnd_.value_or(position_));
    return std::nullopt;
  }
  return TakeWord(*start);
}

}  // namespace kelmar
