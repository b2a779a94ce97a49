#include <gtest/gtest.h>

#include <string>

#include "app/dev/Canvas.h"
#include "app/dev/TypeFace.h"

using namespace app;

namespace {

bool HasInk(const TypeFace::Glyph& glyph) {
  for (uint8_t coverage : glyph.coverage) {
    if (coverage > 128) return true;
  }
  return false;
}

// What a maker's messages carry: every printable character of Latin-1
// (backquotes, accents, the currency and the typographic signs) has a
// glyph of its own, inside its line.
TEST(TypeFace, EveryPrintableLatin1CharacterHasAGlyph) {
  TypeFace face(18);
  for (char32_t c = 0x21; c <= 0xFF; ++c) {
    if (c >= 0x7F && c <= 0xA0) continue;  // controls and the no-break space
    const TypeFace::Glyph& glyph = face.GlyphOf(c);
    EXPECT_FALSE(glyph.missing) << "U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_TRUE(HasInk(glyph)) << "U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_GE(glyph.top, 0) << "U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_LE(glyph.top + glyph.height, face.LineHeight()) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
}

// The letters the 5x7 font lost or merged are told apart.
TEST(TypeFace, LookAlikesAreDrawnApart) {
  TypeFace face(18);
  const std::pair<char32_t, char32_t> pairs[] = {
      {U'`', U'\''}, {U'e', U'\u00e9'}, {U'a', U'A'}, {U'\u00e8', U'\u00e9'}};
  for (const auto& [a, b] : pairs) {
    EXPECT_NE(face.GlyphOf(a).coverage, face.GlyphOf(b).coverage)
        << "U+" << std::hex << static_cast<uint32_t>(a) << " and U+" << static_cast<uint32_t>(b);
  }
}

// Greek, Cyrillic, and with the second font Hebrew and Arabic; what neither
// font has is a box, not nothing.
TEST(TypeFace, OtherScriptsAreDrawnAndTheRestShowsABox) {
  TypeFace face(18);
  for (char32_t c : {U'\u03A9', U'\u0416', U'\u05D0', U'\u0628', U'\u2192'}) {
    EXPECT_FALSE(face.GlyphOf(c).missing) << "U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_TRUE(HasInk(face.GlyphOf(c))) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
  const TypeFace::Glyph& han = face.GlyphOf(U'\u4E2D');
  EXPECT_TRUE(han.missing);
  EXPECT_TRUE(HasInk(han));
}

// The file name from the maker's report: one cell a character, whatever
// its encoding's length.
TEST(TypeFace, TextTakesOneCellACharacter) {
  TypeFace face(18);
  const std::string name = "mat\xC3\xA9riau/\xC3\xA9ph\xC3\xA9m\xC3\xA8re.shader";
  EXPECT_EQ(CodePointsOf(name).size(), 24u);
  Canvas whole(face.CellWidth() * 24, face.LineHeight());
  whole.Text(0, 0, name, {255, 255, 255, 255}, whole.Width(), face);
  Canvas cut(face.CellWidth() * 23, face.LineHeight());
  cut.Text(0, 0, name, {255, 255, 255, 255}, cut.Width(), face);
  int lastCellInk = 0;
  for (int y = 0; y < whole.Height(); ++y) {
    for (int x = face.CellWidth() * 23; x < whole.Width(); ++x) {
      lastCellInk += whole.Texels()[(static_cast<size_t>(y) * whole.Width() + x) * 4 + 3] > 0;
    }
  }
  EXPECT_GT(lastCellInk, 0) << "the last character, r, is drawn in the last cell";
}

// A cut sequence gives one replacement a byte; an overlong or surrogate
// one, whole, gives one.
TEST(TypeFace, BrokenUtf8BecomesReplacements) {
  EXPECT_EQ(CodePointsOf("a\xC3(b\xE2\x82"), std::u32string(U"a\uFFFD(b\uFFFD\uFFFD"));
  EXPECT_EQ(CodePointsOf("\xC0\xAF\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD"));
  EXPECT_EQ(CodePointsOf("\xF0\x9F\x8E\xB5"), std::u32string(U"\U0001F3B5"));
}

}  // namespace
