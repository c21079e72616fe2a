#include "listing/listing_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "listing/listing_commit.h"
#include "support/fake_host.h"
#include "support/word_model.h"

namespace kelmar::testing {
namespace {

// The listing as a run uses it: scanned, its bytes staged, then committed.
class Listing {
 public:
  Listing(FakeHost& host, std::size_t window)
      : host_(host),
        file_(std::move(host.OpenReadWrite("FILES.BBS").value()), "FILES.BBS", window) {}
  std::optional<Word> ReadWordStartingWith(std::span<const std::string_view> prefixes) {
    return file_.words().ReadWordStartingWith(prefixes);
  }
  // Bytes staged at offset without the bytes they replace, so that the commit does not
  // read them again.
  void Stage(std::uint64_t offset, std::string_view bytes) { file_.Stage(offset, bytes, {}); }
  CommitResult Commit() { return CommitListing(host_, file_, LockWait{}).result; }
  // Stages nothing at offset: the line the change keeps from the scan.
  SeenLine LineKept(std::uint64_t offset) {
    return file_.changes()[file_.Stage(offset, "", {})].line;
  }
  bool ReadFailed() const { return file_.words().ReadFailed(); }
  HostStatus failure() const { return file_.words().failure(); }

 private:
  FakeHost& host_;
  ListingFile file_;
};

std::unique_ptr<Listing> Open(FakeHost& host, const std::string& bytes,
                              std::size_t window = WindowReader::kWindowSize) {
  host.AddFile("FILES.BBS", bytes);
  return std::make_unique<Listing>(host, window);
}

// Every word that begins with one of the prefixes, as (offset, head).
std::vector<std::pair<std::uint64_t, std::string>> AllWords(
    Listing& file, std::vector<std::string_view> prefixes) {
  std::vector<std::pair<std::uint64_t, std::string>> words;
  while (std::optional<Word> word = file.ReadWordStartingWith(prefixes)) {
    words.emplace_back(word->offset, word->head);
  }
  return words;
}

using Found = std::vector<std::pair<std::uint64_t, std::string>>;

TEST(ListingFile, WordsBeginOnlyAfterWhiteSpace) {
  struct Case {
    std::string text;
    Found words;
  };
  const Case cases[] = {
      {"NODEDIFF.A12", {{0, "NODEDIFF.A12"}}},
      {"XNODEDIFF.A12 NODEDIFF.A13", {{14, "NODEDIFF.A13"}}},
      {"a\tNODE1\rNODE2\nNODE3\vNODE4\fNODE5 NODE6",
       {{2, "NODE1"}, {8, "NODE2"}, {14, "NODE3"}, {20, "NODE4"}, {26, "NODE5"}, {32, "NODE6"}}},
      {"NODEDIFF.A12\r\n", {{0, "NODEDIFF.A12"}}},
      {"NOD NODEX", {{4, "NODEX"}}},
      {"NODE\x1a NODE2", {{0, "NODE"}}},
      {"x NODEDIFF\x1a.A12", {{2, "NODEDIFF"}}},
      {"\x1a NODE", {}},
      {"", {}},
      {"   \r\n", {}},
      {"WEEKLY.ZIP contains NODEDIFF.A12\r\n", {{20, "NODEDIFF.A12"}}},
      {"NODE\xe9\xff NODE\x80", {{0, "NODE\xe9\xff"}, {7, "NODE\x80"}}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    EXPECT_EQ(AllWords(*Open(host, c.text), {"NODE"}), c.words) << c.text;
  }
}

TEST(ListingFile, SeveralPrefixesWithAndWithoutCommonLetters) {
  FakeHost host;
  auto file = Open(host, "NL.A1 x ND.A2 NODEDIFF.A3 AB.C");
  EXPECT_EQ(AllWords(*file, {"ND.A", "NL.A"}), (Found{{0, "NL.A1"}, {8, "ND.A2"}}));
  FakeHost again;
  EXPECT_EQ(AllWords(*Open(again, "NL.A1 x ND.A2 NODEDIFF.A3 AB.C"), {"AB", "NODEDIFF.A"}),
            (Found{{14, "NODEDIFF.A3"}, {26, "AB.C"}}));
}

TEST(ListingFile, LongWordsAreHeldOnlyInPart) {
  FakeHost host;
  std::string longWord = "NODEDIFF.A12" + std::string(100, '-') + "NODEDIFF.A13";
  auto file = Open(host, longWord + " NODEDIFF.A14");
  std::optional<Word> first = file->ReadWordStartingWith(std::vector<std::string_view>{"NODE"});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->head, longWord.substr(0, kWordHeadLimit));
  // The prefix inside the long word does not begin a word.
  std::optional<Word> second = file->ReadWordStartingWith(std::vector<std::string_view>{"NODE"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->offset, longWord.size() + 1);
}

// The words of the model that begin with one of the prefixes, as the scan gives them.
Found ModelWordsStartingWith(const std::string& bytes,
                             const std::vector<std::string_view>& prefixes) {
  Found words;
  for (const ModelWord& word : ModelWords(bytes)) {
    for (std::string_view p : prefixes) {
      if (word.text.starts_with(p)) {
        words.emplace_back(word.offset, word.text.substr(0, kWordHeadLimit));
        break;
      }
    }
  }
  return words;
}

TEST(ListingFile, AgreesWithAPlainWordSplitAcrossWindowBoundaries) {
  std::mt19937 random(20240514);
  // Every kind of white space, and bytes that are none: NUL and one above 127.
  const std::string alphabet("NODEX. \r\n\t\v\f\0\xe9", 14);
  const std::vector<std::vector<std::string_view>> prefixSets = {
      {"NODE"}, {"ND", "NOX"}, {"N."}, {"OD", "XN"}, {"NODEX."}};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      text += random() % 50 == 0 ? '\x1a' : alphabet[random() % alphabet.size()];
    }
    const auto& prefixes = prefixSets[random() % prefixSets.size()];
    std::size_t window = 12 + random() % 30;
    FakeHost host;
    EXPECT_EQ(AllWords(*Open(host, text, window), prefixes), ModelWordsStartingWith(text, prefixes))
        << " window " << window << " text [" << text << "]";
  }
}

// The line each word's change keeps is the one around it in the file: from after the line
// feed before it to its own line feed, each end at most kLineContextLimit bytes from the
// word and never past the text's end, whatever the windows; and taking it leaves the scan
// finding the same words as before.
TEST(ListingFile, AChangeKeepsItsLineAsTheScanReadIt) {
  std::mt19937 random(20270102);
  const std::string pieces[] = {"NODE", "X", " ", "\r\n", std::string(100, 'y'), "\t"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    if (random() % 8 == 0) text.insert(random() % (text.size() + 1), 1, '\x1a');
    std::size_t textEnd = std::min(text.find('\x1a'), text.size());
    std::size_t window = round % 4 == 0 ? WindowReader::kWindowSize : 12 + random() % 300;
    FakeHost host;
    auto file = Open(host, text, window);
    Found words;
    const std::vector<std::string_view> prefixes = {"NODE"};
    while (std::optional<Word> word = file->ReadWordStartingWith(prefixes)) {
      words.emplace_back(word->offset, word->head);
      std::size_t start = word->offset;
      while (start > 0 && word->offset - start < kLineContextLimit && text[start - 1] != '\n') {
        --start;
      }
      std::size_t end = start;
      while (end < textEnd && end < word->offset + kLineContextLimit && text[end++] != '\n') {
      }
      SeenLine line = file->LineKept(word->offset);
      EXPECT_EQ(line.offset, start) << "window " << window << " text [" << text << "]";
      EXPECT_EQ(line.bytes, text.substr(start, end - start))
          << "window " << window << " text [" << text << "]";
    }
    EXPECT_EQ(words, ModelWordsStartingWith(text, prefixes))
        << "window " << window << " [" << text << "]";
  }
}

// At its full size the window is filled in small reads first and in whole windows once the
// file goes on: words across the boundaries of both kinds of read are found whole, and a
// 0x1A far in ends the text there.
TEST(ListingFile, WordsAcrossTheBoundariesOfSmallAndWholeReads) {
  std::string text(std::size_t{3} << 20, ' ');
  const std::size_t smallRead = WindowReader::SmallReadFor(text.size());
  for (std::size_t boundary = smallRead, i = 0; boundary + smallRead < text.size();
       boundary += smallRead, ++i) {
    text.replace(boundary - 1 - i % 12, 12, "NODEDIFF.A12");
  }
  text[text.size() - 100] = '\x1a';
  text.replace(text.size() - 50, 12, "NODELIST.A12");
  const std::vector<std::string_view> prefixes = {"NODEDIFF.A", "NODELIST.A"};
  FakeHost host;
  EXPECT_EQ(AllWords(*Open(host, text), prefixes), ModelWordsStartingWith(text, prefixes));
}

// Each run of changed bytes goes out in a write of its own at the close, under held
// signals, after a look at the file's length; sync and close follow.
TEST(ListingFile, EachChangeGoesOutAloneAtTheClose) {
  FakeHost host;
  auto file = Open(host, "NODEDIFF.A12 and NODELIST.A12\r\n");
  ASSERT_EQ(AllWords(*file, {"NODE"}).size(), 2u);
  host.operations.clear();
  file->Stage(27, "31");
  file->Stage(10, "31");
  EXPECT_TRUE(host.operations.empty());
  EXPECT_EQ(file->Commit(), CommitResult::kCommitted);
  // Staged without the bytes they replace, the changes have their line read again before
  // the writes, once each; after them the reopened file is asked what it is, and each
  // change's line, with its bytes in it, is read back.
  EXPECT_EQ(host.operations,
            (std::vector<std::string>{"lock",  "busy", "size",    "hold signals", "hold",
                                      "read",  "read", "look up", "path",         "write",
                                      "write", "sync", "open",    "status",       "status",
                                      "read",  "read", "close",   "close",        "release"}));
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A31 and NODELIST.A31\r\n");
}

// What lies between two changes is never written back, even when the window holds it:
// another program's edit there, made as the writes go out, survives, and a hole in a sparse
// file stays a hole. The read-back then finds the line no longer the one the scan read,
// with the changes in it, and says the file changed while it was written.
TEST(ListingFile, TheBytesBetweenChangesAreNeverWritten) {
  const std::string text = "NODEDIFF.A12 and NODELIST.A12\r\n";
  struct Case {
    std::size_t at;
    char now;
  };
  const Case cases[] = {{.at = 13, .now = 'X'}, {.at = 12, .now = '\0'}, {.at = 18, .now = '!'}};
  for (const Case& c : cases) {
    FakeHost host;
    auto file = Open(host, text);
    ASSERT_EQ(AllWords(*file, {"NODE"}).size(), 2u);
    bool edited = false;
    host.meanwhile = [&](HostCall call) {
      if (call != HostCall::kWrite || edited) return;
      edited = true;
      host.Edit("FILES.BBS")[c.at] = c.now;
    };
    file->Stage(10, "3");
    file->Stage(27, "3");
    EXPECT_EQ(file->Commit(), CommitResult::kChangedWhileWritten);
    std::string expected = "NODEDIFF.A32 and NODELIST.A32\r\n";
    expected[c.at] = c.now;
    EXPECT_EQ(host.Contents("FILES.BBS"), expected) << c.at;
  }
}

// A file that another program cut short since it was read gets no write at all, not even
// for the change that still lies within it, and the close says the changes did not land.
TEST(ListingFile, AFileCutShortIsNotWritten) {
  for (std::size_t length : {0u, 12u, 28u}) {
    FakeHost host;
    auto file = Open(host, "NODEDIFF.A12 and NODELIST.A12\r\n");
    ASSERT_EQ(AllWords(*file, {"NODE"}).size(), 2u);
    std::string cut = host.Contents("FILES.BBS").substr(0, length);
    host.Edit("FILES.BBS") = cut;
    host.operations.clear();
    file->Stage(10, "3");
    file->Stage(27, "31");
    EXPECT_NE(file->Commit(), CommitResult::kCommitted) << length;
    EXPECT_EQ(host.Contents("FILES.BBS"), cut) << length;
    EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "write"), 0) << length;
  }
}

// The length that cannot be told is no permission to write.
TEST(ListingFile, AnUnknownLengthIsNotWritten) {
  FakeHost host;
  auto file = Open(host, "NODEDIFF.A12\r\n");
  host.fault = [](HostCall op) { return op == HostCall::kSize; };
  file->Stage(10, "3");
  EXPECT_NE(file->Commit(), CommitResult::kCommitted);
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A12\r\n");
}

// A file dropped without a commit belongs to a run that did not finish (an exception
// came first): its held changes are never written.
TEST(ListingFile, ChangesOfAnUnfinishedRunAreDropped) {
  FakeHost host;
  {
    auto file = Open(host, "NODEDIFF.A12\r\n");
    file->Stage(10, "3");
  }
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A12\r\n");
  EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "write"), 0);
}

// Two rewrites of the same bytes (two kinds of entry with one name) are one change.
TEST(ListingFile, RewritingTheSameBytesIsOneChange) {
  FakeHost host;
  auto file = Open(host, "NODEDIFF.A12\r\n");
  file->Stage(9, "A31");
  file->Stage(10, "47");
  EXPECT_EQ(file->Commit(), CommitResult::kCommitted);
  EXPECT_EQ(std::count(host.operations.begin(), host.operations.end(), "write"), 1);
  EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A47\r\n");
}

TEST(ListingFile, CloseReportsEveryKindOfFailure) {
  for (HostCall failing :
       {HostCall::kLock, HostCall::kSize, HostCall::kHold, HostCall::kLookUp, HostCall::kWrite,
        HostCall::kSync, HostCall::kOpen, HostCall::kRead, HostCall::kStatus, HostCall::kClose}) {
    FakeHost host;
    auto file = Open(host, "NODEDIFF.A12\r\n");
    host.fault = [&](HostCall op) { return op == failing; };
    file->Stage(10, "3");
    EXPECT_EQ(file->Commit(), CommitResult::kFailed) << NameOf(failing);
  }
}

TEST(ListingFile, AFailedReadIsRemembered) {
  FakeHost host;
  auto file = Open(host, "NODEDIFF.A12\r\n");
  host.fault = [](HostCall op) { return op == HostCall::kRead; };
  EXPECT_FALSE(file->ReadWordStartingWith(std::vector<std::string_view>{"NODE"}));
  EXPECT_TRUE(file->ReadFailed());
  EXPECT_TRUE(file->failure().failed());
}

}  // namespace
}  // namespace kelmar::testing
