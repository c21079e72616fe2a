/*
 * Checks how a listing entry is recognised and brought up to date by its day digits. MakeEntryKind
 * turns a base name and a day suffix into a prefix, the new digits and a full length; IsEntry,
 * CarriesSuffix and WithNewSuffix then judge or rewrite a word by that kind. Archived names end in
 * a letter and two digits, unarchived ones in three digits, so the tests take both kinds side by
 * side.
 */
#include "listing/entry_kind.h"

#include <gtest/gtest.h>

namespace kelmar {
namespace {

TEST(EntryKind, PrefixAndLengthFollowTheStem) {
  DaySuffix suffix{.threeDigits = "131", .tens = '3', .units = '1'};
  struct Case {
    std::string base;
    bool unarchived;
    std::string prefix, newSuffix;
    std::size_t length;
  };
  // In each row the length is the prefix plus the new digits: 10 + 2 or 9 + 3 make 12. With two
  // dots the first one counts: "NODE.X.A" keeps "NODE." and one character more, "NODE.X.",
  // unarchived, keeps just "NODE.", and both come to 8.
  const Case cases[] = {
      {.base = "NODEDIFF.A",
       .unarchived = false,
       .prefix = "NODEDIFF.A",
       .newSuffix = "31",
       .length = 12},
      {.base = "NODEDIFF.",
       .unarchived = true,
       .prefix = "NODEDIFF.",
       .newSuffix = "131",
       .length = 12},
      {.base = "ND.Z", .unarchived = false, .prefix = "ND.Z", .newSuffix = "31", .length = 6},
      {.base = "NODE.X.A", .unarchived = false, .prefix = "NODE.X", .newSuffix = "31", .length = 8},
      {.base = "NODE.X.", .unarchived = true, .prefix = "NODE.", .newSuffix = "131", .length = 8},
  };
  for (const Case& c : cases) {
    EntryKind kind = MakeEntryKind(c.base, c.unarchived, suffix);
    EXPECT_EQ(kind.prefix, c.prefix) << c.base;
    EXPECT_EQ(kind.newSuffix, c.newSuffix) << c.base;
    EXPECT_EQ(kind.length, c.length) << c.base;
  }
}

// Each digit place takes every decimal digit, and nothing either side of '0' to '9' in
// ASCII ('/' and ':'); the other places of the word are not looked at.
TEST(EntryKind, EveryDecimalDigitAndNothingElseInTheDigitPlaces) {
  DaySuffix suffix{.threeDigits = "131", .tens = '3', .units = '1'};
  EntryKind archived = MakeEntryKind("NODEDIFF.A", false, suffix);
  EntryKind unarchived = MakeEntryKind("NODEDIFF.", true, suffix);
  for (char digit = '0'; digit <= '9'; ++digit) {
    // The digit under test stands in the tens place, then in the units place, then in both with
    // ":x" after them, which must not matter.
    for (const std::string& head :
         {std::string("NODEDIFF.A") + digit + '9', std::string("NODEDIFF.A9") + digit,
          std::string("NODEDIFF.A") + digit + digit + ":x"}) {
      EXPECT_TRUE(IsEntry(Word{.head = head}, archived)) << head;
    }
    std::string plain = std::string("NODEDIFF.") + digit + "9" + digit;
    EXPECT_TRUE(IsEntry(Word{.head = plain}, unarchived)) << plain;
  }
  // After the wrong characters in each place come a word one character too short, two with a wrong
  // prefix, and one with a space in the tens place.
  for (const char* head : {"NODEDIFF.A/9", "NODEDIFF.A9/", "NODEDIFF.A:0", "NODEDIFF.A0:",
                           "NODEDIFF.A9", "NODEDIFF.B19", "MODEDIFF.A19", "NODEDIFF.A 19"}) {
    EXPECT_FALSE(IsEntry(Word{.head = head}, archived)) << head;
  }
  // An archived name is no unarchived entry, as its "A" falls in the first of the three digit
  // places.
  for (const char* head : {"NODEDIFF.19:", "NODEDIFF./99", "NODEDIFF.A19", "NODEDIFF.99"}) {
    EXPECT_FALSE(IsEntry(Word{.head = head}, unarchived)) << head;
  }
}

TEST(EntryKind, TheDigitPlacesAloneAreComparedAndRewritten) {
  // With "139", "A19" differs in the tens alone and "A38" in the units alone. "039" differs only
  // in its first digit, so comparing just the last two would wrongly take it as current.
  DaySuffix suffix{.threeDigits = "139", .tens = '3', .units = '9'};
  EntryKind archived = MakeEntryKind("NODEDIFF.A", false, suffix);
  EntryKind unarchived = MakeEntryKind("NODEDIFF.", true, suffix);
  struct Case {
    const EntryKind* kind;
    std::string head;
    bool current;
    std::string rewritten;
  };
  const Case cases[] = {
      {.kind = &archived, .head = "NODEDIFF.A19", .current = false, .rewritten = "NODEDIFF.A39"},
      {.kind = &archived, .head = "NODEDIFF.A39", .current = true, .rewritten = "NODEDIFF.A39"},
      {.kind = &archived, .head = "NODEDIFF.A38", .current = false, .rewritten = "NODEDIFF.A39"},
      {.kind = &archived, .head = "NODEDIFF.A399", .current = true, .rewritten = "NODEDIFF.A399"},
      {.kind = &archived,
       .head = "NODEDIFF.A29,x",
       .current = false,
       .rewritten = "NODEDIFF.A39,x"},
      {.kind = &unarchived, .head = "NODEDIFF.039", .current = false, .rewritten = "NODEDIFF.139"},
      {.kind = &unarchived, .head = "NODEDIFF.139", .current = true, .rewritten = "NODEDIFF.139"},
      {.kind = &unarchived, .head = "NODEDIFF.1390", .current = true, .rewritten = "NODEDIFF.1390"},
  };
  for (const Case& c : cases) {
    Word word{.head = c.head};
    EXPECT_EQ(CarriesSuffix(word, *c.kind), c.current) << c.head;
    // Whatever follows the digit places is kept, as in "A29,x" to "A39,x", and a word that is
    // already current comes back unchanged.
    EXPECT_EQ(WithNewSuffix(word, *c.kind), c.rewritten) << c.head;
  }
}

}  // namespace
}  // namespace kelmar
