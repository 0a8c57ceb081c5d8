// In-memory icon and cursor files for the tests.
#include "tests/engine/support/IconFileBuilder.h"

#include <fstream>

namespace IconFileBuilder {
namespace {

// Low byte first; bits above the sixteenth are dropped, so 0x12345 is stored as 45 23.
void Put16(std::vector<u8>& b, u32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}
void Put32(std::vector<u8>& b, u32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

std::vector<u8> Encode(const Bitmap& bm) {
  std::vector<u8> b;
  Put32(b, 40);
  Put32(b, bm.width);
  // The header of an icon image counts colour rows and mask rows together, hence twice the height.
  // It is doubled without a mask too.
  Put32(b, bm.height * 2);
  Put16(b, 1);
  Put16(b, bm.bpp);
  Put32(b, 0);  // uncompressed
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, static_cast<u32>(bm.palette.size()));
  Put32(b, 0);
  for (u32 c : bm.palette) Put32(b, c);
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
  // = 12 bytes.
  const u32 stride = (bm.width * bm.bpp + 31) / 32 * 4;
  for (u32 r = 0; r < bm.height; ++r) {
    const u32 y = bm.height - 1 - r;
    std::vector<u8> row(stride, 0);
    for (u32 x = 0; x < bm.width; ++x) {
      const u32 p = bm.pixels[y * bm.width + x];
      if (bm.bpp == 32) {
        for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<u8>(p >> (8 * i));
      } else if (bm.bpp == 24) {
        for (int i = 0; i < 3; ++i) row[x * 3 + i] = static_cast<u8>(p >> (8 * i));
      } else {
        const u32 bit = x * bm.bpp;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        // An index too large for its depth can spill into the neighbouring pixel.
        row[bit / 8] = static_cast<u8>(row[bit / 8] | (p << (8 - bm.bpp - bit % 8)));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  if (bm.withMask) {
    const u32 maskStride = (bm.width + 31) / 32 * 4;
    for (u32 r = 0; r < bm.height; ++r) {
      const u32 y = bm.height - 1 - r;
      std::vector<u8> row(maskStride, 0);
      for (u32 x = 0; x < bm.width; ++x) {
        // For x = 10 this sets 0x20 in byte 1. An empty mask leaves the rows zero, which means
        // opaque.
        if (!bm.mask.empty() && bm.mask[y * bm.width + x]) row[x / 8] = static_cast<u8>(row[x / 8] | (0x80 >> (x % 8)));
      }
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  return b;
}

std::vector<u8> File(u16 type, const std::vector<Entry>& entries) {
  std::vector<u8> b;
  Put16(b, 0);
  Put16(b, type);
  Put16(b, static_cast<u32>(entries.size()));
  // The first image follows the 6-byte header and 16 bytes per entry, so it starts at 38 with two
  // entries.
  u32 offset = 6 + 16 * static_cast<u32>(entries.size());
  for (const Entry& e : entries) {
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    // A cursor keeps its hotspot where an icon has its planes and bit depth; an icon's entry says
    // 32 whatever the image's own depth.
    Put16(b, type == 2 ? e.hotspotX : 1);
    Put16(b, type == 2 ? e.hotspotY : 32);
    Put32(b, static_cast<u32>(e.image.size()));
    Put32(b, offset);
    offset += static_cast<u32>(e.image.size());
  }
  // The images must follow in directory order, or the offsets above would point at the wrong ones.
  for (const Entry& e : entries) b.insert(b.end(), e.image.begin(), e.image.end());
  return b;
}

Bitmap Square(u32 side, u32 bpp) {
  Bitmap bm;
  bm.width = side;
  bm.height = side;
  bm.bpp = bpp;
  bm.pixels.assign(side * side, bpp == 32 ? 0xFF000000u : 0u);
  return bm;
}

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace IconFileBuilder
