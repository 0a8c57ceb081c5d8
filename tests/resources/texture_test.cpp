// The Texture resource: loading by version, refusing damaged files without losing the loaded
// pixels, unloading, and its reflected class.
#include "resources/Texture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/Log.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/resources/support/ModelSamples.h"

namespace fs = std::filesystem;
using TestSupport::TextureBytes;

namespace {

// Writes texture files into a folder of its own for each test and loads them through Texture. The
// bytes come from TextureBytes, so each test decides the version or cuts the data before Write
// puts them on disk and returns the path to load. LogCapture stands in for the logger's output
// where a warning is part of the expected result.
class TextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quor_texture_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.generic_string();
  }

  fs::path folder;
};

TEST_F(TextureTest, LoadAcceptsVersion11AndNewerAndWarnsOnOlder) {
  struct Case {
    u32 version;
    bool loads;
  };
  // 10 is the last version refused and 11 the first accepted, so the limit is tested from both
  // sides.
  for (const Case c : {Case{10, false}, Case{11, true}, Case{12, true}}) {
    SCOPED_TRACE(c.version);
    Texture texture;
    texture.path = Write("t.tex", TextureBytes(TestSupport::SmallTexture(), c.version));
    // Made anew in each round, so a warning from version 10 cannot count for version 11.
    TestSupport::LogCapture core(Core::Log::Core());
    EXPECT_EQ(texture.Load(), c.loads);
    EXPECT_EQ(core.Has(spdlog::level::warn,
                       "Mellifer.exe version different, try rebuild Mellifer.exe in Releasex64"),
              !c.loads);
    if (c.loads) {
      EXPECT_EQ(texture.width, 2);
      EXPECT_EQ(texture.height, 2);
      EXPECT_EQ(texture.channels, 4);
      EXPECT_EQ(texture.pixels,
                TestSupport::SmallTexture().pixels);  // the 16 bytes after the header
    } else {
      EXPECT_TRUE(texture.pixels.empty());
    }
  }
}

TEST_F(TextureTest, DamagedFileIsRefusedAndKeepsTheLoadedPixels) {
  Texture texture;
  texture.path = Write("t.tex", TextureBytes(TestSupport::SmallTexture()));
  ASSERT_TRUE(texture.Load());
  const std::string good = TextureBytes(TestSupport::SmallTexture());
  // One byte short: the header is whole and still promises 16 pixel bytes, but only 15 follow.
  texture.path = Write("cut.tex", good.substr(0, good.size() - 1));
  TestSupport::LogCapture app(Core::Log::App());
  // The same object loads again, so a loader that filled pixels before checking the size would
  // lose the good ones.
  EXPECT_FALSE(texture.Load());
  EXPECT_TRUE(app.Has(spdlog::level::warn, "cut.tex"));
  EXPECT_EQ(texture.pixels, TestSupport::SmallTexture().pixels);
  EXPECT_EQ(texture.width, 2);
}

TEST_F(TextureTest, UnloadFreesThePixels) {
  Texture texture;
  texture.path = Write("t.tex", TextureBytes(TestSupport::SmallTexture()));
  ASSERT_TRUE(texture.Load());
  EXPECT_TRUE(texture.Unload());
  EXPECT_TRUE(texture.pixels.empty());
  // clear() alone would keep the buffer; a capacity of 0 shows that the memory was given back.
  EXPECT_EQ(texture.pixels.capacity(), 0u);
}

TEST_F(TextureTest, ReflectedAsTextureDerivedFromResource) {
  // Looking a type up by name works only after it has been registered.
  RegisterResourceReflection();
  const rttr::type type = rttr::type::get_by_name("Texture");
  ASSERT_TRUE(type.is_valid());
  EXPECT_TRUE(type.is_derived_from(rttr::type::get<Resource>()));
  Texture texture;
  Resource& base = texture;
  // Asked through a base reference, the type must still be the object's own class, not Resource.
  EXPECT_EQ(rttr::type::get(base).get_name().to_string(), "Texture");
  EXPECT_EQ(rttr::type::get_by_name("Model").get_name().to_string(), "Model");
}

}  // namespace
