#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace kelmar {
namespace {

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
      {"NODEDIFF.A*", "NODEDIFF.A31", true},
      {"NODEDIFF.A*", "NODEDIFF.A", true},
      {"NODEDIFF.A*", "NODEDIFF.ARC", true},
      {"NODEDIFF.A*", "nodediff.a05", true},
      {"NODEDIFF.A*", "NODEDIFF.Z31", false},
      {"NODEDIFF.A*", "NODEDIFX.A31", false},
      {"NODEDIFF.A??", "NODEDIFF.A", true},
      {"NODEDIFF.A??", "NODEDIFF.A1", true},
      {"NODEDIFF.*", "NODEDIFF", true},
      {"NODEDIFF.*", "NODEDIFF.131", true},
      {"ND.A*", "ND.A31", true},
      {"ND.A*", "NDX.A31", false},
      {"FNEWS*.*", "FNEWS523.ZIP", true},
      {"FNEWS*.*", "FNEWS", true},
      {"FNEWS*.*", "SNEWS523.ZIP", false},
      {"README", "README", true},
      {"README", "README.TXT", false},
      {"LONGNAMEXYZ.A*", "LONGNAME.A1", true},  // past the field width nothing counts
      {"*", "ANY", true},
      {"*", "ANY.EXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosNames, NameCharacters) {
  for (unsigned char c : std::string("#@!$_-()&%~'{}azAZ09")) EXPECT_TRUE(IsDosNameChar(c)) << c;
  for (unsigned char c : std::string(" .:\\/*?\"<>|+,;=[]\x7f\x80\xff")) {
    EXPECT_FALSE(IsDosNameChar(c)) << int(c);
  }
  EXPECT_FALSE(IsDosNameChar('\0'));
}

}  // namespace
}  // namespace kelmar
