#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/ImageFile.h"

using namespace document;

namespace {

std::vector<uint8_t> ReadFixture(const char* name) {
  std::ifstream in(std::filesystem::path(IMAGE_FIXTURES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A progressive JPEG may repeat scans without end, each a pass over the
// whole image; the decoder stops at 500 instead of taking minutes.
TEST(ImageFile, AJpegOfMoreThan500ScansIsRefused) {
  const std::vector<uint8_t> bytes = ReadFixture("many-scans.jpg");
  ASSERT_FALSE(bytes.empty());
  DecodedImage image;
  std::string reason;
  EXPECT_FALSE(DecodeImageFile(bytes.data(), bytes.size(), kImageNaturalFormat, 4096, &image, &reason));
  EXPECT_EQ(reason, "it holds more than 500 scans");
}

}  // namespace
