// ICO/CUR directory walk and bitmap decoding; every read is bounds-checked first.
#include "engine/IconFile.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/UserFile.h"

namespace {

// Picks one image out of an icon or cursor file and turns it into top-down RGBA. LoadIconFile
// reads the bytes and passes them to DecodeIconFile, which walks the directory, has DecodeBitmap
// decode each entry and keeps the best candidate by Distance, then by bit depth. An entry that
// cannot be decoded is skipped, and its reason is reported only when no other entry succeeds. The
// caller's image is written only after a success.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr i32 kMaxSide = 256;

u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
u32 ReadU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}
// Copies the bit pattern, so 0xFFFFFFE0 reads as -32 and the range checks on width and height can
// refuse negative values.
i32 ReadI32(const u8* p) {
  const u32 v = ReadU32(p);
  i32 s = 0;
  std::memcpy(&s, &v, sizeof(s));
  return s;
}

bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

// Decodes the bitmap image of `size` bytes at `data` (an info header, a palette, the colour rows
// and the AND mask rows, both bottom-up and padded to 4 bytes).
bool DecodeBitmap(const u8* data, std::size_t size, IconImage& out, u32& bitsPerPixel, std::string& error) {
  // Must precede the reads below, which reach up to byte 35 of the header.
  if (size < kInfoHeaderSize) return Fail(error, "image header is truncated");
  const u32 headerSize = ReadU32(data);
  const i32 width = ReadI32(data + 4);
  const i32 doubledHeight = ReadI32(data + 8);
  const u16 bpp = ReadU16(data + 14);
  const u32 compression = ReadU32(data + 16);
  const u32 colorsUsed = ReadU32(data + 32);
  if (headerSize < kInfoHeaderSize || headerSize > size) return Fail(error, "image header size is wrong");
  if (width < 1 || width > kMaxSide) return Fail(error, "image width is out of range");
  // The stored height counts the colour rows and the mask rows together: a 32 x 32 image stores
  // 64. An odd value cannot be halved.
  if (doubledHeight < 2 || doubledHeight > 2 * kMaxSide || doubledHeight % 2 != 0) {
    return Fail(error, "image height is out of range");
  }
  if (compression != 0) return Fail(error, "compressed bitmaps are not supported");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    return Fail(error, "unsupported bits per pixel");
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(doubledHeight / 2);
  std::size_t paletteCount = 0;
  if (bpp <= 8) {
    const std::size_t most = std::size_t{1} << bpp;
    // Zero means a full palette, e.g. 16 entries at 4 bits per pixel.
    paletteCount = colorsUsed == 0 ? most : colorsUsed;
    if (paletteCount > most) return Fail(error, "palette is too large");
  }
  // Rounds a row up to whole 32-bit words: 17 pixels at 4 bits are 68 bits, so 12 bytes; the mask
  // row of the same width takes 4.
  const std::size_t xorStride = (w * bpp + 31) / 32 * 4;
  const std::size_t andStride = (w + 31) / 32 * 4;
  const std::size_t paletteAt = headerSize;
  const std::size_t xorAt = paletteAt + paletteCount * 4;
  const std::size_t andAt = xorAt + xorStride * h;
  if (andAt > size) return Fail(error, "image data is truncated");
  // Only a 32-bit image may lack the mask, since it can carry transparency in its own alpha.
  const bool hasMask = andAt + andStride * h <= size;
  if (!hasMask && bpp != 32) return Fail(error, "image mask is truncated");

  out.width = static_cast<u32>(w);
  out.height = static_cast<u32>(h);
  out.rgba.assign(w * h * 4, 0);
  bool anyAlpha = false;
  for (std::size_t row = 0; row < h; ++row) {
    const u8* src = data + xorAt + (h - 1 - row) * xorStride;  // rows are stored bottom-up
    u8* dst = out.rgba.data() + row * w * 4;
    for (std::size_t x = 0; x < w; ++x) {
      u8 r = 0, g = 0, b = 0, a = 255;
      if (bpp == 32) {
        b = src[x * 4], g = src[x * 4 + 1], r = src[x * 4 + 2], a = src[x * 4 + 3];
        // Remembers whether the alpha channel is used at all; if it is zero throughout, it is
        // ignored further down.
        anyAlpha = anyAlpha || a != 0;
      } else if (bpp == 24) {
        b = src[x * 3], g = src[x * 3 + 1], r = src[x * 3 + 2];
      } else {
        const std::size_t bit = x * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 gives bit 8 and shift 4,
        // the high half of byte 1; x = 3 gives shift 0, the low half.
        const u32 index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past a shortened palette leaves the pixel black instead of reading colour rows
        // as palette entries.
        if (index < paletteCount) {
          const u8* entry = data + paletteAt + index * 4;
          b = entry[0], g = entry[1], r = entry[2];
        }
      }
      dst[x * 4] = r, dst[x * 4 + 1] = g, dst[x * 4 + 2] = b, dst[x * 4 + 3] = a;
    }
  }
  // The AND mask makes pixels transparent, unless a 32-bit image carries its own alpha.
  if (hasMask && !(bpp == 32 && anyAlpha)) {
    for (std::size_t row = 0; row < h; ++row) {
      const u8* mask = data + andAt + (h - 1 - row) * andStride;
      u8* dst = out.rgba.data() + row * w * 4;
      for (std::size_t x = 0; x < w; ++x) {
        const bool transparent = ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
        dst[x * 4 + 3] = transparent ? 0 : 255;
      }
    }
  } else if (!hasMask && !anyAlpha) {
    // With no mask and an all-zero alpha the image would be invisible, so it is made opaque.
    for (std::size_t i = 0; i < w * h; ++i) out.rgba[i * 4 + 3] = 255;
  }
  bitsPerPixel = bpp;
  return true;
}

// How far an image is from what `pick` wants; smaller is better.
long Distance(IconPick pick, const IconImage& image) {
  // Signed values are needed: 16 - 32 would wrap around in u32.
  const long w = static_cast<long>(image.width);
  const long h = static_cast<long>(image.height);
  // The area is negated so that smaller still wins: 48 x 48 gives -2304 and beats 32 x 32 at
  // -1024.
  if (pick == IconPick::Largest) return -(w * h);
  return std::labs(w - 32) + std::labs(h - 32);
}

}  // namespace

bool DecodeIconFile(const std::vector<u8>& bytes, IconPick pick, IconImage& out, std::string& error) {
  const u8* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size < kDirectorySize) return Fail(error, "not an icon or cursor file (too short)");
  const u16 reserved = ReadU16(data);
  const u16 type = ReadU16(data + 2);
  const u16 count = ReadU16(data + 4);
  if (reserved != 0 || (type != 1 && type != 2)) return Fail(error, "not an icon or cursor file");
  if (count == 0) return Fail(error, "the file holds no image");
  if (kDirectorySize + std::size_t{count} * kEntrySize > size) return Fail(error, "image directory is truncated");

  bool found = false;
  IconImage best;
  u32 bestBits = 0;
  std::string lastError = "the file holds no image that can be decoded";
  for (u16 i = 0; i < count; ++i) {
    const u8* entry = data + kDirectorySize + std::size_t{i} * kEntrySize;
    const u32 hotspotX = ReadU16(entry + 4);  // cursor files keep the hotspot where icons keep
    const u32 hotspotY = ReadU16(entry + 6);  // planes and bits per pixel
    // 64-bit, so that the sum of two 32-bit values below cannot wrap and pass the bounds check.
    const u64 length = ReadU32(entry + 8);
    const u64 offset = ReadU32(entry + 12);
    // The minimum of 8 bytes covers the signature comparison that follows.
    if (offset + length > size || length < 8) {
      lastError = "an image lies outside the file";
      continue;
    }
    const u8* image = data + offset;
    static const u8 kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(image, kPng, sizeof(kPng)) == 0) {
      lastError = "PNG-compressed images are not supported";
      continue;
    }
    IconImage decoded;
    u32 bits = 0;
    std::string why;
    if (!DecodeBitmap(image, static_cast<std::size_t>(length), decoded, bits, why)) {
      lastError = why;
      continue;
    }
    if (type == 2) {
      // Clamps to the last column: 40 in a 32-pixel image becomes 31. The width is at least 1
      // here, so the subtraction cannot wrap.
      decoded.hotspotX = hotspotX < decoded.width ? hotspotX : decoded.width - 1;
      decoded.hotspotY = hotspotY < decoded.height ? hotspotY : decoded.height - 1;
    }
    // The first decoded image is taken without a comparison, as `best` is still empty. On a full
    // tie the earlier entry stays.
    const bool better = !found || Distance(pick, decoded) < Distance(pick, best) ||
                        (Distance(pick, decoded) == Distance(pick, best) && bits > bestBits);
    if (better) {
      best = std::move(decoded);
      bestBits = bits;
      found = true;
    }
  }
  if (!found) return Fail(error, lastError.c_str());
  out = std::move(best);
  return true;
}

bool LoadIconFile(const std::string& path, IconPick pick, IconImage& out, std::string& error) {
  // The file kind follows from the pick, not from the path's extension.
  const Core::FileKind& kind = pick == IconPick::NearestTo32 ? Core::FileKinds::Cursor : Core::FileKinds::Icon;
  bool decoded = false;
  const Core::UserFileRead file = Core::ReadUserFile(path, kind, [&](std::istream& in, u64 size) {
    std::vector<u8> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // After a short read only the bytes received remain, so the decoder's checks work against the
    // real length.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    decoded = DecodeIconFile(bytes, pick, out, error);
    return decoded;
  });
  if (file.status == Core::FileReadStatus::Missing) return Fail(error, "the file does not exist");
  if (file.status == Core::FileReadStatus::Refused) return Fail(error, "the file cannot be read");
  return decoded;
}
