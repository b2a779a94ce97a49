#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/SmallList.h"

using namespace core;

namespace {

// Random pushes, pops, erasures and removals on a list kept in place and on
// std::vector side by side: after every step both hold the same items in the
// same order, across the move out of place and back to few items.
template <uint32_t N>
void CompareWithVector(uint32_t seed) {
  std::mt19937 random(seed);
  int items[16];
  SmallList<int*, N> list;
  std::vector<int*> plain;
  for (int step = 0; step < 4000; ++step) {
    const int operation = static_cast<int>(random() % 10);
    if (operation < 5 || plain.empty()) {
      int* item = &items[random() % 16];
      list.push_back(item);
      plain.push_back(item);
    } else if (operation == 5) {
      list.pop_back();
      plain.pop_back();
    } else if (operation == 6) {
      const size_t at = random() % plain.size();
      list.erase(list.begin() + at);
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (operation == 7) {
      int* item = &items[random() % 16];
      list.Remove(item);
      std::erase(plain, item);
    } else if (operation == 8) {
      const auto odd = [&items](const int* item) { return (item - items) % 2 == 1; };
      list.RemoveIf(odd);
      std::erase_if(plain, odd);
    } else if (random() % 8 == 0) {
      list.clear();
      plain.clear();
    }
    ASSERT_EQ(std::vector<int*>(list.begin(), list.end()), plain) << "step " << step;
    ASSERT_EQ(list.size(), plain.size());
    if (!plain.empty()) {
      ASSERT_EQ(list.back(), plain.back());
    }
  }
}

class SmallListAgainstVector : public testing::TestWithParam<uint32_t> {};

TEST_P(SmallListAgainstVector, KeepsTheSameItemsInTheSameOrder) {
  CompareWithVector<1>(GetParam());
  CompareWithVector<8>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SmallListAgainstVector, testing::Values(1u, 2u, 3u, 17u, 2026u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
