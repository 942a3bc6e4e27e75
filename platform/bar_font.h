// The player bar's lettering: a 5 x 7 bitmap font of capitals, digits and the
// few signs a time needs, built in so that the bar needs no font file and draws
// the same on every machine and in the browser.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// The glyph's rows, top first, the leftmost pixel in bit 4; small letters are
// drawn as capitals, anything the font lacks as a space.
const uint8_t* BarGlyph(char c);

}  // namespace platform
