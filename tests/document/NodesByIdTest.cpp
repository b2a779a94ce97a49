#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "document/NodesById.h"

using namespace core;
using namespace document;

namespace {

// The table against a plain map, for ids of the patterns documents and
// their generators use: random, consecutive, strided, powers of two apart,
// negative. Each id made twice names its latest node.
TEST(NodesById, FindsWhatAPlainMapHoldsForIdsOfAnyPattern) {
  const auto node = [](uintptr_t n) { return reinterpret_cast<Node*>(n * 16 + 16); };
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    for (int32_t stride : {1, 7037, 65536, -3, 0}) {
      NodesById table;
      std::unordered_map<int32_t, Node*> plain;
      for (uintptr_t n = 0; n < 5000; ++n) {
        const int32_t id = stride ? static_cast<int32_t>(random() % 6000) * stride : static_cast<int32_t>(random());
        table.Set(id, node(n));
        plain[id] = node(n);
      }
      for (const auto& [id, expected] : plain) ASSERT_EQ(table.Find(id), expected) << id;
      for (int probe = 0; probe < 1000; ++probe) {
        const auto id = static_cast<int32_t>(random());
        auto found = plain.find(id);
        ASSERT_EQ(table.Find(id), found == plain.end() ? nullptr : found->second) << id;
      }
    }
  }
}

}  // namespace
