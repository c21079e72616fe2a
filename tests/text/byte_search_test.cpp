#include "text/byte_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "text/ascii.h"

namespace kelmar::testing {
namespace {

// Every kind of prefix group the command line can produce: the defaults, /N, stems of one
// to eight characters, stems with a point, two stems that share no first letter and two
// that share nothing at the same places (each then searched with its own filter).
const std::vector<std::vector<std::string_view>> kGroups = {
    {"NODEDIFF.A", "NODELIST.A"},
    {"NODEDIFF.", "NODELIST."},
    {"NODEDIFF.Z"},
    {"X.A"},
    {"X."},
    {"ABCDEFGH.A", "ABCDEFGI.A"},
    {"ND.A", "NL.A"},
    {"AB.A", "CD.A"},
    {"AB.", "CD."},
    {"NODE.X", "NODE.Y"},
    {"NODE."},
    {"NODEDIFF.A", "XL.A"},
};

// The filters a search uses for the group: one for all, or one for each prefix.
std::vector<std::pair<CandidateFilter, std::vector<std::string_view>>> FiltersFor(
    const std::vector<std::string_view>& group) {
  if (std::optional<CandidateFilter> all = ChooseFilter(group)) return {{*all, group}};
  std::vector<std::pair<CandidateFilter, std::vector<std::string_view>>> each;
  for (std::string_view p : group) {
    std::optional<CandidateFilter> one = ChooseFilter(std::vector<std::string_view>{p});
    EXPECT_TRUE(one) << p;
    if (one) each.push_back({*one, {p}});
  }
  return each;
}

bool Holds(const std::string& text, std::size_t at, const Probe& probe) {
  return at + probe.distance < text.size() && text[at + probe.distance] == probe.byte;
}

// The plain loop the vector search must agree with, position by position: a 0x1A byte, or
// a candidate.
const char* PlainFind(const std::string& text, std::size_t from, const CandidateFilter& f) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (text[at] == kEndOfText) return text.data() + at;
    if (IsListingSpace(static_cast<unsigned char>(text[at - 1])) && Holds(text, at, f.outer) &&
        Holds(text, at, f.far) && Holds(text, at, f.inner)) {
      return text.data() + at;
    }
  }
  return nullptr;
}

// Every candidate and 0x1A the search reports, one after the other.
std::vector<std::size_t> AllFoundBy(const CandidateSearch& search, const std::string& text,
                                    const CandidateFilter& f) {
  std::vector<std::size_t> found;
  const char* end = text.data() + text.size();
  for (const char* at = text.data() + 1; at < end;) {
    const char* hit = search.find(at, end, f);
    if (!hit) break;
    found.push_back(static_cast<std::size_t>(hit - text.data()));
    at = hit + 1;
  }
  return found;
}

// What every build of the search this processor runs reports, when they all agree (each
// that does not is a failure of its own, named by its width).
std::vector<std::size_t> AllFound(const std::string& text, const CandidateFilter& f) {
  std::vector<std::size_t> first;
  for (const CandidateSearch& search : CandidateSearches()) {
    std::vector<std::size_t> found = AllFoundBy(search, text, f);
    if (&search == &CandidateSearches().front()) {
      first = found;
    } else {
      EXPECT_EQ(found, first) << "the " << search.width << "-byte search disagrees with the "
                              << CandidateSearches().front().width << "-byte one";
    }
  }
  return first;
}

std::vector<std::size_t> AllPlain(const std::string& text, const CandidateFilter& f) {
  std::vector<std::size_t> found;
  for (std::size_t at = 1; const char* hit = PlainFind(text, at, f);) {
    found.push_back(static_cast<std::size_t>(hit - text.data()));
    at = found.back() + 1;
  }
  return found;
}

TEST(ChooseFilter, EveryPrefixOfTheGroupHoldsTheProbedBytes) {
  for (const auto& group : kGroups) {
    for (const auto& [filter, prefixes] : FiltersFor(group)) {
      for (std::string_view p : prefixes) {
        for (const Probe& probe : {filter.outer, filter.far, filter.inner}) {
          ASSERT_LT(probe.distance, p.size()) << p;
          EXPECT_EQ(p[probe.distance], probe.byte) << p << " at " << probe.distance;
        }
      }
    }
  }
}

TEST(ChooseFilter, PrefixesApartFromTheFirstLetterAndTheFarthestByte) {
  // The defaults: "N" and the archive letter nine bytes on, then the point.
  std::optional<CandidateFilter> f = ChooseFilter(kGroups[0]);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->outer.distance, 0u);
  EXPECT_EQ(f->outer.byte, 'N');
  EXPECT_EQ(f->far.distance, 9u);
  EXPECT_EQ(f->far.byte, 'A');
  EXPECT_EQ(f->inner.byte, '.');
  // Nothing shared at the same places: no filter for the pair, one for each.
  EXPECT_FALSE(ChooseFilter(std::vector<std::string_view>{"NODEDIFF.A", "XL.A"}));
  EXPECT_FALSE(ChooseFilter(std::vector<std::string_view>{"NODE", ""}));
  EXPECT_FALSE(ChooseFilter(std::vector<std::string_view>{}));
}

// Text made of the group's own letters, white space, the prefixes themselves and now and
// then a 0x1A, so that almost every stride passes the first level and many pass the second.
std::string DenseText(std::mt19937& random, const std::vector<std::string_view>& group,
                      std::size_t size) {
  std::string alphabet = " \r\n\t.";
  alphabet += kEndOfText;
  for (std::string_view p : group) alphabet += p;
  std::string text;
  while (text.size() < size) {
    if (random() % 8 == 0) {
      text += group[random() % group.size()];
    } else {
      text += alphabet[random() % alphabet.size()];
    }
  }
  text.resize(size);
  return text;
}

TEST(FindCandidate, AgreesWithAPlainLoopOnRandomText) {
  std::mt19937 random(14);
  for (const auto& group : kGroups) {
    for (const auto& [filter, prefixes] : FiltersFor(group)) {
      for (int round = 0; round < 60; ++round) {
        std::string text = DenseText(random, group, random() % 3000);
        EXPECT_EQ(AllFound(text, filter), AllPlain(text, filter)) << group[0] << " " << text;
      }
    }
  }
}

// One prefix alone in a blank buffer, at every offset: on both sides of every 16-, 32- and
// 128-byte boundary and at the very end, with the buffer ending right after it.
TEST(FindCandidate, APrefixAtEveryOffsetIsFoundThere) {
  for (const auto& group : kGroups) {
    for (const auto& [filter, prefixes] : FiltersFor(group)) {
      for (std::string_view p : prefixes) {
        for (std::size_t size : {p.size() + 1, std::size_t{300}, std::size_t{700}}) {
          for (std::size_t at = 1; at + p.size() <= size; ++at) {
            std::string text(size, ' ');
            text.replace(at, p.size(), p);
            EXPECT_EQ(AllFound(text, filter), std::vector<std::size_t>{at})
                << p << " at " << at << " of " << size;
          }
        }
      }
    }
  }
}

// A 0x1A alone in a blank buffer, at every offset, and right before, on or after a prefix:
// it is found wherever it lies, and a candidate only when it comes first.
TEST(FindCandidate, TheEndByteIsFoundAtEveryOffset) {
  for (const auto& group : kGroups) {
    for (const auto& [filter, prefixes] : FiltersFor(group)) {
      std::string_view p = prefixes.front();
      for (std::size_t size : {std::size_t{2}, std::size_t{300}}) {
        for (std::size_t at = 1; at < size; ++at) {
          std::string text(size, ' ');
          text[at] = kEndOfText;
          EXPECT_EQ(AllFound(text, filter), std::vector<std::size_t>{at})
              << p << ": 0x1A at " << at << " of " << size;
        }
      }
      for (std::size_t at = 2; at + p.size() + 1 < 300; at += 7) {
        std::string text(300, ' ');
        text.replace(at, p.size(), p);
        std::string before = text, inside = text, after = text;
        before[at - 1] = kEndOfText;
        inside[at + p.size() - 1] = kEndOfText;
        after[at + p.size()] = kEndOfText;
        EXPECT_EQ(AllFound(before, filter), std::vector<std::size_t>{at - 1}) << p << " " << at;
        EXPECT_EQ(AllFound(after, filter), (std::vector<std::size_t>{at, at + p.size()}))
            << p << " " << at;
        EXPECT_EQ(AllFound(inside, filter), AllPlain(inside, filter)) << p << " " << at;
      }
    }
  }
}

TEST(FindCandidate, AbsentRepeatedAndCutShortPrefixes) {
  for (const auto& group : kGroups) {
    for (const auto& [filter, prefixes] : FiltersFor(group)) {
      std::string_view p = prefixes.front();
      // The prefix inside a word, or with its last byte cut off by the end, is no candidate.
      std::string inside = std::string(200, ' ') + "x" + std::string(p) + std::string(200, ' ');
      EXPECT_EQ(AllFound(inside, filter), std::vector<std::size_t>{}) << p;
      std::string cut = std::string(300, ' ') + std::string(p.substr(0, p.size() - 1));
      if (filter.far.distance == p.size() - 1) {
        EXPECT_EQ(AllFound(cut, filter), std::vector<std::size_t>{}) << p;
      }
      // Back to back, one per line, across many strides.
      std::string repeated;
      std::vector<std::size_t> starts;
      for (int i = 0; i < 100; ++i) {
        repeated += '\n';
        starts.push_back(repeated.size());
        repeated += p;
      }
      EXPECT_EQ(AllFound(repeated, filter), starts) << p;
      for (const CandidateSearch& search : CandidateSearches()) {
        EXPECT_EQ(search.find(repeated.data() + 1, repeated.data() + 1, filter), nullptr);
      }
    }
  }
}

// The builds are widest first, each narrower than the one before. A test run may name the width it
// expects to be chosen (KELMAR_TEST_SEARCH_WIDTH, set where ctest turns the wide build off), so
// that a run meant for the narrow build cannot quietly test the wide one again.
TEST(FindCandidate, RunsTheWidestBuildTheProcessorHas) {
  std::span<const CandidateSearch> searches = CandidateSearches();
  ASSERT_FALSE(searches.empty());
  for (std::size_t i = 1; i < searches.size(); ++i) {
    EXPECT_LT(searches[i].width, searches[i - 1].width);
  }
  if (const char* expected = std::getenv("KELMAR_TEST_SEARCH_WIDTH")) {
    EXPECT_EQ(searches.front().width, std::strtoul(expected, nullptr, 10));
  }
#if defined(__x86_64__)
  EXPECT_EQ(searches.back().width, 16u);  // SSE2, which every x86-64 processor has
#elif defined(__aarch64__)
  EXPECT_EQ(searches.back().width, 16u);  // NEON
#endif
}

}  // namespace
}  // namespace kelmar::testing
