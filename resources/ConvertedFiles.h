// The two converted binary formats, ".tex" and ".model": their versions, limits, and the one
// reader and one writer of each. The converter "Mellifer" (tools/) writes through these writers
// and the Texture and Model resources read through these readers, so both sides share one layout.
//
// Every number is little-endian; there is no padding between fields.
//   .tex    u32 version, i32 width, i32 height, i32 channels, then width * height * channels
//           pixel bytes, one per channel, bottom row first (the order OpenGL uploads).
//   .model  u32 version, u32 mesh count, then per mesh: u32 vertex count, u32 index count,
//           u32 bone count, the 56-byte vertices, the u32 indices, the bones (64-byte name,
//           u32 weight count, {u32 vertex, f32 weight} per weight, 16 f32 offset matrix);
//           then the root node, recursively (64-byte name, 16 f32 transform, u32 child count,
//           the children); 16 bytes of bounding sphere (centre, radius), the maximum corner and
//           the minimum corner (3 f32 each); the global inverse transform (16 f32).
//
// Files are outside input. The readers check every count and size against the bytes that remain
// in the stream before they allocate or read, check every vertex index of a weight and every
// index value against the mesh's vertex count, bound the node tree's depth, and terminate names;
// a file that fails a check is refused as damaged and the output is left untouched.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/Types.h"
#include "resources/ModelData.h"

namespace ConvertedFiles {

// The format version the converter writes.
inline constexpr u32 kWrittenVersion = 11;
// The oldest version the readers accept (newer versions share the layout).
inline constexpr u32 kOldestVersion = 11;
// The warning for a file older than the readers (logged on "CORE").
inline constexpr const char* kOldVersionWarning =
    "Mellifer.exe version different, try rebuild Mellifer.exe in Releasex64";

// Largest width or height of a texture, in pixels.
inline constexpr i32 kMaxTextureSize = 32768;
// Largest number of bytes per pixel of a texture.
inline constexpr i32 kMaxTextureChannels = 4;
// Deepest node tree of a model (the root is depth 1).
inline constexpr u32 kMaxNodeDepth = 1024;

// Sizes of the fixed parts of the file records, in bytes.
inline constexpr u64 kTextureHeaderSize = 16;
inline constexpr u64 kMeshHeaderSize = 12;
inline constexpr u64 kMatrixSize = 64;
inline constexpr u64 kBoneFixedSize = kModelNameSize + 4 + kMatrixSize;  // name, count, offset
inline constexpr u64 kNodeFixedSize = kModelNameSize + kMatrixSize + 4;  // name, transform, count
inline constexpr u64 kBoundsSize = 16 + 12 + 12;

// How a read ended.
enum class ReadStatus {
  Ok,          // the output holds the file's content
  OldVersion,  // the version is below kOldestVersion, or could not be read at all
  Damaged,     // the file is truncated or inconsistent; `problem` says how
};

// Outcome of a reader.
struct ReadResult {
  ReadStatus status = ReadStatus::Damaged;
  u32 version = 0;      // the version read (0 when none could be read)
  std::string problem;  // what is wrong with a damaged file
};

// The content of a ".tex" file.
struct TextureImage {
  i32 width = 0;           // pixels per row
  i32 height = 0;          // rows
  i32 channels = 0;        // bytes per pixel, 1 to 4
  std::vector<u8> pixels;  // width * height * channels bytes
};

// Reads one ".tex" file from the stream's current position; `out` changes only on success.
ReadResult ReadTextureFile(std::istream& in, TextureImage& out);
// Writes `image` as a ".tex" file with the given version; false when the image is not
// consistent (sizes out of range, pixel count not width * height * channels) or the stream fails.
bool WriteTextureFile(std::ostream& out, const TextureImage& image, u32 version = kWrittenVersion);

// Reads one ".model" file from the stream's current position; `out` changes only on success.
ReadResult ReadModelFile(std::istream& in, ModelData& out);
// Writes `model` as a ".model" file with the given version; false when the model cannot be
// read back (a count above 2^32 - 1, a weight or index naming a missing vertex, a node tree
// deeper than kMaxNodeDepth) or the stream fails. Names are cut to 63 bytes and zero-padded.
bool WriteModelFile(std::ostream& out, const ModelData& model, u32 version = kWrittenVersion);

// Logs a refused read of the file at `path`: an old version with kOldVersionWarning on "CORE",
// a damaged file with its problem on "APP". Returns true when the read succeeded.
bool ReportReadResult(const ReadResult& result, const std::string& path);

}  // namespace ConvertedFiles
