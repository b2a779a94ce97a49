#pragma once

#include <cstdint>

namespace docbuilder {

// A 5 x 7 pixel font: seven rows per glyph, the top row first, bit 4 the
// leftmost pixel. Null for a character it does not have.
const uint8_t* Glyph(char c);

}  // namespace docbuilder
