// The three converted binary formats, ".tex", ".model" and ".modelanim": their versions, limits,
// and the one reader and one writer of each. The converter "Mellifer" (tools/) writes through
// these writers and the Texture, Model and Animation resources read through these readers, so
// both sides share one layout.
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
//   .modelanim  u32 version (exactly 11), 64-byte clip name, f64 duration (ticks), f64 ticks per
//           second, u32 channel count N, then N channels: 64-byte node name, u32 position,
//           rotation and scale key counts P, R, S, then P position keys {f64 time, 3 f32, 4 zero
//           bytes}, R rotation keys {f64 time, f32 w, x, y, z}, S scale keys {f64 time, 3 f32,
//           4 zero bytes}. Names are zero-terminated within their field.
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
#include "resources/ClipData.h"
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

// The one version of ".modelanim" files; the clip reader refuses every other, silently.
inline constexpr u32 kAnimationVersion = 11;
// Sizes of the fixed parts of a clip file, in bytes.
inline constexpr u64 kAnimationHeaderSize = 4 + kModelNameSize + 8 + 8 + 4;  // 88
inline constexpr u64 kChannelFixedSize = kModelNameSize + 3 * 4;             // 76
inline constexpr u64 kKeySize = 24;                                          // any key record

// How a read ended.
enum class ReadStatus {
  Ok,            // the output holds the file's content
  OldVersion,    // the version is below kOldestVersion, or could not be read at all
  OtherVersion,  // a clip file of a version other than kAnimationVersion (or none): no message
  Damaged,       // the file is truncated or inconsistent; `problem` says how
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

// Reads one ".modelanim" file from the stream's current position; `out` changes only on success.
// Refused as damaged besides a short file or a count larger than the bytes left: a name without
// its zero byte, a duration that is not a positive finite number, a rate that is negative or not
// finite, a channel without a key of one kind, a key time that is not finite or comes before the
// time of the key ahead of it, a key value that is not finite. The first channel of a name wins;
// a later one of that name is read and dropped.
ReadResult ReadAnimationFile(std::istream& in, AnimationClip& out);
// Writes `clip` as a ".modelanim" file, channels in ascending name order, names cut to 63 bytes
// and zero-padded, padding bytes zero; false when the reader would refuse the result (see
// ReadAnimationFile, two channel names equal once cut, a count above 2^32 - 1) or the stream
// fails.
bool WriteAnimationFile(std::ostream& out, const AnimationClip& clip,
                        u32 version = kAnimationVersion);

// Logs a refused read of the file at `path`: an old version with kOldVersionWarning on "CORE",
// a damaged file with its problem on "APP", a clip file of another version with nothing.
// Returns true when the read succeeded.
bool ReportReadResult(const ReadResult& result, const std::string& path);

}  // namespace ConvertedFiles
