/*
 * Checks names against the 8.3 form and matches them with wildcard patterns. Pattern and name each
 * become eleven upper-case characters, so a match is one walk over two arrays of equal length.
 * That step cuts overlong parts silently, so a name should pass IsShortDosName before it is
 * matched.
 */
#include "dos/dos_names.h"

#include <array>
#include <string_view>

#include "text/ascii.h"

namespace kelmar {

// The marks a DOS name may hold besides letters and digits.
constexpr std::string_view kNameMarks = "#@!$_-()&%~'{}";

bool IsDosNameChar(unsigned char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) ||
         kNameMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsShortDosName(std::string_view name) {
  std::size_t point = name.find('.');
  std::string_view base = name.substr(0, point);
  std::string_view extension = point == std::string_view::npos ? "" : name.substr(point + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // "NODELIST" passes, "NODELIST." does not.
  if (point != std::string_view::npos && extension.empty()) return false;
  for (char c : base) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  }
  for (char c : extension) {
    // Only the first point splits the name, so a second one, as in "A.B.C", lands here and fails.
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

namespace {

// The eleven characters of a directory entry's name field: 8 of name, 3 of extension.
using NameField = std::array<char, 11>;

void FillField(std::string_view part, char* field, std::size_t width, bool wildcards) {
  for (std::size_t i = 0; i < width; ++i) {
    if (i >= part.size()) {
      field[i] = ' ';
    } else if (wildcards && part[i] == '*') {
      // Advances the outer loop's i to the width, so whatever follows the star in this part is
      // dropped.
      for (; i < width; ++i) field[i] = '?';
    } else {
      field[i] = ToUpperAscii(part[i]);
    }
  }
}

NameField ToField(std::string_view name, bool wildcards) {
  NameField field;
  std::size_t point = name.find('.');
  FillField(name.substr(0, point), field.data(), 8, wildcards);
  FillField(point == std::string_view::npos ? "" : name.substr(point + 1), field.data() + 8, 3,
            wildcards);
  return field;
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  NameField wanted = ToField(pattern, true);
  NameField found = ToField(name, false);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != '?' && wanted[i] != found[i]) return false;
  }
  return true;
}

}  // namespace kelmar
