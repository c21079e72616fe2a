/*
 * Checks the 8.3 name rules through tables of cases: which strings are valid short names, which
 * names a wildcard pattern takes in, and which bytes a name may hold. The tests share no state and
 * the expectations do not stop a loop, so a failing row prints its own values and the rows after
 * it still run.
 */
#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace kelmar {
namespace {

// The limits are eight characters before the dot and three after: "NODEDIFFS.A31" fails with nine,
// "FILES.BBSX" with four. The extension may be left out together with its dot, but a dot needs
// text on both sides, so ".BBS" and "FILES." fail.
TEST(DosNames, ShortNames) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"NODEDIFF.A31", true},
      {"nodediff.a31", true},
      {"FILES.BBS", true},
      {"README", true},
      {"A", true},
      {"A.B", true},
      {"$#@!-_.()&", true},
      {"$#@!-_&.{}~", true},
      {"NODEDIFF.A31.PART", false},
      {"NODEDIFFS.A31", false},
      {".BBS", false},
      {"FILES.", false},
      {"FILES.BBSX", false},
      {"", false},
      {"MY FILE", false},
      {"FILES\xe9.BBS", false},
      {"A:B", false},
      {"a*b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShortDosName(c.name), c.valid) << c.name;
}

TEST(DosNames, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {.pattern = "NODEDIFF.A*", .name = "NODEDIFF.A31", .matches = true},
      {.pattern = "NODEDIFF.A*", .name = "NODEDIFF.A", .matches = true},
      {.pattern = "NODEDIFF.A*", .name = "NODEDIFF.ARC", .matches = true},
      {.pattern = "NODEDIFF.A*", .name = "nodediff.a05", .matches = true},
      {.pattern = "NODEDIFF.A*", .name = "NODEDIFF.Z31", .matches = false},
      {.pattern = "NODEDIFF.A*", .name = "NODEDIFX.A31", .matches = false},
      {.pattern = "NODEDIFF.A??", .name = "NODEDIFF.A", .matches = true},
      {.pattern = "NODEDIFF.A??", .name = "NODEDIFF.A1", .matches = true},
      {.pattern = "NODEDIFF.*", .name = "NODEDIFF", .matches = true},
      {.pattern = "NODEDIFF.*", .name = "NODEDIFF.131", .matches = true},
      {.pattern = "ND.A*", .name = "ND.A31", .matches = true},
      {.pattern = "ND.A*", .name = "NDX.A31", .matches = false},
      {.pattern = "FNEWS*.*", .name = "FNEWS523.ZIP", .matches = true},
      {.pattern = "FNEWS*.*", .name = "FNEWS", .matches = true},
      {.pattern = "FNEWS*.*", .name = "SNEWS523.ZIP", .matches = false},
      {.pattern = "README", .name = "README", .matches = true},
      {.pattern = "README", .name = "README.TXT", .matches = false},
      {.pattern = "LONGNAMEXYZ.A*",  // past the field width nothing counts
       .name = "LONGNAME.A1",
       .matches = true},
      {.pattern = "*", .name = "ANY", .matches = true},
      {.pattern = "*", .name = "ANY.EXT", .matches = false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosNames, NameCharacters) {
  for (unsigned char c : std::string("#@!$_-()&%~'{}azAZ09")) EXPECT_TRUE(IsDosNameChar(c)) << c;
  for (unsigned char c : std::string(" .:\\/*?\"<>|+,;=[]\x7f\x80\xff")) {
    // The byte is printed as a number because DEL and the high bytes have no readable form; as c
    // is unsigned, the last two show as 128 and 255.
    EXPECT_FALSE(IsDosNameChar(c)) << int(c);
  }
  // NUL is tested apart because a string built from a literal ends at its first NUL, so the loop
  // above could not carry it.
  EXPECT_FALSE(IsDosNameChar('\0'));
}

}  // namespace
}  // namespace kelmar
