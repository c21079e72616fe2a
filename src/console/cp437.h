#pragma once

#include <string>

namespace kelmar {

// The glyph that code page 437 shows for byte c, in UTF-8. Control bytes get their picture
// glyphs (0x01 a smiling face, 0x1B an arrow, 0x7F a house), so text taken from a listing
// file can never reach the terminal as a control sequence; byte 0 shows as a blank.
std::string Cp437GlyphUtf8(unsigned char c);

}  // namespace kelmar
