// Readers and writers of the ".tex", ".model" and ".modelanim" formats. The readers know how many bytes remain
// in the stream and check every count against them before sizing a list, so a damaged file can
// neither be read past its end nor make them allocate more than the file could hold.
#include "resources/ConvertedFiles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <sstream>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/Log.h"

namespace ConvertedFiles {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the converted files are little-endian and are read and written as they are");
static_assert(sizeof(f32) == 4, "the files hold 32-bit floats");

// Reads from a stream whose remaining length is known, never past it. Small reads (names,
// counts, a clip's key lists) are served from a read-ahead block, so a file of many small
// records costs a few large stream reads instead of one per record; a read larger than the
// block goes straight into its destination. The stream is read ahead by at most one block,
// never past the length it was given.
class BoundedReader {
public:
  BoundedReader(std::istream& in, u64 remaining) : m_In(in), m_Remaining(remaining), m_StreamLeft(remaining) {}

  // Bytes left to read.
  u64 Remaining() const { return m_Remaining; }

  // Reads `size` bytes into `out`; false (and nothing more to read) when fewer remain.
  bool Bytes(void* out, u64 size) {
    if (size > m_Remaining) return false;
    if (size == 0) return true;
    char* to = static_cast<char*>(out);
    const u64 buffered = m_BlockEnd - m_BlockPos;
    const u64 fromBlock = std::min<u64>(buffered, size);
    if (fromBlock > 0) std::memcpy(to, m_Block.data() + m_BlockPos, fromBlock);
    m_BlockPos += fromBlock;
    u64 left = size - fromBlock;
    to += fromBlock;
    if (left >= kBlockSize) {
      if (!StreamRead(to, left)) return Fail();
    } else if (left > 0) {
      if (!Refill(left)) return Fail();
      std::memcpy(to, m_Block.data(), left);
      m_BlockPos = left;
    }
    m_Remaining -= size;
    return true;
  }

  template <typename T>
  bool Value(T& out) {
    return Bytes(&out, sizeof(T));
  }

private:
  static constexpr u64 kBlockSize = 256 * 1024;

  // Reads `size` bytes of the stream into `to`.
  bool StreamRead(char* to, u64 size) {
    m_In.read(to, static_cast<std::streamsize>(size));
    m_StreamLeft -= size;
    return static_cast<u64>(m_In.gcount()) == size;
  }
  // Fills the block with the next bytes of the stream (a block, or what is left of the stream's
  // given length), of which `needed` must arrive.
  bool Refill(u64 needed) {
    const u64 want = std::min<u64>(kBlockSize, m_StreamLeft);
    if (m_Block.size() < want) m_Block.resize(static_cast<std::size_t>(want));
    m_In.read(m_Block.data(), static_cast<std::streamsize>(want));
    m_BlockPos = 0;
    m_BlockEnd = static_cast<u64>(m_In.gcount());
    m_StreamLeft -= want;
    return m_BlockEnd >= needed;
  }
  // The stream ended sooner than it said: nothing more is read.
  bool Fail() {
    m_Remaining = 0;
    m_BlockPos = m_BlockEnd = 0;
    return false;
  }

  std::istream& m_In;
  u64 m_Remaining = 0;        // bytes the callers may still read
  u64 m_StreamLeft = 0;       // bytes of the given length not yet read from the stream
  std::vector<char> m_Block;  // read-ahead bytes, [m_BlockPos, m_BlockEnd) not yet handed out
  u64 m_BlockPos = 0;
  u64 m_BlockEnd = 0;
};

// The number of bytes from the stream's position to its end; false when it cannot seek.
bool RemainingBytes(std::istream& in, u64& out) {
  const std::istream::pos_type start = in.tellg();
  if (start == std::istream::pos_type(-1)) return false;
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.seekg(start);
  if (end == std::istream::pos_type(-1) || !in || end < start) {
    in.clear();
    in.seekg(start);
    return false;
  }
  out = static_cast<u64>(end - start);
  return true;
}

// Runs `read` with a bounded reader over the rest of `in`. A stream that cannot seek (a pipe)
// is first read whole, so that its length is known.
template <typename ReadFn>
ReadResult WithBoundedReader(std::istream& in, ReadFn&& read) {
  u64 remaining = 0;
  if (RemainingBytes(in, remaining)) {
    BoundedReader reader(in, remaining);
    return read(reader);
  }
  std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::istringstream copy(all);
  BoundedReader reader(copy, all.size());
  return read(reader);
}

ReadResult Damaged(u32 version, std::string problem) {
  ReadResult result;
  result.status = ReadStatus::Damaged;
  result.version = version;
  result.problem = std::move(problem);
  return result;
}

// Reads the version; a stream too short to hold one reads as version 0.
bool ReadVersion(BoundedReader& r, ReadResult& result) {
  u32 version = 0;
  if (!r.Value(version)) version = 0;
  result.version = version;
  if (version < kOldestVersion) {
    result.status = ReadStatus::OldVersion;
    return false;
  }
  return true;
}

// Reads a fixed name field and terminates it, whatever the file held.
bool ReadName(BoundedReader& r, char (&name)[kModelNameSize]) {
  if (!r.Bytes(name, kModelNameSize)) return false;
  name[kModelNameSize - 1] = '\0';
  return true;
}

bool ReadNode(BoundedReader& r, ModelNode& node, u32 depth, std::string& problem) {
  if (depth > kMaxNodeDepth) {
    problem = fmt::format("the node tree is deeper than {0}", kMaxNodeDepth);
    return false;
  }
  u32 childCount = 0;
  if (!ReadName(r, node.name) || !r.Value(node.transform) || !r.Value(childCount)) {
    problem = "a node is cut short";
    return false;
  }
  if (static_cast<u64>(childCount) * kNodeFixedSize > r.Remaining()) {
    problem = fmt::format("node \"{0}\" announces {1} children but {2} bytes remain", node.name,
                          childCount, r.Remaining());
    return false;
  }
  // Children are appended as they are read, so memory grows only with data that is present.
  for (u32 i = 0; i < childCount; ++i) {
    node.children.emplace_back();
    if (!ReadNode(r, node.children.back(), depth + 1, problem)) return false;
  }
  return true;
}

bool ReadBone(BoundedReader& r, u32 vertexCount, BoneData& bone, std::string& problem) {
  u32 weightCount = 0;
  if (!ReadName(r, bone.name) || !r.Value(weightCount)) {
    problem = "a bone is cut short";
    return false;
  }
  const u64 weightBytes = static_cast<u64>(weightCount) * sizeof(VertexWeight);
  if (weightBytes + kMatrixSize > r.Remaining()) {
    problem = fmt::format("bone \"{0}\" announces {1} weights but {2} bytes remain", bone.name,
                          weightCount, r.Remaining());
    return false;
  }
  bone.weights.resize(weightCount);
  if (!r.Bytes(bone.weights.data(), weightBytes) || !r.Value(bone.offset)) {
    problem = "a bone is cut short";
    return false;
  }
  for (const VertexWeight& w : bone.weights) {
    if (w.vertexIndex >= vertexCount) {
      problem = fmt::format("bone \"{0}\" weighs vertex {1} of a mesh of {2} vertices", bone.name,
                            w.vertexIndex, vertexCount);
      return false;
    }
  }
  return true;
}

bool ReadMesh(BoundedReader& r, MeshData& mesh, std::string& problem) {
  u32 vertexCount = 0, indexCount = 0, boneCount = 0;
  if (!r.Value(vertexCount) || !r.Value(indexCount) || !r.Value(boneCount)) {
    problem = "a mesh header is cut short";
    return false;
  }
  const u64 vertexBytes = static_cast<u64>(vertexCount) * sizeof(ModelVertex);
  const u64 indexBytes = static_cast<u64>(indexCount) * sizeof(u32);
  const u64 boneBytes = static_cast<u64>(boneCount) * kBoneFixedSize;
  if (vertexBytes + indexBytes + boneBytes > r.Remaining()) {
    problem =
        fmt::format("a mesh announces {0} vertices, {1} indices and {2} bones but {3} bytes remain",
                    vertexCount, indexCount, boneCount, r.Remaining());
    return false;
  }
  mesh.vertices.resize(vertexCount);
  mesh.indices.resize(indexCount);
  if (!r.Bytes(mesh.vertices.data(), vertexBytes) || !r.Bytes(mesh.indices.data(), indexBytes)) {
    problem = "a mesh is cut short";
    return false;
  }
  for (u32 index : mesh.indices) {
    if (index >= vertexCount) {
      problem = fmt::format("a mesh of {0} vertices uses vertex {1}", vertexCount, index);
      return false;
    }
  }
  for (u32 b = 0; b < boneCount; ++b) {
    mesh.bones.emplace_back();
    if (!ReadBone(r, vertexCount, mesh.bones.back(), problem)) return false;
  }
  return true;
}

// Writes bytes and values to a stream.
class Writer {
public:
  explicit Writer(std::ostream& out) : m_Out(out) {}
  void Bytes(const void* data, u64 size) {
    if (size > 0) m_Out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  template <typename T>
  void Value(const T& value) {
    Bytes(&value, sizeof(T));
  }
  // A fixed name field: at most 63 bytes of `name`, then zeros.
  void Name(const char (&name)[kModelNameSize]) {
    char field[kModelNameSize] = {};
    std::memcpy(field, name, kModelNameSize - 1);
    const std::size_t length = strnlen(field, kModelNameSize - 1);
    std::memset(field + length, 0, kModelNameSize - length);
    Bytes(field, kModelNameSize);
  }
  bool Ok() const { return static_cast<bool>(m_Out); }

private:
  std::ostream& m_Out;
};

constexpr u64 kMaxCount = 0xffffffffull;

bool CanWriteNode(const ModelNode& node, u32 depth) {
  if (depth > kMaxNodeDepth || node.children.size() > kMaxCount) return false;
  for (const ModelNode& child : node.children)
    if (!CanWriteNode(child, depth + 1)) return false;
  return true;
}

bool CanWriteModel(const ModelData& model) {
  if (model.meshes.size() > kMaxCount) return false;
  for (const MeshData& mesh : model.meshes) {
    if (mesh.vertices.size() > kMaxCount || mesh.indices.size() > kMaxCount ||
        mesh.bones.size() > kMaxCount)
      return false;
    for (u32 index : mesh.indices)
      if (index >= mesh.vertices.size()) return false;
    for (const BoneData& bone : mesh.bones) {
      if (bone.weights.size() > kMaxCount) return false;
      for (const VertexWeight& w : bone.weights)
        if (w.vertexIndex >= mesh.vertices.size()) return false;
    }
  }
  return CanWriteNode(model.rootNode, 1);
}

void WriteNode(Writer& w, const ModelNode& node) {
  w.Name(node.name);
  w.Value(node.transform);
  w.Value(static_cast<u32>(node.children.size()));
  for (const ModelNode& child : node.children) WriteNode(w, child);
}

// ---- Clips ----

// The key records of a clip file are the in-memory keys: a double time, then the value (a 3-vector
// and 4 bytes of padding, or a quaternion w, x, y, z), so a key list is read as one block.
static_assert(std::is_trivially_copyable_v<VectorKey> && sizeof(VectorKey) == kKeySize &&
                  offsetof(VectorKey, value) == 8 && sizeof(Core::Math::Vec3) == 12,
              "a position or scale key is the file's 24-byte record");
static_assert(std::is_trivially_copyable_v<QuaternionKey> && sizeof(QuaternionKey) == kKeySize &&
                  offsetof(QuaternionKey, value) == 8 &&
                  offsetof(Core::Math::Quaternion, w) == 0 && offsetof(Core::Math::Quaternion, z) == 12,
              "a rotation key is the file's 24-byte record, w first");

// Reads a fixed name field that must hold its terminating zero.
bool ReadTerminatedName(BoundedReader& r, std::string& name, bool& terminated) {
  char field[kModelNameSize];
  if (!r.Bytes(field, kModelNameSize)) return false;
  const std::size_t length = strnlen(field, kModelNameSize);
  terminated = length < kModelNameSize;
  name.assign(field, terminated ? length : 0);
  return true;
}

bool IsFinite(const Core::Math::Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const Core::Math::Quaternion& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// What is wrong with a key list (empty, a time not finite or descending, a value not finite);
// empty when nothing is.
template <typename Key>
std::string KeyListProblem(const std::vector<Key>& keys, const char* kind) {
  if (keys.empty()) return fmt::format("it has no {0} key", kind);
  f64 previous = -HUGE_VAL;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const f64 time = keys[i].time;
    if (!std::isfinite(time)) return fmt::format("{0} key {1} has a time that is not finite", kind, i);
    if (time < previous)
      return fmt::format("{0} key {1} at {2} ticks comes after one at {3}", kind, i, time, previous);
    if (!IsFinite(keys[i].value)) return fmt::format("{0} key {1} has a value that is not finite", kind, i);
    previous = time;
  }
  return std::string();
}

template <typename Key>
bool ReadKeys(BoundedReader& r, u32 count, std::vector<Key>& keys) {
  keys.resize(count);
  return r.Bytes(keys.data(), static_cast<u64>(count) * kKeySize);
}

// What is wrong with a clip's duration or rate; empty when nothing is.
std::string TimingProblem(f64 duration, f64 ticksPerSecond) {
  if (!(std::isfinite(duration) && duration > 0.0))
    return fmt::format("its duration {0} is not a positive number of ticks", duration);
  if (!(std::isfinite(ticksPerSecond) && ticksPerSecond >= 0.0))
    return fmt::format("its rate {0} ticks per second is negative or not a number", ticksPerSecond);
  return std::string();
}

bool ReadChannel(BoundedReader& r, u32 index, std::string& name, AnimationChannel& channel,
                 std::string& problem) {
  bool terminated = false;
  u32 counts[3] = {};
  if (!ReadTerminatedName(r, name, terminated) || !r.Value(counts)) {
    problem = fmt::format("channel {0} is cut short", index);
    return false;
  }
  if (!terminated) {
    problem = fmt::format("the node name of channel {0} has no terminating zero byte", index);
    return false;
  }
  const u64 keyBytes = (static_cast<u64>(counts[0]) + counts[1] + counts[2]) * kKeySize;
  if (keyBytes > r.Remaining()) {
    problem = fmt::format("channel \"{0}\" announces {1}, {2} and {3} keys but {4} bytes remain", name,
                          counts[0], counts[1], counts[2], r.Remaining());
    return false;
  }
  if (!ReadKeys(r, counts[0], channel.positionKeys) || !ReadKeys(r, counts[1], channel.rotationKeys) ||
      !ReadKeys(r, counts[2], channel.scaleKeys)) {
    problem = fmt::format("channel \"{0}\" is cut short", name);
    return false;
  }
  std::string wrong = KeyListProblem(channel.positionKeys, "position");
  if (wrong.empty()) wrong = KeyListProblem(channel.rotationKeys, "rotation");
  if (wrong.empty()) wrong = KeyListProblem(channel.scaleKeys, "scale");
  if (!wrong.empty()) {
    problem = fmt::format("channel \"{0}\": {1}", name, wrong);
    return false;
  }
  return true;
}

// A vector key record: the time, the value, 4 zero bytes.
void WriteVectorKeys(Writer& w, const std::vector<VectorKey>& keys) {
  const u32 zero = 0;
  for (const VectorKey& key : keys) {
    w.Value(key.time);
    w.Value(key.value.x);
    w.Value(key.value.y);
    w.Value(key.value.z);
    w.Value(zero);
  }
}

void WriteRotationKeys(Writer& w, const std::vector<QuaternionKey>& keys) {
  for (const QuaternionKey& key : keys) {
    w.Value(key.time);
    w.Value(key.value.w);
    w.Value(key.value.x);
    w.Value(key.value.y);
    w.Value(key.value.z);
  }
}

// A name as a fixed field: at most 63 bytes, then zeros.
void CutName(const std::string& name, char (&field)[kModelNameSize]) {
  std::memset(field, 0, kModelNameSize);
  std::memcpy(field, name.data(), std::min<std::size_t>(strnlen(name.c_str(), name.size()), kModelNameSize - 1));
}

}  // namespace

ReadResult ReadTextureFile(std::istream& in, TextureImage& out) {
  return WithBoundedReader(in, [&out](BoundedReader& r) {
    ReadResult result;
    if (!ReadVersion(r, result)) return result;
    i32 width = 0, height = 0, channels = 0;
    if (!r.Value(width) || !r.Value(height) || !r.Value(channels))
      return Damaged(result.version, "the header is cut short");
    if (width < 1 || width > kMaxTextureSize || height < 1 || height > kMaxTextureSize)
      return Damaged(result.version,
                     fmt::format("the size {0} x {1} is out of range", width, height));
    if (channels < 1 || channels > kMaxTextureChannels)
      return Damaged(result.version,
                     fmt::format("the channel count {0} is out of range", channels));
    const u64 size =
        static_cast<u64>(width) * static_cast<u64>(height) * static_cast<u64>(channels);
    if (size > r.Remaining())
      return Damaged(result.version,
                     fmt::format("{0} pixel bytes announced but {1} remain", size, r.Remaining()));
    std::vector<u8> pixels(size);
    if (!r.Bytes(pixels.data(), size)) return Damaged(result.version, "the pixels are cut short");
    out.width = width;
    out.height = height;
    out.channels = channels;
    out.pixels = std::move(pixels);
    result.status = ReadStatus::Ok;
    return result;
  });
}

bool WriteTextureFile(std::ostream& out, const TextureImage& image, u32 version) {
  if (image.width < 1 || image.width > kMaxTextureSize || image.height < 1 ||
      image.height > kMaxTextureSize || image.channels < 1 || image.channels > kMaxTextureChannels)
    return false;
  const u64 size = static_cast<u64>(image.width) * static_cast<u64>(image.height) *
                   static_cast<u64>(image.channels);
  if (image.pixels.size() != size) return false;
  Writer w(out);
  w.Value(version);
  w.Value(image.width);
  w.Value(image.height);
  w.Value(image.channels);
  w.Bytes(image.pixels.data(), size);
  return w.Ok();
}

ReadResult ReadModelFile(std::istream& in, ModelData& out) {
  return WithBoundedReader(in, [&out](BoundedReader& r) {
    ReadResult result;
    if (!ReadVersion(r, result)) return result;
    u32 meshCount = 0;
    if (!r.Value(meshCount)) return Damaged(result.version, "the mesh count is cut short");
    if (static_cast<u64>(meshCount) * kMeshHeaderSize > r.Remaining())
      return Damaged(result.version, fmt::format("{0} meshes announced but {1} bytes remain",
                                                 meshCount, r.Remaining()));
    ModelData model;
    std::string problem;
    for (u32 m = 0; m < meshCount; ++m) {
      model.meshes.emplace_back();
      if (!ReadMesh(r, model.meshes.back(), problem))
        return Damaged(result.version, fmt::format("mesh {0}: {1}", m, problem));
    }
    if (!ReadNode(r, model.rootNode, 1, problem)) return Damaged(result.version, problem);
    if (!r.Value(model.boundsVector) || !r.Value(model.boundsScalar) || !r.Value(model.maxCorner) ||
        !r.Value(model.minCorner) || !r.Value(model.globalInverse))
      return Damaged(result.version, "the bounds or the global inverse transform are cut short");
    out = std::move(model);
    result.status = ReadStatus::Ok;
    return result;
  });
}

bool WriteModelFile(std::ostream& out, const ModelData& model, u32 version) {
  if (!CanWriteModel(model)) return false;
  Writer w(out);
  w.Value(version);
  w.Value(static_cast<u32>(model.meshes.size()));
  for (const MeshData& mesh : model.meshes) {
    w.Value(static_cast<u32>(mesh.vertices.size()));
    w.Value(static_cast<u32>(mesh.indices.size()));
    w.Value(static_cast<u32>(mesh.bones.size()));
    w.Bytes(mesh.vertices.data(), mesh.vertices.size() * sizeof(ModelVertex));
    w.Bytes(mesh.indices.data(), mesh.indices.size() * sizeof(u32));
    for (const BoneData& bone : mesh.bones) {
      w.Name(bone.name);
      w.Value(static_cast<u32>(bone.weights.size()));
      w.Bytes(bone.weights.data(), bone.weights.size() * sizeof(VertexWeight));
      w.Value(bone.offset);
    }
  }
  WriteNode(w, model.rootNode);
  w.Value(model.boundsVector);
  w.Value(model.boundsScalar);
  w.Value(model.maxCorner);
  w.Value(model.minCorner);
  w.Value(model.globalInverse);
  return w.Ok();
}

ReadResult ReadAnimationFile(std::istream& in, AnimationClip& out) {
  return WithBoundedReader(in, [&out](BoundedReader& r) {
    ReadResult result;
    u32 version = 0;
    if (!r.Value(version)) version = 0;
    result.version = version;
    if (version != kAnimationVersion) {
      result.status = ReadStatus::OtherVersion;
      return result;
    }
    AnimationClip clip;
    bool terminated = false;
    u32 channelCount = 0;
    if (!ReadTerminatedName(r, clip.name, terminated) || !r.Value(clip.duration) ||
        !r.Value(clip.ticksPerSecond) || !r.Value(channelCount))
      return Damaged(version, "the header is cut short");
    if (!terminated) return Damaged(version, "the clip name has no terminating zero byte");
    const std::string timing = TimingProblem(clip.duration, clip.ticksPerSecond);
    if (!timing.empty()) return Damaged(version, "the clip " + timing);
    if (static_cast<u64>(channelCount) * kChannelFixedSize > r.Remaining())
      return Damaged(version, fmt::format("{0} channels announced but {1} bytes remain", channelCount,
                                          r.Remaining()));
    clip.channels.reserve(channelCount);
    std::string name;
    std::string problem;
    for (u32 c = 0; c < channelCount; ++c) {
      AnimationChannel channel;
      if (!ReadChannel(r, c, name, channel, problem)) return Damaged(version, problem);
      clip.channels.try_emplace(name, std::move(channel));  // the first channel of a name wins
    }
    out = std::move(clip);
    result.status = ReadStatus::Ok;
    return result;
  });
}

bool WriteAnimationFile(std::ostream& out, const AnimationClip& clip, u32 version) {
  if (!TimingProblem(clip.duration, clip.ticksPerSecond).empty() || clip.channels.size() > kMaxCount)
    return false;
  // Channels by their cut names, in ascending order; two names equal once cut cannot both be read.
  std::vector<std::pair<std::string, const AnimationChannel*>> channels;
  channels.reserve(clip.channels.size());
  for (const auto& [name, channel] : clip.channels) {
    char field[kModelNameSize];
    CutName(name, field);
    if (channel.positionKeys.size() > kMaxCount || channel.rotationKeys.size() > kMaxCount ||
        channel.scaleKeys.size() > kMaxCount || !KeyListProblem(channel.positionKeys, "").empty() ||
        !KeyListProblem(channel.rotationKeys, "").empty() || !KeyListProblem(channel.scaleKeys, "").empty())
      return false;
    channels.emplace_back(std::string(field), &channel);
  }
  std::sort(channels.begin(), channels.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < channels.size(); ++i)
    if (channels[i].first == channels[i - 1].first) return false;

  Writer w(out);
  char field[kModelNameSize];
  w.Value(version);
  CutName(clip.name, field);
  w.Bytes(field, kModelNameSize);
  w.Value(clip.duration);
  w.Value(clip.ticksPerSecond);
  w.Value(static_cast<u32>(channels.size()));
  for (const auto& [name, channel] : channels) {
    CutName(name, field);
    w.Bytes(field, kModelNameSize);
    w.Value(static_cast<u32>(channel->positionKeys.size()));
    w.Value(static_cast<u32>(channel->rotationKeys.size()));
    w.Value(static_cast<u32>(channel->scaleKeys.size()));
    WriteVectorKeys(w, channel->positionKeys);
    WriteRotationKeys(w, channel->rotationKeys);
    WriteVectorKeys(w, channel->scaleKeys);
  }
  return w.Ok();
}

bool ReportReadResult(const ReadResult& result, const std::string& path) {
  switch (result.status) {
    case ReadStatus::Ok:
      return true;
    case ReadStatus::OldVersion:
      Core::Log::Core()->warn(kOldVersionWarning);
      return false;
    case ReadStatus::OtherVersion:
      return false;
    case ReadStatus::Damaged:
      Core::Log::App()->warn("Converted file \"{0}\" is damaged and was not read: {1}", path,
                             result.problem);
      return false;
  }
  return false;
}

}  // namespace ConvertedFiles
