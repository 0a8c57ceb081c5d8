// Builds icon and cursor files in memory for the tests: bitmap images of any supported depth,
// with or without their AND mask, in a directory of type 1 (icon) or 2 (cursor).
#pragma once
#include <string>
#include <vector>

#include "core/Types.h"

namespace IconFileBuilder {

// One bitmap image: `pixels` are BGRA words (or palette indices for depths up to 8), top row
// first; `mask` marks transparent pixels (empty: none).
struct Bitmap {
  u32 width = 2;
  u32 height = 2;
  u32 bpp = 32;
  std::vector<u32> palette;  // BGRX entries for depths up to 8
  std::vector<u32> pixels;   // width * height, top row first
  std::vector<bool> mask;    // width * height, true = transparent
  bool withMask = true;      // write the AND mask
};

// One directory entry: the encoded image and, for cursors, the hotspot.
struct Entry {
  std::vector<u8> image;
  u16 hotspotX = 0;
  u16 hotspotY = 0;
};

// The bitmap as stored in a file: info header, palette, rows bottom-up, mask.
std::vector<u8> Encode(const Bitmap& bitmap);
// A whole file of `type` (1 icon, 2 cursor) holding `entries` in order.
std::vector<u8> File(u16 type, const std::vector<Entry>& entries);
// A side x side bitmap of one colour (opaque black for 32 bits, palette index 0 otherwise).
Bitmap Square(u32 side, u32 bpp);
// Writes `bytes` to `path`; false when it cannot be written.
bool WriteFile(const std::string& path, const std::vector<u8>& bytes);

}  // namespace IconFileBuilder
