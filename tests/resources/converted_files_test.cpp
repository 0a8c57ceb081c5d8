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
  Bytes& U32(u32 v) { return Raw(&v, 4); }
  Bytes& I32(i32 v) { return Raw(&v, 4); }
  Bytes& Zeros(std::size_t n) {
    data.append(n, '\0');
    return *this;
  }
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
  u32 meshCount = 1;
  u32 vertexCount = 3;
  u32 indexCount = 3;
  std::vector<u32> indices = {0, 1, 2};
  std::string boneName = "Bone";
  u32 weightCount = 1;
  u32 weightVertex = 2;
  u32 rootChildren = 0;
  u32 chainDepth = 1;    // the node tree is a chain this deep (root included)
  bool withTail = true;  // the bounds and global inverse after the tree

  std::string Build() const {
    Bytes b;
    b.U32(version).U32(meshCount).U32(vertexCount).U32(indexCount).U32(1);
    b.Zeros(3 * sizeof(ModelVertex));
    for (u32 i : indices) b.U32(i);
    b.Name(boneName).U32(weightCount).U32(weightVertex).Zeros(4).Zeros(64);
    for (u32 d = 1; d <= chainDepth; ++d)
      b.Name("Node" + std::to_string(d)).Zeros(64).U32(d < chainDepth ? 1 : rootChildren);
    if (withTail) b.Zeros(ConvertedFiles::kBoundsSize + 64);
    return b.data;
  }
};

// A texture file described field by field.
std::string RawTexture(u32 version, i32 width, i32 height, i32 channels, std::size_t pixelBytes) {
  Bytes b;
  b.U32(version).I32(width).I32(height).I32(channels);
  b.data.append(pixelBytes, '\x7f');
  return b.data;
}

// What every successfully read model must satisfy, however odd its content.
void ExpectConsistent(const ModelData& model) {
  for (const MeshData& mesh : model.meshes) {
    for (u32 index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
    for (const BoneData& bone : mesh.bones) {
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
    RawModel raw;
    c.change(raw);
    ModelData read;
    const auto result = ReadModel(raw.Build(), read);
    EXPECT_EQ(result.status, c.expected) << result.problem;
    EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
    if (result.status == ReadStatus::Ok) ExpectConsistent(read);
  }
}

TEST(ConvertedFilesTest, NamesWithoutTerminatorAreCutTo63Bytes) {
  RawModel raw;
  raw.boneName = std::string(64, 'B');  // all 64 bytes used, no zero
  ModelData read;
  ASSERT_EQ(ReadModel(raw.Build(), read).status, ReadStatus::Ok);
  EXPECT_EQ(std::string(read.meshes[0].bones[0].name), std::string(63, 'B'));
}

TEST(ConvertedFilesTest, TextureCasesAreAcceptedOrRefusedAsDamaged) {
  struct Case {
    const char* what;
    std::string bytes;
    ReadStatus expected;
  };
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
  for (std::size_t cut = 0; cut < model.size(); ++cut) {
    ModelData out = sentinel;
    const auto result = ReadModel(model.substr(0, cut), out);
    ASSERT_EQ(result.status, cut < 4 ? ReadStatus::OldVersion : ReadStatus::Damaged)
        << "cut at " << cut;
    ASSERT_EQ(ModelBytes(out), sentinelBytes) << "cut at " << cut;
  }
  const std::string texture = TextureBytes(TestSupport::SmallTexture());
  for (std::size_t cut = 0; cut < texture.size(); ++cut) {
    ConvertedFiles::TextureImage out;
    out.width = 9;
    ASSERT_NE(ReadTexture(texture.substr(0, cut), out).status, ReadStatus::Ok) << "cut at " << cut;
    ASSERT_EQ(out.width, 9);
  }
}

TEST(ConvertedFilesTest, RandomCorruptionNeverReadsOutOfBounds) {
  const std::string model = ModelBytes(TestSupport::TwoMeshModel());
  const std::string texture = TextureBytes(TestSupport::SmallTexture());
  const u32 bigValues[] = {0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000u, 1000u, 3u, 0u};
  std::mt19937 random(20240611u);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = (round % 4 == 3) ? texture : model;
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % bytes.size();
      if (random() % 2 == 0 || at + 4 > bytes.size()) {
        bytes[at] = static_cast<char>(random() & 0xff);
      } else {
        const u32 v = bigValues[random() % (sizeof(bigValues) / sizeof(bigValues[0]))];
        std::memcpy(&bytes[at & ~std::size_t(3)], &v, 4);  // counts sit on 4-byte boundaries
      }
    }
    if (round % 4 == 3) {
      ConvertedFiles::TextureImage out;
      if (ReadTexture(bytes, out).status == ReadStatus::Ok) {
        ++accepted;
        ASSERT_EQ(out.pixels.size(),
                  static_cast<std::size_t>(out.width) * out.height * out.channels);
      }
    } else {
      ModelData out;
      if (ReadModel(bytes, out).status == ReadStatus::Ok) {
        ++accepted;
        ExpectConsistent(out);
      }
    }
  }
  EXPECT_GT(accepted, 0);  // changes to plain float data still read
}

// A stream that can only be read forward, like a pipe.
class ForwardOnlyBuffer : public std::streambuf {
public:
  explicit ForwardOnlyBuffer(std::string bytes) : m_Bytes(std::move(bytes)) {
    setg(m_Bytes.data(), m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
  }

private:
  std::string m_Bytes;
};

TEST(ConvertedFilesTest, StreamsThatCannotSeekAreReadAndStillBounded) {
  const std::string bytes = ModelBytes(TestSupport::TwoMeshModel());
  ForwardOnlyBuffer whole(bytes);
  std::istream in(&whole);
  ModelData read;
  ASSERT_EQ(ConvertedFiles::ReadModelFile(in, read).status, ReadStatus::Ok);
  EXPECT_EQ(ModelBytes(read), bytes);

  ForwardOnlyBuffer cut(bytes.substr(0, bytes.size() - 1));
  std::istream cutIn(&cut);
  EXPECT_EQ(ConvertedFiles::ReadModelFile(cutIn, read).status, ReadStatus::Damaged);
}

TEST(ConvertedFilesTest, WriterRefusesModelsTheReaderWouldRefuse) {
  const std::vector<std::function<void(ModelData&)>> breaks = {
      [](ModelData& m) { m.meshes[0].indices.push_back(7); },
      [](ModelData& m) {
        m.meshes[1].bones[0].weights.push_back({4, 1.0f});
      },
      [](ModelData& m) {
        ModelNode* node = &m.rootNode;
        for (u32 d = 1; d <= ConvertedFiles::kMaxNodeDepth; ++d) {
          node->children.emplace_back();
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
  image.pixels.pop_back();
  std::ostringstream out;
  EXPECT_FALSE(ConvertedFiles::WriteTextureFile(out, image));
}

}  // namespace
