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

}  // namespace
}  // namespace kelmar
