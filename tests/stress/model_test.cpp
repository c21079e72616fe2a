// The word scan and the rewrite against a deliberately plain second model: the whole file
// in memory, split into words, each rule applied in the most direct way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "support/area.h"
#include "support/word_model.h"

namespace kelmar::testing {
namespace {

struct Expected {
  int code;
  std::string after;
};

struct ModelKind {
  std::string prefix, suffix;
  const ModelWord* first = nullptr;
};

// An entry begins with the prefix, and every one of its digit places (as many as the
// suffix has characters) holds a decimal digit 0 to 9; anything may follow them.
bool IsModelEntry(const std::string& word, const ModelKind& kind) {
  if (word.size() < kind.prefix.size() + kind.suffix.size()) return false;
  if (word.substr(0, kind.prefix.size()) != kind.prefix) return false;
  for (std::size_t i = 0; i < kind.suffix.size(); ++i) {
    char c = word[kind.prefix.size() + i];
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The entry of a kind is its first word of that kind; later ones are passed over. Only
// entries without this week's suffix are rewritten, and a listing whose entries all carry
// it is already updated.
Expected ModelNodelist(const std::string& bytes, std::vector<ModelKind> kinds) {
  std::vector<ModelWord> words = ModelWords(bytes);
  for (const ModelWord& w : words) {
    bool allMet = true;
    for (const ModelKind& k : kinds) allMet = allMet && k.first;
    if (allMet) break;
    for (ModelKind& k : kinds) {
      if (!k.first && IsModelEntry(w.text, k)) k.first = &w;
    }
  }
  std::string after = bytes;
  bool rewritten = false;
  for (const ModelKind& k : kinds) {
    if (!k.first) return {5, bytes};
  }
  for (const ModelKind& k : kinds) {
    if (k.first->text.substr(k.prefix.size(), k.suffix.size()) == k.suffix) continue;
    after.replace(k.first->offset + k.prefix.size(), k.suffix.size(), k.suffix);
    rewritten = true;
  }
  return rewritten ? Expected{0, after} : Expected{6, bytes};
}

Expected ModelNews(const std::string& bytes, const std::string& found, std::size_t base) {
  std::size_t foundPoint = std::min(found.find('.'), found.size());
  for (const ModelWord& w : ModelWords(bytes)) {
    if (w.text.compare(0, base, found, 0, base) != 0 || w.text.size() < base) continue;
    std::size_t point = w.text.find('.');
    if (point == std::string::npos || point >= 9 || point != foundPoint) continue;
    // Digits where the found name has digits, letters or digits where it has letters.
    bool shaped = true;
    for (std::size_t i = 0; i < point; ++i) {
      bool digit = std::isdigit(static_cast<unsigned char>(found[i])) != 0;
      bool c = digit ? std::isdigit(static_cast<unsigned char>(w.text[i])) != 0
                     : std::isalnum(static_cast<unsigned char>(w.text[i])) != 0;
      shaped = shaped && c;
    }
    if (!shaped) continue;
    if (w.text.compare(0, point, found, 0, point) == 0) return {6, bytes};
    std::string after = bytes;
    after.replace(w.offset + base, point - base, found.substr(base, point - base));
    return {0, after};
  }
  return {5, bytes};
}

struct Mode {
  std::vector<std::string> args;
  std::vector<ModelKind> kinds;  // empty in news mode
};

TEST(Model, ScanAndRewriteAgreeOverRandomListings) {
  const std::vector<std::string> pieces = {
      "NODEDIFF.A", "NODELIST.A", "NODEDIFF.", "NODELIST.", "ND.A", "FNEWS", "24", "31", "131", "1",
      "A", ".ZIP", ".", "523", "512", "??", "x", "\xe9", " ", " ", "\r\n", "\n", "\t", "\x1a", "\v",
      "\f", "RC", "3?", "0", std::string(1, '\0'), std::string("\0\0", 2),
      // Every other digit, and the characters either side of the digits in ASCII.
      "19", "9", "678", "/", ":"};
  const Mode modes[] = {
      {.args = {},
       .kinds = {{.prefix = "NODEDIFF.A", .suffix = "31"},
                 {.prefix = "NODELIST.A", .suffix = "31"}}},
      {.args = {"/N"},
       .kinds = {{.prefix = "NODEDIFF.", .suffix = "131"},
                 {.prefix = "NODELIST.", .suffix = "131"}}},
      {.args = {"nd"}, .kinds = {{.prefix = "ND.A", .suffix = "31"}}},
      {.args = {"/F"}, .kinds = {}},
  };
  std::mt19937 random(135);
  for (int round = 0; round < 4000; ++round) {
    std::string listing;
    for (int n = static_cast<int>(random() % 24); n > 0; --n) {
      listing += pieces[random() % pieces.size()];
    }
    const Mode& mode = modes[random() % std::size(modes)];
    FakeHost host = Area(listing, {"NODEDIFF.A31", "NODELIST.A31", "ND.A31", "NODEDIFF.131",
                                   "NODELIST.131", "FNEWS523.ZIP"});
    Outcome out = RunFake(host, mode.args);
    Expected expected = mode.kinds.empty() ? ModelNews(listing, "FNEWS523.ZIP", 5)
                                           : ModelNodelist(listing, mode.kinds);
    ASSERT_EQ(out.code, expected.code) << "[" << listing << "] " << mode.args.size();
    ASSERT_EQ(host.Contents("FILES.BBS"), expected.after) << "[" << listing << "]";
  }
}

}  // namespace
}  // namespace kelmar::testing
