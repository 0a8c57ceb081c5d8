// The ".tex" and ".model" readers and writers: round trips, and damaged files of every kind
// refused without reading past their end or allocating what the file cannot hold (run under
// AddressSanitizer in CI, which turns any such read or allocation into a failure).
#include "resources/ConvertedFiles.h"

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/support/ModelSamples.h"

using ConvertedFiles::ReadStatus;
using TestSupport::CountingMatrix;
using TestSupport::ModelBytes;
using TestSupport::TextureBytes;

namespace {

// Reads from a fresh string stream, so parsing starts at byte 0. String streams can seek;
// ForwardOnlyBuffer covers the streams that cannot.
ConvertedFiles::ReadResult ReadModel(const std::string& bytes, ModelData& out) {
  std::istringstream in(bytes);
  return ConvertedFiles::ReadModelFile(in, out);
}

ConvertedFiles::ReadResult ReadTexture(const std::string& bytes,
                                       ConvertedFiles::TextureImage& out) {
  std::istringstream in(bytes);
  return ConvertedFiles::ReadTextureFile(in, out);
}

// Appends little-endian fields, so a test can build a file with any value anywhere.
struct Bytes {
  std::string data;
  // Copies the value's bytes as they lie in memory, which is little-endian on a little-endian
  // machine. The appenders return the object itself, so the fields of a record can be chained in
  // file order.
  Bytes& U32(u32 v) { return Raw(&v, 4); }
  Bytes& I32(i32 v) { return Raw(&v, 4); }
  Bytes& Zeros(std::size_t n) {
    data.append(n, '\0');
    return *this;
  }
  // Longer names are cut and shorter ones filled with zeros: "Bone" becomes 4 letters and 60 zero
  // bytes. A name of 64 characters leaves no terminator in the field.
  Bytes& Name(const std::string& name) {  // exactly 64 bytes, not necessarily terminated
    std::string field = name.substr(0, 64);
    field.resize(64, '\0');
    data += field;
    return *this;
  }
  Bytes& Raw(const void* p, std::size_t n) {
    data.append(static_cast<const char*>(p), n);
    return *this;
  }
};

// A one-mesh model file described field by field.
struct RawModel {
  u32 version = 11;
  // The announced counts are separate from what Build writes, so a test can make a file promise
  // more than it holds.
  u32 meshCount = 1;
  u32 vertexCount = 3;
  u32 indexCount = 3;
  std::vector<u32> indices = {0, 1, 2};
  std::string boneName = "Bone";
  u32 weightCount = 1;
  // The last of the three vertices; 3 would be the first index that does not exist.
  u32 weightVertex = 2;
  // Child count of the last node in the chain. That node is the root only while chainDepth is 1.
  u32 rootChildren = 0;
  u32 chainDepth = 1;    // the node tree is a chain this deep (root included)
  bool withTail = true;  // the bounds and global inverse after the tree

  std::string Build() const {
    Bytes b;
    // The final 1 is the mesh's bone count. It is fixed because Build writes exactly one bone.
    b.U32(version).U32(meshCount).U32(vertexCount).U32(indexCount).U32(1);
    // Three vertices are written whatever vertexCount says, and further down one weight whatever
    // weightCount says.
    b.Zeros(3 * sizeof(ModelVertex));
    for (u32 i : indices) b.U32(i);
    b.Name(boneName).U32(weightCount).U32(weightVertex).Zeros(4).Zeros(64);
    // With chainDepth 3, Node1 and Node2 announce one child each and Node3 announces rootChildren.
    // Children follow their parent directly, so a chain is simply its nodes in a row.
    for (u32 d = 1; d <= chainDepth; ++d)
      b.Name("Node" + std::to_string(d)).Zeros(64).U32(d < chainDepth ? 1 : rootChildren);
    if (withTail) b.Zeros(ConvertedFiles::kBoundsSize + 64);
    return b.data;
  }
};

// A texture file described field by field.
std::string RawTexture(u32 version, i32 width, i32 height, i32 channels, std::size_t pixelBytes) {
  // The header is four 4-byte fields, 16 bytes in all. pixelBytes is independent of the
  // dimensions, so the pixel data can be shorter than they demand.
  Bytes b;
  b.U32(version).I32(width).I32(height).I32(channels);
  b.data.append(pixelBytes, '\x7f');
  return b.data;
}

// What every successfully read model must satisfy, however odd its content.
void ExpectConsistent(const ModelData& model) {
  // A failed ASSERT leaves only this helper, not the test that called it, so callers carry on
  // after a failure.
  for (const MeshData& mesh : model.meshes) {
    for (u32 index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
    for (const BoneData& bone : mesh.bones) {
      // strnlen stays within the array and returns kModelNameSize when it finds no zero, so a
      // smaller result proves the name is terminated.
      ASSERT_LT(strnlen(bone.name, kModelNameSize), kModelNameSize);
      for (const VertexWeight& w : bone.weights) ASSERT_LT(w.vertexIndex, mesh.vertices.size());
    }
  }
}

TEST(ConvertedFilesTest, ModelRoundTripKeepsEveryField) {
  const ModelData model = TestSupport::TwoMeshModel();
  const std::string bytes = ModelBytes(model);
  ModelData read;
  const auto result = ReadModel(bytes, read);
  ASSERT_EQ(result.status, ReadStatus::Ok) << result.problem;
  EXPECT_EQ(result.version, 11u);
  // Writing the model again and comparing bytes covers the whole file at once. The single values
  // below are still needed: a reader and writer that swapped the same two fields would pass the
  // byte comparison.
  EXPECT_EQ(ModelBytes(read), bytes);  // nothing lost or changed on the way
  ASSERT_EQ(read.meshes.size(), 2u);
  EXPECT_EQ(read.meshes[1].vertices[3].tangent[0], 630.0f);  // the 24 bytes the engine skips
  EXPECT_STREQ(read.meshes[1].bones[1].name, "Shared");
  EXPECT_EQ(read.meshes[1].bones[1].offset, CountingMatrix(200));
  ASSERT_EQ(read.rootNode.children.size(), 2u);
  EXPECT_STREQ(read.rootNode.children[1].children[0].name, "Hand");
  EXPECT_EQ(read.rootNode.children[1].transform, CountingMatrix(3000));
  EXPECT_EQ(read.boundsScalar, 4.0f);
  EXPECT_EQ(read.minCorner[2], -5.0f);
  EXPECT_EQ(read.globalInverse, CountingMatrix(5000));
}

TEST(ConvertedFilesTest, TextureRoundTripReadsSixteenPixelBytesAfterTheHeader) {
  const std::string bytes = TextureBytes(TestSupport::SmallTexture());
  // A 16-byte header plus 2 * 2 * 4 = 16 bytes of pixels.
  ASSERT_EQ(bytes.size(), 16u + 16u);
  ConvertedFiles::TextureImage read;
  ASSERT_EQ(ReadTexture(bytes, read).status, ReadStatus::Ok);
  EXPECT_EQ(read.width, 2);
  EXPECT_EQ(read.height, 2);
  EXPECT_EQ(read.channels, 4);
  EXPECT_EQ(read.pixels, TestSupport::SmallTexture().pixels);
}

TEST(ConvertedFilesTest, ModelCasesAreAcceptedOrRefusedAsDamaged) {
  struct Case {
    const char* what;
    ReadStatus expected;
    const char* problem;  // part of the reported problem
    std::function<void(RawModel&)> change;
  };
  // Most entries change one field of a valid file. The weight count 0x20000000 times 8 bytes per
  // weight is 2^32, which becomes 0 in 32 bits, so a size check in 32-bit arithmetic would let it
  // pass. With two meshes announced and one present, the second would be read from the node tree's
  // bytes.
  const std::vector<Case> cases = {
      {"plain file", ReadStatus::Ok, "", [](RawModel&) {}},
      {"version 10", ReadStatus::OldVersion, "", [](RawModel& m) { m.version = 10; }},
      {"version 12", ReadStatus::Ok, "", [](RawModel& m) { m.version = 12; }},
      {"huge mesh count", ReadStatus::Damaged, "meshes announced",
       [](RawModel& m) { m.meshCount = 0xffffffffu; }},
      {"two meshes, one present", ReadStatus::Damaged, "", [](RawModel& m) { m.meshCount = 2; }},
      {"huge vertex count", ReadStatus::Damaged, "announces",
       [](RawModel& m) { m.vertexCount = 0xffffffffu; }},
      {"index past the vertices", ReadStatus::Damaged, "uses vertex 3",
       [](RawModel& m) { m.indices.back() = 3; }},
      {"weight on a missing vertex", ReadStatus::Damaged, "weighs vertex 3",
       [](RawModel& m) { m.weightVertex = 3; }},
      {"huge weight count", ReadStatus::Damaged, "weights",
       [](RawModel& m) { m.weightCount = 0x20000000u; }},
      {"huge child count", ReadStatus::Damaged, "children",
       [](RawModel& m) { m.rootChildren = 0xffffffffu; }},
      {"tree as deep as allowed", ReadStatus::Ok, "",
       [](RawModel& m) { m.chainDepth = ConvertedFiles::kMaxNodeDepth; }},
      {"tree one level deeper", ReadStatus::Damaged, "deeper than 1024",
       [](RawModel& m) { m.chainDepth = ConvertedFiles::kMaxNodeDepth + 1; }},
      {"no bounds after the tree", ReadStatus::Damaged, "bounds",
       [](RawModel& m) { m.withTail = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that one case's change cannot leak into the next.
    RawModel raw;
    c.change(raw);
    ModelData read;
    const auto result = ReadModel(raw.Build(), read);
    EXPECT_EQ(result.status, c.expected) << result.problem;
    // An empty expected text is found at position 0 of any string, so those cases leave the
    // message unchecked.
    EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
    if (result.status == ReadStatus::Ok) ExpectConsistent(read);
  }
}

TEST(ConvertedFilesTest, NamesWithoutTerminatorAreCutTo63Bytes) {
  RawModel raw;
  raw.boneName = std::string(64, 'B');  // all 64 bytes used, no zero
  ModelData read;
  ASSERT_EQ(ReadModel(raw.Build(), read).status, ReadStatus::Ok);
  // The 64th byte gives way to the terminator, leaving 63 letters. The reader must still step over
  // all 64 bytes, or the weight count after the name would be read from the wrong place.
  EXPECT_EQ(std::string(read.meshes[0].bones[0].name), std::string(63, 'B'));
}

TEST(ConvertedFilesTest, TextureCasesAreAcceptedOrRefusedAsDamaged) {
  struct Case {
    const char* what;
    std::string bytes;
    ReadStatus expected;
  };
  // Several files carry enough pixel bytes for their header, so only the tested field can cause
  // the refusal: 2 * 2 * 5 = 20 bytes for five channels, 32769 bytes for the width. 32768 * 32768
  // * 4 is 2^32, which would wrap to 0 in 32 bits and make 16 bytes look sufficient. Files under
  // four bytes hold no complete version and count as old, not damaged.
  const std::vector<Case> cases = {
      {"2x2x4", RawTexture(11, 2, 2, 4, 16), ReadStatus::Ok},
      {"version 12", RawTexture(12, 2, 2, 4, 16), ReadStatus::Ok},
      {"version 10", RawTexture(10, 2, 2, 4, 16), ReadStatus::OldVersion},
      {"empty file", "", ReadStatus::OldVersion},
      {"three bytes", std::string("\x0b\x00\x00", 3), ReadStatus::OldVersion},
      {"header cut short", RawTexture(11, 2, 2, 4, 0).substr(0, 10), ReadStatus::Damaged},
      {"one pixel byte missing", RawTexture(11, 2, 2, 4, 15), ReadStatus::Damaged},
      {"negative width", RawTexture(11, -2, 2, 4, 16), ReadStatus::Damaged},
      {"zero height", RawTexture(11, 2, 0, 4, 16), ReadStatus::Damaged},
      {"no channels", RawTexture(11, 2, 2, 0, 16), ReadStatus::Damaged},
      {"five channels", RawTexture(11, 2, 2, 5, 20), ReadStatus::Damaged},
      {"too wide", RawTexture(11, 32769, 1, 1, 32769), ReadStatus::Damaged},
      {"product beyond 32 bits, few bytes", RawTexture(11, 32768, 32768, 4, 16),
       ReadStatus::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertedFiles::TextureImage read;
    EXPECT_EQ(ReadTexture(c.bytes, read).status, c.expected);
  }
}

TEST(ConvertedFilesTest, EveryTruncationIsRefusedAndLeavesTheOutputAlone) {
  const std::string model = ModelBytes(TestSupport::TwoMeshModel());
  const ModelData sentinel = TestSupport::TwoMeshModel();
  const std::string sentinelBytes = ModelBytes(sentinel);
  // The full length is left out, since the uncut file is valid.
  for (std::size_t cut = 0; cut < model.size(); ++cut) {
    ModelData out = sentinel;
    const auto result = ReadModel(model.substr(0, cut), out);
    // The version takes the first four bytes. Shorter files have no version to judge and report
    // OldVersion; from four bytes on the version reads as 11 and the loss counts as damage.
    ASSERT_EQ(result.status, cut < 4 ? ReadStatus::OldVersion : ReadStatus::Damaged)
        << "cut at " << cut;
    // Comparing the written form checks the whole output model, so a refused read may not leave
    // part of its data in it.
    ASSERT_EQ(ModelBytes(out), sentinelBytes) << "cut at " << cut;
  }
  const std::string texture = TextureBytes(TestSupport::SmallTexture());
  for (std::size_t cut = 0; cut < texture.size(); ++cut) {
    ConvertedFiles::TextureImage out;
    // Differs from the file's width of 2. From cut 16 on the header is complete and only pixels
    // are missing, so this shows whether the width is stored before the pixels have been read.
    out.width = 9;
    ASSERT_NE(ReadTexture(texture.substr(0, cut), out).status, ReadStatus::Ok) << "cut at " << cut;
    ASSERT_EQ(out.width, 9);
  }
}

TEST(ConvertedFilesTest, RandomCorruptionNeverReadsOutOfBounds) {
  const std::string model = ModelBytes(TestSupport::TwoMeshModel());
  const std::string texture = TextureBytes(TestSupport::SmallTexture());
  // Extremes of the unsigned and signed ranges, plus a few smaller numbers that are plausible as
  // counts but wrong for the place they land in.
  const u32 bigValues[] = {0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000u, 1000u, 3u, 0u};
  // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(20240611u);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    // Rounds 3, 7, 11 and so on damage the texture, which makes 1000 texture rounds and 3000 model
    // rounds.
    std::string bytes = (round % 4 == 3) ? texture : model;
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % bytes.size();
      // Too close to the end for four bytes, a single byte is changed instead, so the copy below
      // cannot run past the string.
      if (random() % 2 == 0 || at + 4 > bytes.size()) {
        bytes[at] = static_cast<char>(random() & 0xff);
      } else {
        const u32 v = bigValues[random() % (sizeof(bigValues) / sizeof(bigValues[0]))];
        // Rounding down never moves the copy beyond at + 4, which was checked above: at 13 it
        // writes bytes 12 to 15.
        std::memcpy(&bytes[at & ~std::size_t(3)], &v, 4);  // counts sit on 4-byte boundaries
      }
    }
    if (round % 4 == 3) {
      ConvertedFiles::TextureImage out;
      if (ReadTexture(bytes, out).status == ReadStatus::Ok) {
        ++accepted;
        // The cast on the first factor makes the whole product size_t, so the expected size is not
        // computed in 32-bit int.
        ASSERT_EQ(out.pixels.size(),
                  static_cast<std::size_t>(out.width) * out.height * out.channels);
      }
    } else {
      ModelData out;
      if (ReadModel(bytes, out).status == ReadStatus::Ok) {
        ++accepted;
        // Acceptance is allowed as long as the indices, weights and bone names still hold
        // together. Refusals need no further check.
        ExpectConsistent(out);
      }
    }
  }
  // Without a single accepted file the consistency checks above would never have run.
  EXPECT_GT(accepted, 0);  // changes to plain float data still read
}

// A stream that can only be read forward, like a pipe.
class ForwardOnlyBuffer : public std::streambuf {
public:
  // The whole string becomes the get area, so reading past it meets the base class's end-of-file
  // answer. Seeking is not overridden, and the std::streambuf default reports failure.
  explicit ForwardOnlyBuffer(std::string bytes) : m_Bytes(std::move(bytes)) {
    setg(m_Bytes.data(), m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
  }

private:
  // The get area points into this string, so it must not change or move once the constructor has
  // run.
  std::string m_Bytes;
};

TEST(ConvertedFilesTest, StreamsThatCannotSeekAreReadAndStillBounded) {
  const std::string bytes = ModelBytes(TestSupport::TwoMeshModel());
  ForwardOnlyBuffer whole(bytes);
  std::istream in(&whole);
  ModelData read;
  ASSERT_EQ(ConvertedFiles::ReadModelFile(in, read).status, ReadStatus::Ok);
  EXPECT_EQ(ModelBytes(read), bytes);

  // Only the last byte is missing. The stream cannot be asked for its length, so the reader learns
  // of the loss when the data runs out.
  ForwardOnlyBuffer cut(bytes.substr(0, bytes.size() - 1));
  std::istream cutIn(&cut);
  EXPECT_EQ(ConvertedFiles::ReadModelFile(cutIn, read).status, ReadStatus::Damaged);
}

TEST(ConvertedFilesTest, WriterRefusesModelsTheReaderWouldRefuse) {
  // Each entry breaks one rule of an otherwise valid model: an index past the vertices, a weight
  // on a missing vertex, and a node tree that is too deep.
  const std::vector<std::function<void(ModelData&)>> breaks = {
      [](ModelData& m) { m.meshes[0].indices.push_back(7); },
      [](ModelData& m) {
        m.meshes[1].bones[0].weights.push_back({4, 1.0f});
      },
      [](ModelData& m) {
        ModelNode* node = &m.rootNode;
        // The root is level 1 and the loop adds kMaxNodeDepth levels below it, one more than
        // allowed.
        for (u32 d = 1; d <= ConvertedFiles::kMaxNodeDepth; ++d) {
          node->children.emplace_back();
          // The pointer stays valid because the next pass grows only this new node's own child
          // list, not the list that holds it.
          node = &node->children.back();
        }
      },
  };
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    SCOPED_TRACE(i);
    ModelData model = TestSupport::TwoMeshModel();
    breaks[i](model);
    std::ostringstream out;
    EXPECT_FALSE(ConvertedFiles::WriteModelFile(out, model));
  }
  ConvertedFiles::TextureImage image = TestSupport::SmallTexture();
  // Leaves 15 pixel bytes where the dimensions call for 16.
  image.pixels.pop_back();
  std::ostringstream out;
  EXPECT_FALSE(ConvertedFiles::WriteTextureFile(out, image));
}

}  // namespace

// ---- Clips ----

namespace {

ConvertedFiles::ReadResult ReadClip(const std::string& bytes, AnimationClip& out) {
  std::istringstream in(bytes);
  return ConvertedFiles::ReadAnimationFile(in, out);
}

// One key record as the file holds it: the time and up to four floats (a vector key's fourth
// slot is its padding, written as 0xAA bytes so that a reader off by four bytes shows).
struct RawKey {
  // A record is 24 bytes: 8 for the time, 12 for three floats and 4 for the fourth slot.
  f64 time = 0.0;
  f32 v[4] = {0, 0, 0, 0};
  // Matters only in position and scale lists. Build writes the fourth float of a rotation key
  // whatever this says.
  bool padded = true;
};

struct RawChannel {
  std::string name;          // written as a 64-byte field (terminated unless 64 bytes long)
  // The position, rotation and scale keys, in the order the file stores them.
  std::vector<RawKey> p, r, s;
  // Indexed in the order p, r, s. The type is 64-bit so that it can hold both -1 and 0xffffffff.
  i64 counts[3] = {-1, -1, -1};  // >= 0: announced instead of the list sizes
};

// A clip file described field by field.
struct RawClip {
  u32 version = 11;
  std::string name = "Walk";
  f64 duration = 50.0;
  f64 ticksPerSecond = 25.0;
  i64 channelCount = -1;  // >= 0: announced instead of channels.size()
  std::vector<RawChannel> channels;

  std::string Build() const {
    Bytes b;
    // The header comes to 4 + 64 + 8 + 8 + 4 = 88 bytes, the channel count being its last field.
    b.U32(version).Name(name).Raw(&duration, 8).Raw(&ticksPerSecond, 8);
    b.U32(static_cast<u32>(channelCount >= 0 ? channelCount : static_cast<i64>(channels.size())));
    for (const RawChannel& c : channels) {
      b.Name(c.name);
      const std::vector<RawKey>* lists[3] = {&c.p, &c.r, &c.s};
      // All three counts come before the first key, so a channel's fixed part is 64 + 3 * 4 = 76
      // bytes.
      for (int k = 0; k < 3; ++k) b.U32(static_cast<u32>(c.counts[k] >= 0 ? c.counts[k] : lists[k]->size()));
      for (int k = 0; k < 3; ++k) {
        for (const RawKey& key : *lists[k]) {
          b.Raw(&key.time, 8).Raw(key.v, 12);
          // List 1 holds rotations, whose fourth float is real data and must not be replaced by
          // padding.
          if (k != 1 && key.padded) {
            b.data.append(4, '\xAA');
          } else {
            b.Raw(&key.v[3], 4);
          }
        }
      }
    }
    return b.data;
  }
};

// The smallest channel the reader accepts, with one key in each list. The rotation is w first, so
// 1, 0, 0, 0 is the identity.
RawChannel OneKeyChannel(const std::string& name) {
  RawChannel c;
  c.name = name;
  c.p = {{0.0, {1, 2, 3}}};
  c.r = {{0.0, {1, 0, 0, 0}, false}};
  c.s = {{0.0, {1, 1, 1}}};
  return c;
}

}  // namespace

TEST(ConvertedFilesTest, ClipFieldsAreReadFromTheirOffsets) {
  RawClip raw;
  raw.name = "Walk cycle";
  raw.duration = 50.25;
  raw.ticksPerSecond = 24.5;
  RawChannel hip;
  hip.name = "Hip";
  // The values differ from key to key, so a read from a wrong offset gives a number that belongs
  // elsewhere. The fractions used here are exact in binary, which allows comparison without a
  // tolerance.
  hip.p = {{1.5, {11, 12, 13}}, {2.5, {14, 15, 16}}};
  hip.r = {{3.5, {0.5f, 0.25f, 0.125f, 0.0625f}, false}};
  hip.s = {{4.5, {21, 22, 23}}};
  RawChannel knee;
  knee.name = "Knee";
  knee.p = {{5.5, {31, 32, 33}}};
  knee.r = {{6.5, {41, 42, 43, 44}, false}, {7.5, {45, 46, 47, 48}, false}};
  knee.s = {{8.5, {51, 52, 53}}};
  raw.channels = {hip, knee};
  AnimationClip clip;
  ASSERT_EQ(ReadClip(raw.Build(), clip).status, ReadStatus::Ok);
  EXPECT_EQ(clip.name, "Walk cycle");
  EXPECT_EQ(clip.duration, 50.25);
  EXPECT_EQ(clip.ticksPerSecond, 24.5);
  ASSERT_EQ(clip.channels.size(), 2u);
  const AnimationChannel& h = clip.channels.at("Hip");
  ASSERT_EQ(h.positionKeys.size(), 2u);
  // The second key checks the step between records: it is right only if the reader moves on by 24
  // bytes, padding included.
  EXPECT_EQ(h.positionKeys[1].time, 2.5);
  EXPECT_EQ(h.positionKeys[1].value, Core::Math::Vec3(14, 15, 16));
  ASSERT_EQ(h.rotationKeys.size(), 1u);
  EXPECT_EQ(h.rotationKeys[0].time, 3.5);
  const Core::Math::Quaternion& q = h.rotationKeys[0].value;  // w first, not normalised
  EXPECT_EQ(q.w, 0.5f);
  EXPECT_EQ(q.x, 0.25f);
  EXPECT_EQ(q.y, 0.125f);
  EXPECT_EQ(q.z, 0.0625f);
  EXPECT_EQ(h.scaleKeys[0].time, 4.5);
  EXPECT_EQ(h.scaleKeys[0].value, Core::Math::Vec3(21, 22, 23));
  const AnimationChannel& k = clip.channels.at("Knee");
  EXPECT_EQ(k.positionKeys[0].value, Core::Math::Vec3(31, 32, 33));
  ASSERT_EQ(k.rotationKeys.size(), 2u);
  EXPECT_EQ(k.rotationKeys[1].time, 7.5);
  EXPECT_EQ(k.rotationKeys[1].value.z, 48.0f);
  EXPECT_EQ(k.scaleKeys[0].time, 8.5);
  EXPECT_EQ(k.scaleKeys[0].value, Core::Math::Vec3(51, 52, 53));
}

TEST(ConvertedFilesTest, ClipCasesAreAcceptedOrRefused) {
  struct Case {
    const char* what;
    std::function<void(RawClip&)> change;
    ReadStatus expected;
  };
  const f64 nan = std::nan("");
  // Equal key times are accepted, descending ones are not. NaN needs a test of its own in the
  // reader, because a comparison such as "duration <= 0" is false for it. A name without a
  // terminator is refused here, while a model's bone name is cut. Clips accept version 11 alone,
  // unlike models and textures, which also take 12.
  const std::vector<Case> cases = {
      {"as built", [](RawClip&) {}, ReadStatus::Ok},
      {"version 10", [](RawClip& c) { c.version = 10; }, ReadStatus::OtherVersion},
      {"version 12", [](RawClip& c) { c.version = 12; }, ReadStatus::OtherVersion},
      {"no channels", [](RawClip& c) { c.channels.clear(); }, ReadStatus::Ok},
      {"rate 0", [](RawClip& c) { c.ticksPerSecond = 0.0; }, ReadStatus::Ok},
      {"equal key times", [](RawClip& c) { c.channels[0].p = {{1.0, {1, 2, 3}}, {1.0, {4, 5, 6}}}; }, ReadStatus::Ok},
      {"negative times", [](RawClip& c) { c.channels[0].p = {{-2.0, {1, 2, 3}}, {-1.0, {4, 5, 6}}}; }, ReadStatus::Ok},
      {"duration 0", [](RawClip& c) { c.duration = 0.0; }, ReadStatus::Damaged},
      {"duration -1", [](RawClip& c) { c.duration = -1.0; }, ReadStatus::Damaged},
      {"duration NaN", [nan](RawClip& c) { c.duration = nan; }, ReadStatus::Damaged},
      {"duration infinite", [](RawClip& c) { c.duration = HUGE_VAL; }, ReadStatus::Damaged},
      {"rate -1", [](RawClip& c) { c.ticksPerSecond = -1.0; }, ReadStatus::Damaged},
      {"rate NaN", [nan](RawClip& c) { c.ticksPerSecond = nan; }, ReadStatus::Damaged},
      {"clip name without zero", [](RawClip& c) { c.name = std::string(64, 'n'); }, ReadStatus::Damaged},
      {"node name without zero", [](RawClip& c) { c.channels[1].name = std::string(64, 'k'); }, ReadStatus::Damaged},
      {"no position key", [](RawClip& c) { c.channels[1].p.clear(); }, ReadStatus::Damaged},
      {"no rotation key", [](RawClip& c) { c.channels[1].r.clear(); }, ReadStatus::Damaged},
      {"no scale key", [](RawClip& c) { c.channels[1].s.clear(); }, ReadStatus::Damaged},
      {"descending times", [](RawClip& c) { c.channels[0].s = {{2.0, {1, 1, 1}}, {1.0, {1, 1, 1}}}; }, ReadStatus::Damaged},
      {"NaN time", [nan](RawClip& c) { c.channels[0].r[0].time = nan; }, ReadStatus::Damaged},
      {"NaN value", [](RawClip& c) { c.channels[0].p[0].v[1] = std::nanf(""); }, ReadStatus::Damaged},
      {"4 billion channels", [](RawClip& c) { c.channelCount = 0xffffffffu; }, ReadStatus::Damaged},
      {"one channel too many", [](RawClip& c) { c.channelCount = 3; }, ReadStatus::Damaged},
      {"4 billion position keys", [](RawClip& c) { c.channels[0].counts[0] = 0xffffffffu; }, ReadStatus::Damaged},
      {"4 billion rotation keys", [](RawClip& c) { c.channels[1].counts[1] = 0xffffffffu; }, ReadStatus::Damaged},
      {"4 billion scale keys", [](RawClip& c) { c.channels[1].counts[2] = 0xffffffffu; }, ReadStatus::Damaged},
      {"three huge counts", [](RawClip& c) { c.channels[0].counts[0] = c.channels[0].counts[1] = c.channels[0].counts[2] = 0xffffffffu; }, ReadStatus::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClip raw;
    // Two channels, so that a case can damage the second one after the first has been read without
    // trouble.
    raw.channels = {OneKeyChannel("Hip"), OneKeyChannel("Knee")};
    c.change(raw);
    AnimationClip clip;
    // Differs from the name in the file, so a refused clip that was partly stored would show.
    clip.name = "untouched";
    const auto result = ReadClip(raw.Build(), clip);
    EXPECT_EQ(result.status, c.expected) << result.problem;
    if (c.expected != ReadStatus::Ok) {
      EXPECT_EQ(clip.name, "untouched");
    }
    // Another version is an ordinary outcome and may come without a message; damage has to be
    // explained.
    if (c.expected == ReadStatus::Damaged) {
      EXPECT_FALSE(result.problem.empty());
    }
  }
}

TEST(ConvertedFilesTest, ClipTruncatedAnywhereIsRefused) {
  RawClip raw;
  raw.channels = {OneKeyChannel("Hip"), OneKeyChannel("Knee")};
  // Gives the second channel lists of unequal length. The file is then 88 + 2 * 76 + 7 * 24 = 408
  // bytes long.
  raw.channels[1].r.push_back({1.0, {0, 1, 0, 0}, false});
  const std::string bytes = raw.Build();
  AnimationClip whole;
  ASSERT_EQ(ReadClip(bytes, whole).status, ReadStatus::Ok);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    AnimationClip clip;
    // The file ends with a scale key's padding, so the last four cuts lose no value at all, yet
    // they must be refused too.
    ASSERT_EQ(ReadClip(bytes.substr(0, cut), clip).status, cut < 4 ? ReadStatus::OtherVersion : ReadStatus::Damaged)
        << "cut at " << cut;
    ASSERT_TRUE(clip.channels.empty()) << "cut at " << cut;
  }
}

TEST(ConvertedFilesTest, FirstChannelOfANameWins) {
  RawClip raw;
  RawChannel first = OneKeyChannel("Hip");
  RawChannel second = OneKeyChannel("Hip");
  // Differs in both key count and values, so the checks below tell keeping the first channel from
  // replacing it or merging the two.
  second.p = {{0.0, {7, 8, 9}}, {1.0, {7, 8, 9}}};
  raw.channels = {first, second};
  AnimationClip clip;
  ASSERT_EQ(ReadClip(raw.Build(), clip).status, ReadStatus::Ok);
  ASSERT_EQ(clip.channels.size(), 1u);
  ASSERT_EQ(clip.channels.at("Hip").positionKeys.size(), 1u);
  EXPECT_EQ(clip.channels.at("Hip").positionKeys[0].value, Core::Math::Vec3(1, 2, 3));
}

TEST(ConvertedFilesTest, ClipRoundTripWritesZeroPaddingAndNamesInOrder) {
  AnimationClip clip;
  clip.name = "Run";
  clip.duration = 30.0;
  clip.ticksPerSecond = 0.0;
  // Added out of alphabetical order on purpose; the file must list them as Arm, Leg, Spine.
  for (const char* node : {"Spine", "Arm", "Leg"}) {
    AnimationChannel& c = clip.channels[node];
    c.positionKeys = {{0.0, {1, 2, 3}}, {10.0, {4, 5, 6}}};
    c.rotationKeys.resize(2);
    c.rotationKeys[1].time = 10.0;
    c.rotationKeys[1].value.z = 1.0f;
    c.scaleKeys = {{0.0, {1, 1, 1}}};
  }
  std::ostringstream out;
  ASSERT_TRUE(ConvertedFiles::WriteAnimationFile(out, clip));
  const std::string bytes = out.str();
  // Five keys per channel: two positions, two rotations and one scale.
  const std::size_t channelSize = ConvertedFiles::kChannelFixedSize + 5 * ConvertedFiles::kKeySize;
  ASSERT_EQ(bytes.size(), ConvertedFiles::kAnimationHeaderSize + 3 * channelSize);
  for (int c = 0; c < 3; ++c) {
    const std::size_t at = ConvertedFiles::kAnimationHeaderSize + c * channelSize;
    // Building a string from the pointer stops at the first zero byte, so this reads just the name
    // out of its field.
    EXPECT_EQ(std::string(bytes.c_str() + at), std::vector<std::string>({"Arm", "Leg", "Spine"})[c]);
    // Keys 2 and 3 are rotations and are skipped, since their last four bytes hold z, which is 1
    // in the second of them.
    for (std::size_t key : {0, 1, 4}) {  // the position and scale keys' padding
      // The padding follows the 8-byte time and three 4-byte floats, hence 20. For key 4 it starts
      // 4 * 24 + 20 = 116 bytes after the channel's fixed part.
      const std::size_t pad = at + ConvertedFiles::kChannelFixedSize + key * ConvertedFiles::kKeySize + 20;
      EXPECT_EQ(bytes.substr(pad, 4), std::string(4, '\0'));
    }
  }
  AnimationClip read;
  ASSERT_EQ(ReadClip(bytes, read).status, ReadStatus::Ok);
  EXPECT_EQ(read.name, "Run");
  // A rate of 0 is legal and must come back as 0, not as some default.
  EXPECT_EQ(read.ticksPerSecond, 0.0);
  ASSERT_EQ(read.channels.size(), 3u);
  EXPECT_EQ(read.channels.at("Leg").positionKeys[1].value, Core::Math::Vec3(4, 5, 6));
  EXPECT_EQ(read.channels.at("Leg").rotationKeys[1].value.z, 1.0f);
}

TEST(ConvertedFilesTest, ClipWriterRefusesClipsTheReaderWouldRefuse) {
  // Returns a new minimal clip on each call, so the breaks below do not add up.
  const auto valid = [] {
    AnimationClip clip;
    clip.name = "Clip";
    clip.duration = 10.0;
    AnimationChannel& c = clip.channels["Node"];
    c.positionKeys = {{0.0, {}}};
    c.rotationKeys.resize(1);
    c.scaleKeys = {{0.0, {1, 1, 1}}};
    return clip;
  };
  const std::vector<std::function<void(AnimationClip&)>> breaks = {
      [](AnimationClip& c) { c.duration = 0.0; },
      [](AnimationClip& c) { c.ticksPerSecond = -25.0; },
      [](AnimationClip& c) { c.channels["Node"].scaleKeys.clear(); },
      [](AnimationClip& c) { c.channels["Node"].positionKeys = {{2.0, {}}, {1.0, {}}}; },
      [](AnimationClip& c) {  // two names equal once cut to 63 bytes
        // Both keys have 64 characters and differ only in the last. The name field keeps 63 and a
        // terminator, so both would be stored under one name and the reader, which keeps the
        // first, would lose a channel.
        c.channels[std::string(63, 'a') + "1"] = c.channels["Node"];
        c.channels[std::string(63, 'a') + "2"] = c.channels["Node"];
      },
  };
  std::ostringstream ok;
  // Shows that the unbroken clip can be written, so each refusal below comes from its own change.
  ASSERT_TRUE(ConvertedFiles::WriteAnimationFile(ok, valid()));
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    AnimationClip clip = valid();
    breaks[i](clip);
    std::ostringstream out;
    EXPECT_FALSE(ConvertedFiles::WriteAnimationFile(out, clip)) << "case " << i;
  }
}
