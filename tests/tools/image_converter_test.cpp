// Images to textures: rows bottom first, channel counts the renderer can upload, and the
// ".tex" file the converter writes.
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "resources/Texture.h"
#include "tests/tools/support/ToolSamples.h"
#include "tools/Mellifer.h"

namespace fs = std::filesystem;

namespace {

// Each test writes small PNGs into a temporary folder of its own, runs the converter's image
// functions on them and compares the result with bytes worked out by hand. LoadImageFile is
// checked on the decoded image in memory, ConvertImage by loading the written ".tex" through
// Texture. The fixture's folder is the state its methods share: SetUp empties it before the body
// runs, and TearDown deletes it with all that the test wrote.
class ImageConverterTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quor_image_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(ImageConverterTest, RowsComeBottomFirstWithTheirChannels) {
  struct Case {
    int channels;         // in the PNG
    int expected;         // in the texture
    std::vector<u8> top;  // the PNG's top row (one pixel)
    std::vector<u8> bottom;
    std::vector<u8> pixels;  // the texture's bytes
  };
  const std::vector<Case> cases = {
      {1, 1, {10}, {20}, {20, 10}},
      {2, 4, {10, 200}, {20, 100}, {20, 20, 20, 100, 10, 10, 10, 200}},  // grey and alpha widened
      {3, 3, {1, 2, 3}, {4, 5, 6}, {4, 5, 6, 1, 2, 3}},
      {4, 4, {1, 2, 3, 4}, {5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    std::vector<u8> png = c.top;
    png.insert(png.end(), c.bottom.begin(), c.bottom.end());
    // The cases share one file name, so each PNG replaces the one before; image and error are new
    // in each pass and carry nothing over.
    const fs::path source = folder / "image.png";
    ASSERT_TRUE(TestSupport::WritePng(source, 1, 2, c.channels, png));
    ConvertedFiles::TextureImage image;
    std::string error;
    ASSERT_TRUE(Mellifer::LoadImageFile(source, image, error)) << error;
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.channels, c.expected);
    EXPECT_EQ(image.pixels, c.pixels);
  }
}

TEST_F(ImageConverterTest, ConvertedFileLoadsAsTexture) {
  std::vector<u8> pixels;
  // The bytes are 0 to 44, all different, so a misplaced row or channel shows. A row is 5 * 3 = 15
  // bytes, not a multiple of four, so row padding would show too. The last row holds 30 to 44.
  for (u8 i = 0; i < 3 * 5 * 3; ++i) pixels.push_back(i);  // odd width, 3 channels
  ASSERT_TRUE(TestSupport::WritePng(folder / "odd.png", 5, 3, 3, pixels));
  std::string error;
  ASSERT_TRUE(Mellifer::ConvertImage(folder / "odd.png", folder / "odd.tex", error)) << error;
  Texture texture;
  texture.path = (folder / "odd.tex").generic_string();
  ASSERT_TRUE(texture.Load());
  EXPECT_EQ(texture.width, 5);
  EXPECT_EQ(texture.height, 3);
  EXPECT_EQ(texture.channels, 3);
  ASSERT_EQ(texture.pixels.size(), pixels.size());
  // The texture's first row is the image's last.
  EXPECT_EQ(std::vector<u8>(texture.pixels.begin(), texture.pixels.begin() + 15),
            std::vector<u8>(pixels.begin() + 30, pixels.end()));
}

TEST_F(ImageConverterTest, UndecodableImageFailsWithAReason) {
  TestSupport::WritePng(folder / "a.png", 1, 1, 1, {0});
  // Twenty bytes hold the 8-byte signature, the header chunk's length and type (8) and the width
  // (4); the height is already missing.
  fs::resize_file(folder / "a.png", 20);  // a PNG cut inside its header
  ConvertedFiles::TextureImage image;
  std::string error;
  EXPECT_FALSE(Mellifer::LoadImageFile(folder / "a.png", image, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Mellifer::ConvertImage(folder / "a.png", folder / "a.tex", error));
  EXPECT_FALSE(fs::exists(folder / "a.tex"));
}

}  // namespace
