/*
 * Cuts text into lines and typed tokens in one forward pass. Tokenize handles blanks and line
 * breaks itself and gives every other position to GetNextToken, which passes quotes on to
 * GetNextQuote and looks words up in the keyword table. The length of the token that comes back
 * moves the position on, so it must never be zero. A thread-local pointer to Tokenize's own
 * counter lets GetNextQuote count and limit its messages without another parameter.
 */
#include "shaders/Tokenizer.h"

#include <cstring>

#include "core/Logger.h"

using namespace core;

namespace shaders {

namespace Shaders {

namespace {

// A text of thousands of bad lines is no stub of anyone's: the first
// problems of one Tokenize are listed, the rest counted.
constexpr int kMaxProblemsListed = 20;
// Null outside Tokenize, where a direct call of GetNextQuote logs its problem without a limit.
thread_local int* problemsSeen = nullptr;

struct Keyword {
  const char* spelling;
  int32_t code;  // -1 ends the table
};

constexpr Keyword kKeywords[] = {
    {"//!", TokenType::Marker},
    {";", TokenType::Semicolon},
    {":", TokenType::Colon},
    {"=", TokenType::Equals},
    {"float", TokenType::Float},
    {"vec2", TokenType::Vec2},
    {"vec3", TokenType::Vec3},
    {"vec4", TokenType::Vec4},
    {"mat4", TokenType::Mat4},
    {"sampler2D", TokenType::Sampler2D},
    {"sampler2DMS", TokenType::Sampler2DMS},
    {"sampler2DShadow", TokenType::Sampler2DShadow},
    {"void", TokenType::Void},
    {"name", TokenType::Name},
    {"returns", TokenType::Returns},
    {"section", TokenType::Section},
    {"min", TokenType::Min},
    {"max", TokenType::Max},
    {"def", TokenType::Def},
    {"scale", TokenType::Scale},
    {"linear", TokenType::Linear},
    {"logarithmic", TokenType::Logarithmic},
    {"uniform", TokenType::Uniform},
    {"input", TokenType::Input},
    {"output", TokenType::Output},
    {"param", TokenType::Param},
    {"global", TokenType::Global},
    {"using", TokenType::Using},
    {"auto", TokenType::Auto},
    {"option", TokenType::Option},
    {"ui", TokenType::Ui},
    {"macro", TokenType::Macro},
    {"choice", TokenType::Choice},
    {"", -1},
};

// The whole length must match, so "sampler2D" is not taken for the front of "sampler2DMS" and the
// table's order does not matter.
int32_t LookUpKeyword(const char* word, size_t length) {
  for (const Keyword* k = kKeywords; k->code != -1; ++k) {
    if (std::strlen(k->spelling) == length && std::memcmp(k->spelling, word, length) == 0) return k->code;
  }
  return TokenType::Unknown;
}

// A colon is no separator: ":name" gives a colon and a word, but "a:b" stays one word.
bool IsSeparator(char c) {
  return c == '/' || c == ';' || c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"';
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

Token MakeToken(int32_t type, const char* start, size_t length) {
  return Token{type, start, static_cast<int32_t>(length)};
}

}  // namespace

std::string Token::GetText() const {
  // A lone quotemark has length 1, for which length - 2 would become a huge size.
  if (type == TokenType::Quoted) return length >= 2 ? std::string(start + 1, length - 2) : std::string();
  return std::string(start, length);
}

Token GetNextQuote(const char* position, int32_t line) {
  const char* p = position + 1;
  while (true) {
    char c = *p;
    if (c == '"') return MakeToken(TokenType::Quoted, position, p + 1 - position);
    // Skips the escaped character too, so \" does not close the string. A backslash before a line
    // break or the end is not skipped, as that would carry the scan past it.
    if (c == '\\' && p[1] != 0 && !IsLineBreak(p[1])) {
      p += 2;
      continue;
    }
    if (c == 0 || c == '\\' || IsLineBreak(c)) break;
    ++p;
  }
  if (!problemsSeen || ++*problemsSeen <= kMaxProblemsListed) {
    Logger::Print(LogLevel::Error, L"[Shaders::GetNextQuote():63]: ", "Unfinished quotemark in line %d.", line);
  }
  return MakeToken(TokenType::Quoted, position, p - position);
}

Token GetNextToken(const char* position, int32_t line) {
  char c = *position;
  if (c == '"') return GetNextQuote(position, line);
  if (c == ':') return MakeToken(TokenType::Colon, position, 1);
  // Must come before the comment test below, since a marker also starts with "//".
  if (std::strncmp(position, "//!", 3) == 0) return MakeToken(TokenType::Marker, position, 3);
  const char* end = position;
  while (*end && !IsSeparator(*end)) ++end;
  if (end != position) return MakeToken(LookUpKeyword(position, end - position), position, end - position);
  if (std::strncmp(position, "//", 2) == 0) {
    while (*end && !IsLineBreak(*end)) ++end;
    return MakeToken(TokenType::Comment, position, end - position);
  }
  // A single separator, such as ';', '=' or a '/' that starts no comment. Calling this at the
  // terminating NUL would still give a token of length 1, so callers stop before it.
  return MakeToken(LookUpKeyword(position, 1), position, 1);
}

std::vector<std::unique_ptr<TokenLine>> Tokenize(const char* text, int* problemsReported) {
  int problems = 0;
  problemsSeen = &problems;
  std::vector<std::unique_ptr<TokenLine>> lines;
  std::unique_ptr<TokenLine> current;
  const char* lineStart = text;
  int32_t lineNumber = 1;
  const char* p = text;
  while (*p) {
    // Taken before the blanks are skipped, so that a line's text can start with its indentation.
    const char* candidate = p;
    while (*p == ' ' || *p == '\t') ++p;
    if (IsLineBreak(*p)) {
      if (current) {
        current->text.length = static_cast<int32_t>(p - lineStart);
        lines.push_back(std::move(current));
      }
      // For "a\r\n\nb" the CR makes the number 2, the LF after it adds nothing, and the second LF
      // makes it 3, the line of "b". Blank lines are counted this way but give no TokenLine.
      for (; IsLineBreak(*p); ++p) {
        // CR, LF and CR LF each end one line.
        if (*p == '\r' || p == text || p[-1] != '\r') ++lineNumber;
      }
      continue;
    }
    if (!*p) break;
    if (!current) {
      current = std::make_unique<TokenLine>();
      current->number = lineNumber;
      current->text = MakeToken(TokenType::Unknown, candidate, 0);
      lineStart = candidate;
    }
    Token token = GetNextToken(p, lineNumber);
    current->tokens.push_back(token);
    p += token.length;
  }
  if (current) {
    current->text.length = static_cast<int32_t>(p - lineStart);
    lines.push_back(std::move(current));
  }
  // The counter is a local of this call, so the pointer must not outlive it.
  problemsSeen = nullptr;
  if (problemsReported) *problemsReported += problems;
  if (problems > kMaxProblemsListed) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Shaders::Tokenize"), "%d more unfinished quotemarks are not listed.",
                  problems - kMaxProblemsListed);
  }
  return lines;
}

}  // namespace Shaders

}  // namespace shaders
