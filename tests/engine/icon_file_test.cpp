// The icon and cursor file reader: bitmaps of every supported depth with their masks, the choice
// among several images, cursor hotspots, and files that are malformed in every field it reads.
#include "engine/IconFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/engine/support/IconFileBuilder.h"

namespace {

using namespace IconFileBuilder;

// Gives one pixel as its four bytes R, G, B, A. The rows must lie top first without padding: in an
// image 2 wide, pixel (1, 1) starts at byte (1 * 2 + 1) * 4 = 12. Nothing checks x and y, so both
// must be inside the image.
std::vector<u8> Rgba(const IconImage& img, u32 x, u32 y) {
  const std::size_t i = (y * img.width + x) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

using Px = std::vector<u8>;

TEST(IconFileTest, Decodes32BitImagesWithTheirOwnAlpha) {
  Bitmap bm;
  // The third pixel has alpha 0 beside pixels with a non-zero alpha. It must keep both that 0 and
  // its blue, so the alpha is not made up pixel by pixel.
  bm.pixels = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF102030};  // BGRA little-endian: A R G B
  std::string error;
  IconImage img;
  ASSERT_TRUE(DecodeIconFile(File(1, {{Encode(bm)}}), IconPick::Largest, img, error)) << error;
  EXPECT_EQ(img.width, 2u);
  EXPECT_EQ(img.height, 2u);
  EXPECT_EQ(Rgba(img, 0, 0), (Px{0xFF, 0, 0, 0x80}));  // top-left, though stored last
  EXPECT_EQ(Rgba(img, 1, 0), (Px{0, 0xFF, 0, 0xFF}));
  EXPECT_EQ(Rgba(img, 0, 1), (Px{0, 0, 0xFF, 0}));
  EXPECT_EQ(Rgba(img, 1, 1), (Px{0x10, 0x20, 0x30, 0xFF}));
}

TEST(IconFileTest, ThirtyTwoBitImagesWithoutAlphaUseTheMask) {
  Bitmap bm;
  // White with a zero alpha in every pixel. Taken literally the image would be invisible, so the
  // reader falls back to the mask: a set mask bit gives alpha 0, a clear one 255.
  bm.pixels = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
  bm.mask = {true, false, false, true};
  std::string error;
  IconImage img;
  ASSERT_TRUE(DecodeIconFile(File(1, {{Encode(bm)}}), IconPick::Largest, img, error)) << error;
  EXPECT_EQ(Rgba(img, 0, 0)[3], 0);
  EXPECT_EQ(Rgba(img, 1, 0)[3], 255);
  EXPECT_EQ(Rgba(img, 1, 1)[3], 0);
}

TEST(IconFileTest, DecodesTrueColourAndPalettedImagesWithTheirMasks) {
  struct Case {
    u32 bpp;
    std::vector<u32> palette;
    std::vector<u32> pixels;
  };
  // The same four colours at each depth, so one set of expectations serves all three. Values read
  // 0xRRGGBB: 0x0000FF must come out as the bytes 0, 0, 0xFF.
  const Case cases[] = {
      {24, {}, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000}},
      {8, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000}, {0, 1, 2, 3}},
      {4, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    Bitmap bm;
    bm.bpp = c.bpp;
    bm.palette = c.palette;
    bm.pixels = c.pixels;
    bm.mask = {false, false, false, true};
    std::string error;
    IconImage img;
    ASSERT_TRUE(DecodeIconFile(File(1, {{Encode(bm)}}), IconPick::Largest, img, error)) << c.bpp << ": " << error;
    EXPECT_EQ(Rgba(img, 0, 0), (Px{0, 0, 0xFF, 255})) << c.bpp;
    EXPECT_EQ(Rgba(img, 1, 0), (Px{0, 0xFF, 0, 255})) << c.bpp;
    EXPECT_EQ(Rgba(img, 0, 1), (Px{0xFF, 0, 0, 255})) << c.bpp;
    // Only the alpha of the masked pixel is checked; its colour is left open.
    EXPECT_EQ(Rgba(img, 1, 1)[3], 0) << c.bpp;
  }
}

TEST(IconFileTest, OneBitImagesAndPaletteIndicesBeyondThePalette) {
  Bitmap bm;
  bm.width = 9;  // a row of 9 bits spans two bytes
  bm.height = 1;
  bm.bpp = 1;
  bm.palette = {0x000000};  // index 1 has no entry: black
  bm.pixels = {0, 1, 0, 1, 0, 1, 0, 1, 1};
  std::string error;
  IconImage img;
  ASSERT_TRUE(DecodeIconFile(File(1, {{Encode(bm)}}), IconPick::Largest, img, error)) << error;
  EXPECT_EQ(img.width, 9u);
  // Index 0 finds black in the palette and index 1 falls back to it, so all nine pixels agree.
  // Pixel 8 is the one read from the second byte of the row.
  for (u32 x = 0; x < 9; ++x) EXPECT_EQ(Rgba(img, x, 0), (Px{0, 0, 0, 255})) << x;
}

TEST(IconFileTest, PicksTheLargestIconAndTheCursorNearest32) {
  Bitmap translucent = Square(32, 32);
  // Alpha 0x80 marks this image. The 24-bit one of the same size stores no alpha, so finding 0x80
  // later proves which of the two was chosen.
  translucent.pixels.assign(32 * 32, 0x80000000u);
  // The deeper 32 x 32 image comes after the shallower one, so taking the first match of the right
  // size would fail the test.
  const std::vector<u8> file =
      File(1, {{Encode(Square(16, 32))}, {Encode(Square(48, 24))}, {Encode(Square(32, 24))}, {Encode(translucent)}});
  std::string error;
  IconImage img;
  // Size counts before depth here: the 48-pixel image wins with 24 bits although 32-bit ones are
  // present.
  ASSERT_TRUE(DecodeIconFile(file, IconPick::Largest, img, error)) << error;
  EXPECT_EQ(img.width, 48u);
  // The same img is passed again, so the second decode has to replace the 48-pixel result
  // completely.
  ASSERT_TRUE(DecodeIconFile(file, IconPick::NearestTo32, img, error)) << error;
  EXPECT_EQ(img.width, 32u);
  EXPECT_EQ(Rgba(img, 0, 0)[3], 0x80);  // the 32-bit one of the two 32 x 32 images
}

TEST(IconFileTest, CursorHotspotsAreReadAndKeptInsideTheImage) {
  std::string error;
  IconImage img;
  ASSERT_TRUE(DecodeIconFile(File(2, {{Encode(Square(32, 32)), 5, 7}}), IconPick::NearestTo32, img, error)) << error;
  EXPECT_EQ(img.hotspotX, 5u);
  EXPECT_EQ(img.hotspotY, 7u);
  // Both coordinates lie outside a 32 x 32 image and are brought back to its last pixel, 31,
  // rather than making the file fail.
  ASSERT_TRUE(DecodeIconFile(File(2, {{Encode(Square(32, 32)), 40, 900}}), IconPick::NearestTo32, img, error));
  EXPECT_EQ(img.hotspotX, 31u);
  EXPECT_EQ(img.hotspotY, 31u);
}

TEST(IconFileTest, SkipsImagesItCannotDecodeAndKeepsTheOthers) {
  // The eight signature bytes of a PNG and the length of its first chunk: enough to be recognised,
  // with no picture behind them.
  const std::vector<u8> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  std::string error;
  IconImage img;
  ASSERT_TRUE(DecodeIconFile(File(1, {{png}, {Encode(Square(16, 32))}}), IconPick::Largest, img, error)) << error;
  EXPECT_EQ(img.width, 16u);
  // With no other image to fall back on, the same entry makes the whole file fail, and the error
  // has to name the format.
  EXPECT_FALSE(DecodeIconFile(File(1, {{png}}), IconPick::Largest, img, error));
  EXPECT_NE(error.find("PNG"), std::string::npos);
}

// Every field the reader trusts, broken in turn: each file is refused with a reason.
TEST(IconFileTest, RefusesMalformedFiles) {
  const std::vector<u8> good = File(1, {{Encode(Square(4, 32))}});
  // Copies the good file and overwrites `bytes` bytes at `at` with the low bytes of `value`,
  // lowest first: with(4, 500, 2) writes 0xF4, 0x01. The file never grows, so the field must lie
  // inside it.
  auto with = [&](std::size_t at, u32 value, int bytes) {
    std::vector<u8> f = good;
    for (int i = 0; i < bytes; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<u8>(value >> (8 * i));
    return f;
  };
  // The image follows the 6-byte file header and a single 16-byte entry, so it starts at byte 22.
  // This holds only while `good` has one image.
  const std::size_t image = 6 + 16;
  struct Case {
    const char* what;
    std::vector<u8> file;
  };
  // Offsets 0, 2 and 4 are the file header's reserved, type and count fields; 6 + 8 and 6 + 12 are
  // the entry's length and offset; those from `image` on lie in the bitmap header. Its height
  // counts colour and mask rows together, 8 for this 4-pixel image, which is why an odd height is
  // refused. In the last row 60 bytes less a 40-byte header leave 20 for 64 bytes of pixels.
  const Case cases[] = {
      {"empty", {}},
      {"short header", {0, 0, 1}},
      {"reserved field", with(0, 1, 2)},
      {"type 3", with(2, 3, 2)},
      {"no images", with(4, 0, 2)},
      {"more entries than the file holds", with(4, 500, 2)},
      {"image past the end", with(6 + 12, 0xFFFFFF00u, 4)},
      {"image length past the end", with(6 + 8, 0x7FFFFFFFu, 4)},
      {"header size too small", with(image, 12, 4)},
      {"header size past the image", with(image, 100000, 4)},
      {"width 0", with(image + 4, 0, 4)},
      {"width 257", with(image + 4, 257, 4)},
      {"negative height", with(image + 8, 0xFFFFFFF8u, 4)},
      {"odd height", with(image + 8, 7, 4)},
      {"height 1000", with(image + 8, 1000, 4)},
      {"compressed", with(image + 16, 1, 4)},
      {"16 bits per pixel", with(image + 14, 16, 2)},
      {"file cut short", std::vector<u8>(good.begin(), good.end() - 40)},
      {"image shorter than its pixels", with(6 + 8, 60, 4)},
  };
  for (const Case& c : cases) {
    // A fresh string per case, so a reason left by an earlier file cannot pass for this one's.
    std::string error;
    IconImage img;
    EXPECT_FALSE(DecodeIconFile(c.file, IconPick::Largest, img, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  Bitmap paletted;
  paletted.bpp = 8;
  paletted.pixels = {0, 0, 0, 0};
  // All four pixels use index 0, which exists, so it is the palette's size that gets the file
  // refused.
  paletted.palette.assign(300, 0);  // more colours than 8 bits can index
  std::string error;
  IconImage img;
  EXPECT_FALSE(DecodeIconFile(File(1, {{Encode(paletted)}}), IconPick::Largest, img, error));
}

TEST(IconFileTest, LoadsFromAFileAndReportsAMissingOne) {
  // The process id keeps test runs that go on at the same time from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quor_icon_" + std::to_string(::getpid()) + ".ico");
  const std::vector<u8> bytes = File(1, {{Encode(Square(8, 32))}});
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // loader opens the file. A named stream could still hold the bytes in its buffer.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  std::string error;
  IconImage img;
  // EXPECT rather than ASSERT, so a failed load still reaches the removal below.
  EXPECT_TRUE(LoadIconFile(path.string(), IconPick::Largest, img, error)) << error;
  EXPECT_EQ(img.width, 8u);
  // Cleans up and at the same time sets up the missing-file case.
  std::filesystem::remove(path);
  EXPECT_FALSE(LoadIconFile(path.string(), IconPick::Largest, img, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
