#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Text in a real typeface at one pixel size: DejaVu Sans Mono, built into
// the player, with DejaVu Sans for the characters it lacks (both cover
// Latin, Greek and Cyrillic whole; Sans adds Arabic, Hebrew and more). A
// character neither has shows as the missing-glyph box. Every character
// takes one cell of the same width, so lines are measured in characters.
class TypeFace {
 public:
  // A glyph's coverage, 0 to 255, `width` by `height`, its top-left corner
  // `left` and `top` pixels from the cell's left and the line's top.
  struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    bool missing = false;  // neither font has it: the box
    std::vector<uint8_t> coverage;
  };

  // Lines `lineHeight` pixels apart.
  explicit TypeFace(int lineHeight);
  ~TypeFace();
  TypeFace(const TypeFace&) = delete;
  TypeFace& operator=(const TypeFace&) = delete;

  // The line height for text on a screen this many pixels high: the same
  // share of it at any pixel density, and legible on a small one.
  static int LineHeightFor(int screenHeight);

  int LineHeight() const { return lineHeight_; }
  int CellWidth() const { return cellWidth_; }
  // Rasterised once, then kept.
  const Glyph& GlyphOf(char32_t character);

 private:
  struct Faces;
  std::unique_ptr<Faces> faces_;
  int lineHeight_;
  int cellWidth_ = 0;
  int ascent_ = 0;
  std::map<char32_t, Glyph> glyphs_;
};

// The code points of UTF-8 text; a byte that starts no valid sequence is
// one U+FFFD.
std::u32string CodePointsOf(const std::string& utf8);

}  // namespace app
