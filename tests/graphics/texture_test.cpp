// Texture upload and registration: tightly packed rows of odd-width R and RGB images (read
// exactly, never past the last byte), formats, registration by name, texture sets, look-ups.
#include "graphics/Texture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RendererState.h"
#include "support/GLTestContext.h"

namespace {

using Vantor::TextureDesc;
using VantorTest::GLTest;

// `size` bytes that end exactly where an inaccessible page begins: reading one byte past them
// faults, in the driver's own code too (where no sanitizer looks).
class GuardedBytes {
public:
  // With 4096-byte pages, 45 bytes give pages = 1 + 1 and length = 8192. The last page loses all
  // access and Data() returns base + 4051, so byte 44 is the last readable one and byte 45 lies in
  // the guard page.
  explicit GuardedBytes(std::size_t size) : size(size) {
    page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The division rounds the data up to whole pages; the final + 1 is the guard page.
    const std::size_t pages = (size + page - 1) / page + 1;
    length = pages * page;
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(memory, MAP_FAILED);
    base = static_cast<u8*>(memory);
    EXPECT_EQ(mprotect(base + length - page, page, PROT_NONE), 0);
  }
  ~GuardedBytes() { munmap(base, length); }
  // The destructor unmaps the memory, so a copy would unmap the same range a second time.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // The end of the data is page-aligned, not its start: the pointer can be odd, which suits byte
  // pixels only.
  u8* Data() const { return base + length - page - size; }

private:
  std::size_t size = 0;    // bytes handed out
  std::size_t page = 0;    // page size
  std::size_t length = 0;  // bytes mapped, guard page included
  u8* base = nullptr;      // start of the mapping
};

// The registry and the key counter are globals shared by the tests here. Each test must leave them
// empty and at 0, since later ones expect key 0 for their first texture.
class TextureTest : public GLTest {
protected:
  void TearDown() override {
    // The names must be deleted before the map is cleared, which would lose them, and before the
    // base TearDown, because GL calls need a current context.
    for (const auto& [key, entry] : Vantor::textureRegistry) {
      (void)key;
      glDeleteTextures(1, &entry.glId);
    }
    Vantor::textureRegistry.clear();
    Vantor::nextTextureKey = 0;
    GLTest::TearDown();
  }

  // A description of `width` x `height` x `channels` bytes in `bytes`, byte k = (k * 7 + 3) % 251.
  static TextureDesc Pattern(const GuardedBytes& bytes, i32 width, i32 height, i32 channels, const char* name) {
    // The product must not exceed the size `bytes` was made with, or the fill loop itself runs
    // into the guard page.
    const std::size_t count = static_cast<std::size_t>(width * height * channels);
    // 7 and 251 share no factor, so any 251 bytes in a row are all different and a row read at a
    // wrong offset shows up.
    for (std::size_t k = 0; k < count; ++k) bytes.Data()[k] = static_cast<u8>((k * 7 + 3) % 251);
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.channels = channels;
    // The description only borrows the bytes: the GuardedBytes must outlive each Upload or
    // Register made from it.
    desc.pixels = bytes.Data();
    desc.name = name;
    return desc;
  }
};

struct OddImage {
  i32 width;
  i32 height;
  i32 channels;
  GLint internalFormat;
};

TEST_F(TextureTest, OddWidthImagesUploadExactlyAndReadBackRowByRow) {
  // All but the RGBA image have rows that are not a multiple of 4 bytes. GL's default unpack
  // alignment of 4 would step 16 bytes for the 15-byte rows of 5 x 3 RGB and read up to byte 47 of
  // 45, into the guard page.
  const OddImage images[] = {
      {5, 3, 3, GL_RGB8}, {3, 3, 3, GL_RGB8}, {7, 4, 1, GL_R8}, {3, 5, 1, GL_R8}, {5, 2, 4, GL_RGBA8},
  };
  for (const OddImage& image : images) {
    const std::size_t size = static_cast<std::size_t>(image.width * image.height * image.channels);
    GuardedBytes bytes(size);
    const TextureDesc desc = Pattern(bytes, image.width, image.height, image.channels, "odd");
    const u32 texture = desc.Upload();
    ASSERT_NE(texture, static_cast<u32>(-1));

    GLint internalFormat = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, image.internalFormat) << image.channels << " channels";
    std::vector<u8> back(size);
    // Packing has the same default of 4: the 5 x 3 RGB image would need 47 bytes, more than the 45
    // in `back`, and GL would refuse the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLenum format = image.channels == 1 ? GL_RED : (image.channels == 3 ? GL_RGB : GL_RGBA);
    glGetTextureImage(texture, 0, format, GL_UNSIGNED_BYTE, static_cast<GLsizei>(back.size()), back.data());
    EXPECT_EQ(std::memcmp(back.data(), bytes.Data(), size), 0)
        << image.width << " x " << image.height << " x " << image.channels << ": rows bottom first, tightly packed";
    // The last texel, as the samplers see it.
    const VantorTest::Rgba last = VantorTest::ReadTexel(texture, image.width - 1, image.height - 1);
    // The last texel's red is `channels` bytes before the end: for 5 x 3 RGB that is byte 42, (42
    // * 7 + 3) % 251 = 46, read as 46 / 255.
    EXPECT_NEAR(last.r, bytes.Data()[size - static_cast<std::size_t>(image.channels)] / 255.0f, 1e-6f);
    // Upload alone registers nothing, so TearDown does not know this texture and the test deletes
    // it.
    glDeleteTextures(1, &texture);
  }
}

TEST_F(TextureTest, UploadSetsMipmapsWrapAndFilters) {
  GuardedBytes bytes(8 * 8 * 4);
  const u32 texture = Pattern(bytes, 8, 8, 4, "mips").Upload();
  ASSERT_NE(texture, static_cast<u32>(-1));
  GLint value = 0;
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(static_cast<u32>(value), texture) << "left bound on unit 0";
  const std::pair<GLenum, GLint> parameters[] = {
      {GL_TEXTURE_MAX_LEVEL, 4},         {GL_TEXTURE_WRAP_S, GL_REPEAT},
      {GL_TEXTURE_WRAP_T, GL_REPEAT},    {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
      {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
  };
  for (const auto& [name, expected] : parameters) {
    glGetTextureParameteriv(texture, name, &value);
    EXPECT_EQ(value, expected) << name;
  }
  // The levels of an 8 x 8 image are 8, 4, 2 and 1 wide, so level 3 is the last one even though
  // the maximum level is 4.
  glGetTextureLevelParameteriv(texture, 3, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 1) << "mipmaps down to 1 x 1";
  glDeleteTextures(1, &texture);
}

TEST_F(TextureTest, ANameIsUploadedOnceWhateverItsPixels) {
  GuardedBytes first(4 * 2 * 3);
  GuardedBytes second(2 * 2 * 1);
  const TextureDesc a = Pattern(first, 4, 2, 3, "Assets/wood.tex");
  // Size, channels and slot all differ from the first description, so the values checked below can
  // only come from the first.
  const TextureDesc b = Pattern(second, 2, 2, 1, "Assets/wood.tex");
  const i32 key = a.Register(0);
  ASSERT_EQ(key, 0);
  EXPECT_EQ(b.Register(3), key) << "the second description gets the first one's key";
  ASSERT_EQ(Vantor::textureRegistry.size(), 1u);
  const Vantor::TextureEntry& entry = Vantor::textureRegistry.at(key);
  EXPECT_EQ(entry.slot, 0);
  // 4 / 2 from the first image; the second would give 1.
  EXPECT_FLOAT_EQ(entry.aspect, 2.0f);
  EXPECT_EQ(entry.name, "Assets/wood.tex");
  EXPECT_EQ(Vantor::nextTextureKey, 1);

  // The addresses are compared: the look-up returns the registered entry itself, not a copy.
  EXPECT_EQ(Vantor::FindTexture("Assets/wood.tex"), &entry);
  EXPECT_EQ(Vantor::FindTexture("Assets/stone.tex"), nullptr);
  EXPECT_EQ(Vantor::FindTextureKeyByName("Assets/wood.tex"), 0);
  EXPECT_EQ(Vantor::FindTextureKeyByName("Assets/stone.tex"), -1);
  EXPECT_EQ(Vantor::FindTextureKeyByGLId(entry.glId), 0);
  EXPECT_EQ(Vantor::FindTextureKeyByGLId(entry.glId + 1000), -1);
}

TEST_F(TextureTest, EmptyDescriptionsAndOddChannelCountsAreHandled) {
  GuardedBytes bytes(4 * 4 * 2);
  TextureDesc desc = Pattern(bytes, 4, 4, 2, "two");
  // Two channels: a texture without an image.
  const i32 key = desc.Register(1);
  ASSERT_GE(key, 0);
  GLint width = -1;
  glGetTextureLevelParameteriv(Vantor::textureRegistry.at(key).glId, 0, GL_TEXTURE_WIDTH, &width);
  // GL reports width 0 for a level that was never given an image. The registration still succeeds
  // and takes key 0.
  EXPECT_EQ(width, 0);

  // Upload is tried only once Register has refused; both must fail for the result to be true.
  const auto refused = [&](TextureDesc d) { return d.Register(0) == -1 && d.Upload() == static_cast<u32>(-1); };
  TextureDesc noPixels = desc;
  noPixels.pixels = nullptr;
  TextureDesc noWidth = desc;
  noWidth.width = 0;
  TextureDesc negative = desc;
  negative.height = -3;
  TextureDesc noChannels = desc;
  noChannels.channels = 0;
  EXPECT_TRUE(refused(noPixels));
  EXPECT_TRUE(refused(noWidth));
  EXPECT_TRUE(refused(negative));
  EXPECT_TRUE(refused(noChannels));
  TextureDesc unnamed = desc;
  // The size and pixels are still valid here, so the missing name alone causes the refusal.
  unnamed.name.clear();
  EXPECT_EQ(unnamed.Register(0), -1);
  EXPECT_EQ(Vantor::textureRegistry.size(), 1u);
  // Only the two-channel texture took a key; refused descriptions use none up.
  EXPECT_EQ(Vantor::nextTextureKey, 1);
}

TEST_F(TextureTest, ATextureSetNamesTheRegisteredMaps) {
  GuardedBytes diffuse(2 * 2 * 4);
  GuardedBytes ao(2 * 2 * 1);
  // A default description stands for a map that is not there and becomes -1 in the set.
  const TextureDesc none;
  const Vantor::TextureSet set = Vantor::MakeTextureSet(Pattern(diffuse, 2, 2, 4, "d"), none, none, none,
                                                        Pattern(ao, 2, 2, 1, "ao"));
  ASSERT_EQ(Vantor::textureRegistry.size(), 2u);
  // The set holds GL texture names, not registry keys.
  EXPECT_EQ(set.diffuse, static_cast<i32>(Vantor::FindTexture("d")->glId));
  EXPECT_EQ(set.ao, static_cast<i32>(Vantor::FindTexture("ao")->glId));
  // The slot follows the argument's position: ao is the fifth, so slot 4, even though the maps
  // between were left out.
  EXPECT_EQ(Vantor::FindTexture("ao")->slot, 4);
  EXPECT_EQ(set.normal, -1);
  EXPECT_EQ(set.metallic, -1);
  EXPECT_EQ(set.roughness, -1);
  EXPECT_EQ(set.spare, -1);
  EXPECT_EQ(Vantor::TextureSet(), (Vantor::TextureSet{-1, -1, -1, -1, -1, -1}));
}

// A plain TEST without the GL fixture, so no context is made for it. The description is complete,
// which leaves the missing context as the only reason to refuse.
TEST(TextureWithoutGL, NothingIsUploadedWithoutAContext) {
  const u8 pixel[4] = {1, 2, 3, 4};
  TextureDesc desc;
  desc.width = desc.height = 1;
  desc.channels = 4;
  desc.pixels = pixel;
  desc.name = "x";
  EXPECT_EQ(desc.Upload(), static_cast<u32>(-1));
  EXPECT_EQ(desc.Register(0), -1);
  EXPECT_TRUE(Vantor::textureRegistry.empty());
}

}  // namespace
