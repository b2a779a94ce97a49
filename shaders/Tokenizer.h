#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shaders {

// Cuts stub text into lines of tokens. Tokens point into the text, which
// must outlive them.
namespace Shaders {

namespace TokenType {
enum : int32_t {
  Unknown = 0,
  Comment = 1,
  Marker = 2,
  Semicolon = 3,
  Colon = 4,
  Equals = 5,
  Quoted = 6,
  Float = 7,
  Vec2 = 8,
  Vec3 = 9,
  Vec4 = 10,
  Mat4 = 11,
  Sampler2D = 12,
  Sampler2DMS = 13,
  Sampler2DShadow = 14,
  Void = 15,
  Name = 16,
  Returns = 17,
  Section = 18,
  Min = 19,
  Max = 20,
  Def = 21,
  Scale = 22,
  Linear = 23,
  Logarithmic = 24,
  Uniform = 25,
  Input = 26,
  Output = 27,
  Param = 28,
  Global = 29,
  Using = 30,
  Auto = 31,
  Option = 32,
  Ui = 33,
  Macro = 34,
  Choice = 35,
};
}

struct Token {
  int32_t type = TokenType::Unknown;
  const char* start = nullptr;
  int32_t length = 0;

  // The token's bytes; a quoted string loses its first and last byte.
  std::string GetText() const;
};

struct TokenLine {
  int32_t number = 0;
  std::vector<Token> tokens;
  Token text;  // the whole line, leading and trailing blanks included
};

// Lines are numbered from 1; every CR, LF or CR LF ends a line. The
// problems it reported (unfinished quotes) are counted into `problems`.
std::vector<std::unique_ptr<TokenLine>> Tokenize(const char* text, int* problems = nullptr);
Token GetNextToken(const char* position, int32_t line);
Token GetNextQuote(const char* position, int32_t line);

}  // namespace Shaders

}  // namespace shaders
