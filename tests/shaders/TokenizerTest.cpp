/*
 * Checks how Tokenize() cuts shader text into numbered lines and typed tokens. Two parameterized
 * suites run tables of input and expected output, one for line numbers and texts, the other for
 * the tokens of a single line; separate tests cover a metadata line and quotes left open at the
 * line's end. The quote tests need a LogCapture in place before Tokenize() runs, as they read the
 * errors from it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "shaders/Tokenizer.h"
#include "tests/support/LogCapture.h"

using namespace shaders;

namespace {

using namespace Shaders;

std::vector<int32_t> Types(const TokenLine& line) {
  std::vector<int32_t> types;
  for (const Token& t : line.tokens) types.push_back(t.type);
  return types;
}

TEST(Tokenizer, MetadataLineWithCrLf) {
  const char* text = ":name \"solid\"\r\n";
  auto lines = Tokenize(text);
  // Fatal on a mismatch, because the lines below index into the result.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->number, 1);
  EXPECT_EQ(Types(*lines[0]), (std::vector<int32_t>{TokenType::Colon, TokenType::Name, TokenType::Quoted}));
  // GetText() gives a quoted token without its marks, while the text of the line keeps them and
  // loses only the line break.
  EXPECT_EQ(lines[0]->tokens[2].GetText(), "solid");
  EXPECT_EQ(lines[0]->text.GetText(), ":name \"solid\"");
}

struct NumberingCase {
  const char* name;
  const char* text;
  // Parallel to texts: entry i of both describes the i-th line that is kept, not the i-th line of
  // the input.
  std::vector<int32_t> numbers;
  std::vector<std::string> texts;
};

class TokenizerNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(TokenizerNumbering, SkipsBlankLinesAndCountsEveryLineBreak) {
  auto lines = Tokenize(GetParam().text);
  std::vector<int32_t> numbers;
  std::vector<std::string> texts;
  for (const auto& line : lines) {
    numbers.push_back(line->number);
    texts.push_back(line->text.GetText());
  }
  EXPECT_EQ(numbers, GetParam().numbers);
  EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenizerNumbering,
                         ::testing::Values(NumberingCase{"CrLf", "a\r\n\r\n  b", {1, 3}, {"a", "  b"}},
                                           NumberingCase{"BareLf", "a\n\nb", {1, 3}, {"a", "b"}},
                                           NumberingCase{"BareCr", "a\rb", {1, 2}, {"a", "b"}},
                                           NumberingCase{"BlankLines", "\n  \t\nx  \n", {3}, {"x  "}},
                                           NumberingCase{"Empty", "", {}, {}},
                                           NumberingCase{"TrailingBlanksEndTheText", "x  ", {1}, {"x  "}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TokenCase {
  const char* name;
  const char* text;
  std::vector<int32_t> types;
  std::vector<std::string> texts;
};

class TokenizerTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTokens, SplitsAsExpected) {
  auto lines = Tokenize(GetParam().text);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Types(*lines[0]), GetParam().types);
  std::vector<std::string> texts;
  // Built from start and length instead of GetText(), so that quoted tokens show their marks and
  // the exact extent is checked.
  for (const Token& t : lines[0]->tokens) texts.push_back(std::string(t.start, t.length));
  EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerTokens,
    ::testing::Values(TokenCase{"Statement", "x = y; // note", {0, 5, 0, 3, 1}, {"x", "=", "y", ";", "// note"}},
                      TokenCase{"Marker", "//! :name \"x\"", {2, 4, 16, 6}, {"//!", ":", "name", "\"x\""}},
                      TokenCase{"ColonInsideWord", "a:b :b", {0, 4, 0}, {"a:b", ":", "b"}},
                      TokenCase{"EscapedQuote", "\"a\\\"b\" c", {6, 0}, {"\"a\\\"b\"", "c"}},
                      TokenCase{"Keywords",
                                "sampler2DShadow sampler2DMS vec4 choice samplers",
                                {14, 13, 10, 35, 0},
                                {"sampler2DShadow", "sampler2DMS", "vec4", "choice", "samplers"}},
                      TokenCase{"LoneSlash", "a/b", {0, 0, 0}, {"a", "/", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tokenizer, UnfinishedQuoteIsLoggedAndEndsAtTheLineBreak) {
  LogCapture log;
  auto lines = Tokenize("\"abc\nd");
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0]->tokens.size(), 1u);
  EXPECT_EQ(lines[0]->tokens[0].type, TokenType::Quoted);
  // The opening mark plus abc makes four characters. GetText() takes one off each end, so with no
  // closing mark it gives ab.
  EXPECT_EQ(lines[0]->tokens[0].length, 4);
  EXPECT_EQ(lines[0]->tokens[0].GetText(), "ab");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"[Shaders::GetNextQuote():63]: Unfinished quotemark in line 1."});
}

TEST(Tokenizer, ListsTheFirstTwentyUnfinishedQuotesAndCountsTheRest) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "\"x\n";
  LogCapture log;
  EXPECT_EQ(Tokenize(text.c_str()).size(), 1000u);
  const std::vector<std::string> errors = log.Errors();
  // Twenty errors for single lines and one with the count of the rest: 1000 - 20 = 980.
  ASSERT_EQ(errors.size(), 21u);
  EXPECT_EQ(errors[19], "[Shaders::GetNextQuote():63]: Unfinished quotemark in line 20.");
  EXPECT_NE(errors[20].find("980 more unfinished quotemarks are not listed."), std::string::npos) << errors[20];
}

}  // namespace
