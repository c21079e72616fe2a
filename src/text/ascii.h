#pragma once

// Character classes shared by the whole program. All of them are plain ASCII rules: no
// locale is consulted, so bytes above 127 are never letters and never change case.

#include <string>
#include <string_view>

namespace kelmar {

inline bool IsAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline char ToUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Exactly the letters a to z change; every other byte stays as it was.
inline std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpperAscii(c);
  return upper;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

// The white space that separates the words of a listing file.
inline bool IsListingSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Ctrl-Z (0x1A, DOS's end-of-file mark), the byte that ends the text of a DOS text file:
// an editor of the time put one after the last line, and whatever follows the first one
// is no part of the text. The word scanner is where the rule is applied, through EndsText
// here and its vector form in the byte search.
inline constexpr char kEndOfText = '\x1a';
inline constexpr bool EndsText(char c) { return c == kEndOfText; }

}  // namespace kelmar
