/*
 * Passes stub texts to StubAnalyzer::FromText and checks the metadata and the log. Lines that
 * start with a colon are declarations, and the other lines that are not blank form the body. A
 * faulty declaration is logged with its line number and the analysis goes on, whereas a missing
 * name or a text too heavy for a shader compiler gives no metadata at all. Two tables of cases
 * drive the error tests, with the row's name as the test's suffix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaders/StubAnalyzer.h"
#include "tests/support/LogCapture.h"

using namespace core;
using namespace shaders;

namespace {

// Spaces before the colon are allowed. In the body, blank lines go, "\r\n" becomes "\n", spaces at
// the end of a line stay, and the last line gains a newline: "}" ends up as "}\n".
TEST(StubAnalyzer, NameOnlyStubKeepsEveryOtherLineAsBody) {
  LogCapture log;
  auto metadata = StubAnalyzer::FromText("  :name \"plain\"\r\nSHADER {\r\n\r\n  x = 1;  \r\n}");
  ASSERT_TRUE(metadata);
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_EQ(metadata->name, "plain");
  // Without a :returns line the type is Void.
  EXPECT_EQ(metadata->returnType, NodeType::Void);
  EXPECT_TRUE(metadata->params.empty() && metadata->globals.empty() && metadata->inputs.empty() &&
              metadata->outputs.empty());
  EXPECT_EQ(metadata->source, "SHADER {\n  x = 1;  \n}\n");
}

TEST(StubAnalyzer, ReadsEveryDeclaration) {
  auto metadata = StubAnalyzer::FromText(
      ":name \"first\"\n:name \"full\"\n:returns vec3\n:param float gain // loudness\n:param mat4 m\n"
      ":param sampler2D min\n:input vec2 vUv\n:output vec4 GBufferTargetA\n:global float gTime\n"
      ":global sampler2DMS gGBufferSourceA\n:global sampler2DShadow gSkylightTexture\n:global sampler2D gPPGauss\n");
  ASSERT_TRUE(metadata);
  // The later of two :name lines wins.
  EXPECT_EQ(metadata->name, "full");
  EXPECT_EQ(metadata->returnType, NodeType::Vec3);
  ASSERT_EQ(metadata->params.size(), 3u);
  // A comment after a :param declaration is dropped, unlike after :name or :returns, where the
  // table below expects a syntax error.
  EXPECT_EQ(*metadata->params[0]->name, "gain");
  EXPECT_EQ(metadata->params[1]->type, NodeType::Mat4);
  EXPECT_EQ(metadata->params[2]->type, NodeType::Texture);
  EXPECT_EQ(*metadata->params[2]->name, "min") << "keywords may name parameters";
  ASSERT_EQ(metadata->inputs.size(), 1u);
  EXPECT_EQ(metadata->inputs[0]->type, NodeType::Vec2);
  ASSERT_EQ(metadata->globals.size(), 4u);
  EXPECT_EQ(metadata->globals[0]->globalId, 0);
  // The three sampler types of the globals are told apart by two flags, and plain sampler2D has
  // neither set.
  EXPECT_TRUE(metadata->globals[1]->isMultisample);
  EXPECT_FALSE(metadata->globals[1]->isShadow);
  EXPECT_TRUE(metadata->globals[2]->isShadow);
  EXPECT_FALSE(metadata->globals[3]->isMultisample || metadata->globals[3]->isShadow);
  EXPECT_TRUE(metadata->source.empty());
}

// The name becomes part of a googletest name, so it must be unique and hold only letters, digits
// and underscores. The message is compared whole.
struct ErrorCase {
  const char* name;
  const char* line;
  const char* message;
};

class StubAnalyzerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StubAnalyzerErrors, LogsTheLineAndGoesOn) {
  LogCapture log;
  std::string text = std::string(":name \"s\"\r\n\r\n") + GetParam().line + "\r\nbody\r\n";
  auto metadata = StubAnalyzer::FromText(text.c_str());
  ASSERT_TRUE(metadata);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{GetParam().message});
  // The faulty declaration must not slip into the body, and the text after it must still be read.
  EXPECT_EQ(metadata->source, "body\n");
}

// Each row breaks a single rule and expects a single error. An unknown word after the colon, such
// as uniform, is an error too and is not treated as body text.
INSTANTIATE_TEST_SUITE_P(
    Table, StubAnalyzerErrors,
    ::testing::Values(
        ErrorCase{"LineEmpty", ":", "[StubAnalyzer::AnalyzeMetadataLine():37]: line 3: Line empty."},
        ErrorCase{"NameWithComment", ":name \"x\" // c",
                  "[StubAnalyzer::AnalyzeName():69]: line 3: Wrong syntax, use ':name \"<name>\"'"},
        ErrorCase{"NameUnquoted", ":name x",
                  "[StubAnalyzer::AnalyzeName():69]: line 3: Wrong syntax, use ':name \"<name>\"'"},
        ErrorCase{
            "ReturnsWithComment", ":returns vec3 // c",
            "[StubAnalyzer::AnalyzeReturns():79]: line 3: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'"},
        ErrorCase{"ParamShort", ":param float",
                  "[StubAnalyzer::AnalyzeParam():89]: line 3: Wrong syntax, use ':param <type> <name>'"},
        ErrorCase{"ParamBadType", ":param int i", "[StubAnalyzer::TokenToType():159]: line 3: Wrong type 'int'"},
        ErrorCase{"InputShort", ":input vec3", "[StubAnalyzer::AnalyzeVariable():102]: line 3: Wrong syntax"},
        ErrorCase{"GlobalShort", ":global float", "[StubAnalyzer::AnalyzeGlobal():115]: line 3: Wrong syntax"},
        ErrorCase{"GlobalUnknown", ":global float gFoo",
                  "[StubAnalyzer::AnalyzeGlobal():124]: line 3: Unrecognized global uniform 'gFoo'. The globals are "
                  "listed in docs/reference.md."},
        ErrorCase{"GlobalWrongType", ":global vec3 gTime",
                  "[StubAnalyzer::AnalyzeGlobal():132]: line 3: wrong type for global uniform 'gTime'."},
        ErrorCase{"Reserved", ":uniform float x",
                  "[StubAnalyzer::AnalyzeMetadataLine():62]: line 3: unknown metadata type 'uniform'."}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter stays in the list despite its unknown type, so code that reads params has to
// expect Void there.
TEST(StubAnalyzer, WrongParameterTypeKeepsTheParameterAsVoid) {
  LogCapture log;
  auto metadata = StubAnalyzer::FromText(":name \"s\"\n:param int i\n");
  ASSERT_EQ(metadata->params.size(), 1u);
  EXPECT_EQ(metadata->params[0]->type, NodeType::Void);
}

// A declaration must have the colon as its first character after any spaces, so one behind a
// comment marker counts as body.
TEST(StubAnalyzer, MarkerLineIsBodyText) {
  auto metadata = StubAnalyzer::FromText(":name \"s\"\n//! :param float x\n");
  EXPECT_TRUE(metadata->params.empty());
  EXPECT_EQ(metadata->source, "//! :param float x\n");
}

TEST(StubAnalyzer, StubWithoutNameIsRefusedWithItsSource) {
  LogCapture log;
  EXPECT_FALSE(StubAnalyzer::FromText(":param float x\nSHADER {}\n"));
  // Both messages are checked in order: first the error, then the complete source at level 1,
  // including the lines that were read as declarations.
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.Messages()[0].text, "[StubAnalyzer::FromText():7]: Shader stub has no name.");
  EXPECT_EQ(log.Messages()[1].level, 1);
  EXPECT_EQ(log.Messages()[1].text, "[StubAnalyzer::FromText():8]: source:\n:param float x\nSHADER {}\n");
}

// Thousands of bad lines are no stub of anyone's: the first twenty are
// listed and the rest counted, so the log and the time stay small.
TEST(StubAnalyzer, ListsTheFirstTwentyProblemsAndCountsTheRest) {
  std::string text = ":name \"s\"\n";
  for (int i = 0; i < 5000; ++i) text += ":global float gTme" + std::to_string(i) + "\n";
  LogCapture log;
  // Any number of bad declarations still leaves the stub usable, as long as it has a name.
  EXPECT_TRUE(StubAnalyzer::FromText(text));
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 21u);
  EXPECT_NE(errors[0].find("line 2: Unrecognized global uniform 'gTme0'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[20].find("4980 more problems in this stub are not listed."), std::string::npos) << errors[20];
}

// Makes count terms with count - 1 separators, so Terms(3, "+") is "1.0+1.0+1.0". A count below
// one still gives one term.
std::string Terms(int count, const char* between) {
  std::string text = "1.0";
  for (int i = 1; i < count; ++i) text += std::string(between) + "1.0";
  return text;
}

// The body is a std::string rather than a C string so that a row can contain a NUL byte.
struct RefusalCase {
  const char* name;
  std::string body;
  const char* message;  // null when the stub is taken
};

class StubTheCompilerCannotTake : public ::testing::TestWithParam<RefusalCase> {};

// Refused with the line before a compiler is asked, which on a text too
// deep overflows its stack and ends the player.
TEST_P(StubTheCompilerCannotTake, IsRefusedWithItsLine) {
  LogCapture log;
  auto metadata = StubAnalyzer::FromText(":name \"s\"\nfloat f() {\n" + GetParam().body + "\n}\n");
  // Rows without a message guard against refusing too much: the stub must be accepted with nothing
  // logged as an error.
  if (!GetParam().message) {
    EXPECT_TRUE(metadata);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    return;
  }
  EXPECT_FALSE(metadata);
  ASSERT_EQ(log.Errors().size(), 1u) << log.All();
  EXPECT_NE(log.Errors()[0].find(GetParam().message), std::string::npos) << log.Errors()[0];
}

// The limits are 1000 operators in a statement and 128 nested brackets. 30000 terms have 29999
// operators, a macro of 2000 terms has 1999, and 200 brackets pass 128. Long rows of dashes or
// equals signs in comments do not count. The length 22 in the last row is explicit because a
// literal would otherwise be cut at its NUL: 14 characters up to the newline, then 8.
INSTANTIATE_TEST_SUITE_P(
    Table, StubTheCompilerCannotTake,
    ::testing::Values(
        RefusalCase{"ThirtyThousandTerms", "  float a = " + Terms(30000, "+") + ";",
                    "line 3: a statement of more than 1000 operators, more than a shader compiler can take"},
        RefusalCase{"ThousandsOfShortStatements",
                    std::string(3000, ' ') +
                        [] {
                          std::string text;
                          // Three operators in each of 3000 statements make 9000 in all, so this
                          // passes only if the count starts again with each statement.
                          for (int i = 0; i < 3000; ++i) text += "  a = a * 1.0 + 1.0;\n";
                          return text;
                        }(),
                    nullptr},
        RefusalCase{"BannerComments", "  // " + std::string(5000, '-') + "\n  /* " + std::string(5000, '=') + " */",
                    nullptr},
        RefusalCase{"AMacro", "#define X " + Terms(2000, "+") + "\n  return X;", "line 3: a statement of more than"},
        RefusalCase{"ShortMacros",
                    std::string(600, '\n') +
                        [] {
                          std::string text;
                          // No semicolon separates these definitions, so the end of a #define line
                          // has to end the count as well.
                          for (int i = 0; i < 600; ++i) text += "#define X" + std::to_string(i) + " (1.0 + 2.0)\n";
                          return text;
                        }(),
                    nullptr},
        RefusalCase{"DeepBrackets", "\n  return " + std::string(200, '(') + "1.0" + std::string(200, ')') + ";",
                    "line 4: brackets nested more than 128 deep"},
        RefusalCase{"ANulByte", std::string("  return 1.0;\n  \0 junk", 22), "line 4: a NUL byte; a stub is text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
