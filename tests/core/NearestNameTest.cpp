/*
 * Checks NearestName against a slow reference as well as a few fixed names. Random short words go
 * to both NearestName and PlainNearest, which must return the same string. PlainNearest measures
 * candidates with PlainDistance, a full edit-distance table that ignores letter case, and keeps
 * the closest one within a limit set by the name's length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "core/NearestName.h"

using namespace core;

namespace {

// The plain way: every candidate's distance worked out in full.
size_t PlainDistance(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (lower(a[i - 1]) != lower(b[j - 1]))});
      // Two neighbouring letters swapped cost one edit instead of two. For "Chlidren" against
      // "Children", i = j = 4 meets "li" against "il", so the cell becomes d[2][2] + 1 = 1.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string PlainNearest(const std::string& name, const std::vector<std::string>& candidates) {
  std::string best;
  // One past the largest distance accepted, because the comparison below is strict. "Camra" has 5
  // letters, so this is max(1, 1) + 1 = 2 and only a distance of 0 or 1 passes.
  size_t bestDistance = std::max<size_t>(1, name.size() / 3) + 1;
  for (const std::string& candidate : candidates) {
    // Only an exact match is skipped. A candidate that differs in case alone has distance 0 and
    // wins.
    if (candidate == name) continue;
    const size_t distance = PlainDistance(name, candidate);
    // Strictly less, so the earliest of equally close candidates stays the answer.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

TEST(NearestName, SuggestsTheCloseNameAndNothingForAFarOne) {
  const std::vector<std::string> names = {"Camera", "Children", "Material"};
  EXPECT_EQ(NearestName("Camra", names), "Camera");
  EXPECT_EQ(NearestName("Chlidren", names), "Children") << "two letters swapped are one edit";
  EXPECT_EQ(NearestName("Rotate", names), "");
}

// Candidates whose length alone rules them out are skipped; the answer must
// be the plain one's, ties included, on random names at several seeds.
TEST(NearestName, AnswersAsTheFullComparisonDoesOnRandomNames) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    auto word = [&](size_t length) {
      std::string text;
      // Five characters with both cases of a and b make near misses, ties and case-only
      // differences frequent. The index stays in 0 to 4, short of the terminating zero.
      for (size_t i = 0; i < length; ++i) text += static_cast<char>("abcAB"[random() % 5]);
      return text;
    };
    for (int trial = 0; trial < 2000; ++trial) {
      std::vector<std::string> candidates;
      for (int i = 0; i < 8; ++i) candidates.push_back(word(random() % 12));
      const std::string name = word(random() % 12);
      ASSERT_EQ(NearestName(name, candidates), PlainNearest(name, candidates)) << name << " seed " << seed;
    }
  }
}

}  // namespace
