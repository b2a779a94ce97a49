/*
 * Converts between UTF-8 and wide text, and between UTF-8 and file system paths. Both directions
 * of the text conversion go through one code point at a time, and the size of wchar_t decides at
 * compile time whether surrogate pairs are joined and split. SameFileName builds on FromUtf8 where
 * Windows has to compare wide names.
 */
#include "platform/Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

void AppendCodePoint(std::string& out, char32_t c) {
  // Lone surrogates and values past the Unicode range have no valid UTF-8 form.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC takes this branch and becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string ToUtf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    char32_t c = static_cast<char32_t>(*text);
    if constexpr (sizeof(wchar_t) == 2) {
      // Reading text[1] stays in bounds, because the current unit is not the terminator.
      if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
        ++text;
      }
    }
    AppendCodePoint(out, c);
  }
  return out;
}

std::string ToUtf8(const std::wstring& text) { return ToUtf8(text.c_str()); }

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
    bool valid = byte < 0x80 || (byte >= 0xC0 && byte < 0xF8);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        valid = false;
        // Only the continuation bytes that fit are consumed, so the byte that broke the sequence
        // is read afresh: E2 82 41 gives U+FFFD, then "A".
        extra = k - 1;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (!valid || c > 0x10FFFF) c = kReplacementCharacter;
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0x10000) {
        out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        c = 0xDC00 + ((c - 0x10000) & 0x3FF);
      }
    }
    out += static_cast<wchar_t>(c);
    i += 1 + extra;
  }
  return out;
}

#ifdef _WIN32
bool SameFileName(const std::string& a, const std::string& b) {
  const std::wstring wideA = FromUtf8(a), wideB = FromUtf8(b);
  return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}
#else
bool SameFileName(const std::string& a, const std::string& b) { return a == b; }
#endif

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace platform
