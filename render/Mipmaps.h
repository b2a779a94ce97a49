#pragma once

#include <cstdint>
#include <vector>

namespace render {

// Mipmap levels made on the CPU. A software renderer makes them by drawing,
// one level after the other, each waiting for the one before: slower than
// filtering here, and its first use compiles the drawing code. The levels
// are what a linear-filtered blit of each level onto the next makes, which
// is how drivers generate them: eight-bit levels exactly as Mesa's, wider
// channels within a step (16-bit) or a unit or two in the last place
// (floating point). Infinities never blend into a NaN.

// The size of the level below one of `size` texels.
int32_t NextMipSize(int32_t size);

// Fills `next` (NextMipSize of both sides) from `level` (width x height
// texels of `format`, four channels in any order).
void MakeNextMipLevel(int32_t format, const uint8_t* level, int32_t width, int32_t height, std::vector<uint8_t>& next);

// Half floats as the RGBA16F format holds them. Truncates toward zero, as
// the software renderer writes halves.
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

}  // namespace render
