// A reader for Windows icon (.ico) and cursor (.cur) files, which SDL cannot load: one image of
// the file decoded to RGBA, for the window icon (SDL_SetWindowIcon) and the mouse cursor
// (SDL_CreateColorCursor).
//
// Images stored as device-independent bitmaps (1, 4, 8, 24 and 32 bits per pixel, uncompressed,
// with their AND transparency mask) are decoded; PNG-compressed images are skipped. Every count,
// size and offset is checked against the file: a bad file is refused, never read past its end.
#pragma once
#include <string>
#include <vector>

#include "core/Types.h"

// One decoded image.
struct IconImage {
  u32 width = 0;          // pixels, 1 .. 256
  u32 height = 0;         // pixels, 1 .. 256
  u32 hotspotX = 0;       // cursor files: the click point, inside the image; 0 for icons
  u32 hotspotY = 0;
  std::vector<u8> rgba;   // width * height pixels, rows top to bottom, bytes R, G, B, A
};

// Which image of a file with several to take.
enum class IconPick : u8 {
  Largest,       // the largest (a window icon: SDL scales it down)
  NearestTo32,   // the one closest to 32 x 32 (a cursor)
};

// Decodes one image of the icon or cursor file held in `bytes`; false (and `error` set) when the
// file is malformed or holds no image this reader can decode. Among equal sizes the image with
// more bits per pixel wins.
bool DecodeIconFile(const std::vector<u8>& bytes, IconPick pick, IconImage& out, std::string& error);

// Reads the file at `path` and decodes it; false (and `error` set) when it cannot be read or decoded.
bool LoadIconFile(const std::string& path, IconPick pick, IconImage& out, std::string& error);
