#include "platform/Text.h"

#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// Linux names files in bytes, not all of them UTF-8. Such a byte is held
// in wide text as a lone surrogate (U+DC80 to U+DCFF, which no valid text
// holds) and written back as itself, so a name comes back as the system
// gave it. Windows names are UTF-16 already.
constexpr bool kEscapesBytes = sizeof(wchar_t) == 4;
constexpr char32_t kEscapedByte = 0xDC00;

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
      if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
        ++text;
      }
    }
    if (kEscapesBytes && c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) {
      out += static_cast<char>(c - kEscapedByte);
      continue;
    }
    AppendCodePoint(out, c);
  }
  return out;
}

std::string ToUtf8(const std::wstring& text) { return ToUtf8(text.c_str()); }

namespace {

// The code point of the valid UTF-8 sequence at `at`, with its length in
// `length`; none for a byte that starts none (a stray continuation, a
// truncated or overlong sequence, an encoded surrogate, past U+10FFFF).
std::optional<char32_t> DecodeAt(const std::string& text, size_t at, int* length) {
  const auto byte = static_cast<unsigned char>(text[at]);
  *length = 1;
  if (byte < 0x80) return byte;
  const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  if (extra == 0 || byte >= 0xF8) return std::nullopt;
  char32_t c = byte & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  *length = 1 + extra;
  return c;
}

}  // namespace

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    int length;
    const std::optional<char32_t> decoded = DecodeAt(text, i, &length);
    char32_t c = decoded.value_or(kReplacementCharacter);
    if (!decoded && kEscapesBytes) {
      c = kEscapedByte + static_cast<unsigned char>(text[i]);
    } else if (!decoded) {
      // A bad sequence becomes one replacement, its continuation bytes with it.
      while (length < 4 && i + length < text.size() && static_cast<unsigned char>(text[i]) >= 0xC0 &&
             (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
        ++length;
      }
    }
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0x10000) {
        out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        c = 0xDC00 + ((c - 0x10000) & 0x3FF);
      }
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<size_t>(length);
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
