#pragma once

#include <string_view>

namespace kelmar {

// The glyph that code page 437 shows for byte c, in UTF-8. Control bytes get their picture
// glyphs (0x01 a smiling face, 0x1B an arrow, 0x7F a house), so text taken from a listing
// file can never reach the terminal as a control sequence; byte 0 shows as a blank. The
// text lives as long as the program.
std::string_view Cp437GlyphUtf8(unsigned char c);

}  // namespace kelmar
