/*
 * Checks how WrapFields lays out a list of fields, joined by two spaces, in lines of a given
 * width. The cases are rows of a table, and one parameterised test compares the whole list of
 * lines.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/dev/StatusText.h"

using namespace app;

namespace {

struct WrapCase {
  const char* name;
  std::vector<std::string> fields;
  size_t width;
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase& wrap, std::ostream* out) { *out << wrap.name; }

class WrapFieldsTable : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapFieldsTable, BreaksBetweenFieldsThenWordsThenLetters) {
  EXPECT_EQ(WrapFields(GetParam().fields, "  ", GetParam().width), GetParam().lines);
}

// In the second case the first field takes 21 columns, so PAUSED would end at 21 + 2 + 6 = 29,
// past 24. The other two fit: 6 + 2 + 9 = 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapFieldsTable,
    ::testing::Values(
        WrapCase{"AllOnOneLine", {"BAR 1", "PAUSED"}, 40, {"BAR 1  PAUSED"}},
        WrapCase{"FieldsMoveDownWhole",
                 {"BAR 15 BEAT 2 (57.81)", "PAUSED", "SPEED 1/2"},
                 24,
                 {"BAR 15 BEAT 2 (57.81)", "PAUSED  SPEED 1/2"}},
        WrapCase{"ALongFieldBreaksBetweenWords", {"LOOP 16.00-20.00 (L: OFF)"}, 18, {"LOOP 16.00-20.00", "(L: OFF)"}},
        WrapCase{"AWordLongerThanALineBreaksBetweenLetters", {"UNEXPECTEDLY"}, 5, {"UNEXP", "ECTED", "LY"}},
        WrapCase{"NoWidthStillShowsEverything", {"AB"}, 0, {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
