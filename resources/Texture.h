// Texture: the resource of a converted ".tex" file, holding its pixels on the CPU. The renderer
// reads width, height, channels and pixels into its own texture description and uploads them
// (it never reads the file); the pixels are bottom row first, one byte per channel.
#pragma once
#include <istream>
#include <vector>

#include "core/Types.h"
#include "resources/Resource.h"

class Texture : public Resource {
public:
  // Reads the ".tex" file at `path` with Core::ReadUserFile (a regular file of at most
  // Core::FileKinds::Texture's size). False for a file older than the reader (logged on "CORE"
  // with the rebuild-the-converter warning, also when the file is missing), a damaged one, or
  // one that is refused (not a regular file, too large).
  bool Load() override;
  // Frees the pixel bytes; returns true.
  bool Unload() override;
  // Reads one ".tex" file from `in` (as Load does from the file); the texture changes only on
  // success.
  bool ReadTextureFile(std::istream& in);

  i32 width = 0;           // pixels per row
  i32 height = 0;          // rows
  i32 channels = 0;        // bytes per pixel, 1 to 4
  std::vector<u8> pixels;  // width * height * channels bytes; empty when unloaded

  RTTR_ENABLE(Resource)
};
