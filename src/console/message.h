#pragma once

// The message line every report is made of: the white bullet, then coloured pieces. The
// line end that closes it is written separately through standard output by the caller.

#include <initializer_list>
#include <string_view>

#include "console/console.h"

namespace kelmar {

// The sixteen text-mode colours by their DOS numbers; only those the messages use.
enum Colour : int {
  kGreen = 2,
  kCyan = 3,
  kLightGrey = 7,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

inline constexpr std::string_view kBullet = "\xfe";

struct Piece {
  int colour;
  std::string_view text;
};

// Writes each piece in its colour, as the console writes coloured text.
inline void WritePieces(Console& console, std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) {
    console.SetTextColour(piece.colour);
    console.WriteGlyphs(piece.text);
  }
}

// The bullet in white, then the pieces.
inline void WriteMessage(Console& console, std::initializer_list<Piece> pieces) {
  WritePieces(console, {{kWhite, kBullet}});
  WritePieces(console, pieces);
}

}  // namespace kelmar
