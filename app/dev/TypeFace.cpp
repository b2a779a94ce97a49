#include "app/dev/TypeFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

// Made by EmbedFile.cmake from the fonts, outside every namespace.
extern const unsigned char kDejaVuSansMono[];
extern const unsigned long kDejaVuSansMono_size;
extern const unsigned char kDejaVuSans[];
extern const unsigned long kDejaVuSans_size;

namespace app {

namespace {

// A 720-line screen gets 18-pixel lines, as a console would show; fewer
// than 13 pixels would not read.
constexpr int kScreenLinesPerTextLine = 40;
constexpr int kSmallestLineHeight = 13;
// The glyphs' size against the line: the rest is space between lines.
constexpr float kEmPerLine = 0.8f;
constexpr char32_t kReplacement = 0xFFFD;

FT_Library Library() {
  // Lives with the process: faces of every size share it.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

FT_Face OpenFace(const unsigned char* bytes, unsigned long size, int pixels) {
  FT_Face face = nullptr;
  if (!Library() || FT_New_Memory_Face(Library(), bytes, static_cast<FT_Long>(size), 0, &face) != 0) return nullptr;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  return face;
}

// The rows the tallest and the deepest of Latin-1's letters take above and
// below the baseline.
int ExtentAbove(FT_Face face) {
  int most = 0;
  for (char32_t c : {U'\u00C5', U'\u00C9', U'\u00D6', U'|', U'\u00DB'}) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0)
      most = std::max(most, face->glyph->bitmap_top);
  }
  return most;
}

int ExtentBelow(FT_Face face) {
  int most = 0;
  for (char32_t c : {U'g', U'\u00E7', U'\u00C7', U'|', U'\u00FF', U'_'}) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
      most = std::max(most, static_cast<int>(face->glyph->bitmap.rows) - face->glyph->bitmap_top);
    }
  }
  return most;
}

}  // namespace

struct TypeFace::Faces {
  FT_Face mono = nullptr;
  FT_Face fallback = nullptr;
  ~Faces() {
    if (mono) FT_Done_Face(mono);
    if (fallback) FT_Done_Face(fallback);
  }
};

TypeFace::TypeFace(int lineHeight) : faces_(std::make_unique<Faces>()), lineHeight_(std::max(lineHeight, 1)) {
  int pixels = std::max(1, static_cast<int>(std::lround(lineHeight_ * kEmPerLine)));
  faces_->mono = OpenFace(kDejaVuSansMono, kDejaVuSansMono_size, pixels);
  faces_->fallback = OpenFace(kDejaVuSans, kDejaVuSans_size, pixels);
  if (!faces_->mono) return;
  // The size at which Latin-1 fits the line whole, accents on capitals and
  // descenders with cedillas included.
  int above = 0, below = 0;
  for (; pixels > 1; --pixels) {
    FT_Set_Pixel_Sizes(faces_->mono, 0, static_cast<FT_UInt>(pixels));
    above = ExtentAbove(faces_->mono);
    below = ExtentBelow(faces_->mono);
    if (above + below <= lineHeight_) break;
  }
  if (faces_->fallback) FT_Set_Pixel_Sizes(faces_->fallback, 0, static_cast<FT_UInt>(pixels));
  if (FT_Load_Char(faces_->mono, 'M', FT_LOAD_DEFAULT) == 0) {
    cellWidth_ = std::max(1, static_cast<int>(faces_->mono->glyph->advance.x >> 6));
  }
  // The line's spare pixels go half above the glyphs and half below.
  ascent_ = above + std::max(0, lineHeight_ - above - below) / 2;
}

TypeFace::~TypeFace() = default;

int TypeFace::LineHeightFor(int screenHeight) {
  return std::max(kSmallestLineHeight, screenHeight / kScreenLinesPerTextLine);
}

const TypeFace::Glyph& TypeFace::GlyphOf(char32_t character) {
  auto found = glyphs_.find(character);
  if (found != glyphs_.end()) return found->second;
  Glyph& glyph = glyphs_[character];
  FT_Face face = faces_->mono;
  if (face && FT_Get_Char_Index(face, character) == 0 && faces_->fallback &&
      FT_Get_Char_Index(faces_->fallback, character) != 0) {
    face = faces_->fallback;
  }
  if (!face) return glyph;
  glyph.missing = FT_Get_Char_Index(face, character) == 0;
  if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.left = slot->bitmap_left;
  glyph.top = ascent_ - slot->bitmap_top;
  // A wider glyph of the fallback font is centred on its cell.
  const int advance = static_cast<int>(slot->advance.x >> 6);
  if (face != faces_->mono && advance > cellWidth_) glyph.left -= (advance - cellWidth_) / 2;
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    std::copy(row, row + glyph.width, glyph.coverage.begin() + static_cast<ptrdiff_t>(y) * glyph.width);
  }
  return glyph;
}

std::u32string CodePointsOf(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int extra = byte < 0x80 ? 0 : byte >= 0xF0 && byte < 0xF8 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
    char32_t c = extra < 0 ? kReplacement : byte & (0x7F >> extra);
    int k = 1;
    for (; extra > 0 && k <= extra; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) break;
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    const bool whole = extra >= 0 && k == extra + 1;
    if (!whole || c < kSmallest[std::max(extra, 0)] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      c = kReplacement;
    }
    out += c;
    i += whole ? static_cast<size_t>(k) : 1;
  }
  return out;
}

}  // namespace app
