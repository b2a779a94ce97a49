#pragma once

#include <cstdint>
#include <vector>

namespace render {

// The interleaved layout of one vertex: attributes in bit order of the mask.
struct VertexFormat {
  struct Element {
    int32_t attribute;  // VertexAttribute code
    int32_t size;
    int32_t offset;
  };
  static constexpr int kAttributeCount = 4;

  int32_t stride = 0;
  uint32_t mask = 0;
  std::vector<Element> elements;
  const Element* byAttribute[kAttributeCount] = {};
};

}  // namespace render
