// The development overlay's text on any bytes, as messages and file names
// from a production reach it: decoded as UTF-8 whatever it holds, each code
// point rasterised by FreeType from the built-in fonts and painted within
// the canvas, at a line height the input picks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dev/Canvas.h"
#include "app/dev/TypeFace.h"

using namespace app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Faces are kept as the overlay keeps them, so glyph caches grow.
  static std::unique_ptr<TypeFace> faces[4];
  const int which = data[0] & 3;
  constexpr int kLineHeights[] = {11, 13, 18, 40};
  if (!faces[which]) faces[which] = std::make_unique<TypeFace>(kLineHeights[which]);
  TypeFace& face = *faces[which];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int width = face.CellWidth() * static_cast<int>((data[0] >> 2) % 48 + 1);
  Canvas canvas(width, face.LineHeight() * 2);
  // Drawn from a little left of and above the corner, as a scrolled line is.
  canvas.Text(-face.CellWidth(), -face.LineHeight() / 2, text, {255, 255, 255, 255}, width, face);
  canvas.Text(0, face.LineHeight(), text, {110, 110, 255, 255}, width, face);
  return 0;
}
