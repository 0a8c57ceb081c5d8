// The text renderer on the EGL test context with Debian's DejaVuSans: fonts loaded once under
// their path (the resource registry's path for the font folder), damaged and missing fonts, and
// text drawn through the frame's UI pass and read back from the game view: where the glyphs land,
// scale, line feeds with line spacing, characters without glyphs, and the release of the glyph
// textures and buffers at the renderer's shutdown.
#include "graphics/TextRenderer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/Scheduler.h"
#include "engine/ResourceTypeTable.h"
#include "graphics/Frame.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "resources/ResourceManager.h"
#include "tests/resources/support/AssetsFolder.h"
#include "support/DemoScene.h"
#include "support/FrameTest.h"
#include "support/TestFiles.h"
#include "support/TextReference.h"

namespace {

namespace fs = std::filesystem;
using Core::Math::Vec3;
using VantorTest::FrameSetup;
using VantorTest::FrameTest;
using VantorTest::Image;

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core
constexpr i32 kViewWidth = 320;
constexpr i32 kViewHeight = 160;
constexpr u64 kUICamera = 1;
constexpr u64 kText = 500;

std::string ReadBytes(const std::string& path) { return Core::ReadFileToString(path).text; }

u32 BigEndian(const std::string& bytes, std::size_t at, std::size_t size) {
  u32 value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<u8>(bytes.at(at + i));
  return value;
}

// `font` (a TrueType file) with the outline of glyph `glyphIndex` overwritten by garbage that
// FreeType refuses to render: a contour count far beyond the glyph's data.
std::string WithBrokenGlyph(std::string font, u32 glyphIndex) {
  std::size_t glyf = 0, loca = 0, head = 0;
  const u32 tables = BigEndian(font, 4, 2);
  for (u32 i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    const std::string tag = font.substr(entry, 4);
    const std::size_t offset = BigEndian(font, entry + 8, 4);
    if (tag == "glyf") glyf = offset;
    if (tag == "loca") loca = offset;
    if (tag == "head") head = offset;
  }
  const bool longOffsets = BigEndian(font, head + 50, 2) != 0;
  const auto location = [&](u32 glyph) -> std::size_t {
    return longOffsets ? BigEndian(font, loca + 4 * glyph, 4) : 2 * BigEndian(font, loca + 2 * glyph, 2);
  };
  const std::size_t from = glyf + location(glyphIndex);
  const std::size_t to = glyf + location(glyphIndex + 1);
  font[from] = 0x75;  // 30000 contours
  font[from + 1] = 0x30;
  for (std::size_t k = from + 10; k < to; ++k) font[k] = '\xFF';
  return font;
}

// The glyph index FreeType finds for `character` in the font file at `path`.
u32 GlyphIndex(const std::string& path, char character) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  u32 index = 0;
  if (FT_Init_FreeType(&library) != 0) return 0;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    index = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return index;
}

// A pixel rectangle of the view, x0/y0 inclusive, x1/y1 exclusive; empty when x1 <= x0.
struct Box {
  i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  i32 Width() const { return x1 - x0; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.x0 << ", " << b.y0 << ") - [" << b.x1 << ", " << b.y1 << ")";
}

// The pixels of rows [rowFrom, rowTo) brighter than the grey background: the text's pixels.
Box TextBox(const Image& image, i32 rowFrom = 0, i32 rowTo = -1) {
  if (rowTo < 0) rowTo = image.height;
  Box box{image.width, image.height, 0, 0};
  for (i32 y = rowFrom; y < rowTo; ++y) {
    for (i32 x = 0; x < image.width; ++x) {
      const u8* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      if (p[0] < 80 && p[1] < 80 && p[2] < 80) continue;  // the background is 51
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x + 1);
      box.y1 = std::max(box.y1, y + 1);
    }
  }
  return box.Empty() ? Box{} : box;
}

class TextRendererTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    FrameSetup setup;
    setup.configWidth = setup.windowWidth = kViewWidth;
    setup.configHeight = setup.windowHeight = kViewHeight;
    ASSERT_TRUE(Start(setup));
    ASSERT_TRUE(fs::exists(kSystemFont)) << "fonts-dejavu-core is not installed";
    VantorTest::AddViewCamera(kUICamera, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f},
                              kViewWidth, kViewHeight);
  }

  // The font folder: DejaVuSans.ttf and its ".meta" file.
  std::string FontFolder() {
    if (!fontsMade) {
      fs::copy_file(kSystemFont, fs::path(folder.Path()) / "DejaVuSans.ttf");
      folder.Write("DejaVuSans.ttf.meta", "{}");
      fontsMade = true;
    }
    return folder.Path() + "/";
  }
  std::string FontKey() { return FontFolder() + "DejaVuSans.ttf"; }

  // The game view after one frame with a single text record.
  Image Draw(const std::string& text, const Vec3& position, const Vec3& scale = {1.0f, 1.0f, 1.0f},
             f32 lineSpacing = 0.0f, const std::string& font = "") {
    Vantor::TextInstance& record = *Vantor::AddTextInstance(kText);
    record.active = 1;
    record.text = text;
    record.position = position;
    record.scale = scale;
    record.lineSpacing = lineSpacing;
    record.fontName = font.empty() ? FontKey() : font;
    Vantor::RenderFrame(false);
    return ViewImage(Vantor::kGameViewFrameBuffer);
  }

  // Where a glyph quad of `text` (one line) lands, from the font's glyph table, in view pixels.
  Box ExpectedBox(const std::string& text, const Vec3& position, f32 scale) {
    const Vantor::GlyphMap& glyphs = Vantor::textRenderer.fonts.at(FontKey());
    const f32 s = scale * 0.01f;
    f32 pen = position.x;
    f32 left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const char c : text) {
      const Vantor::Glyph& g = glyphs.at(static_cast<i8>(c));
      left = std::min(left, pen + g.bearingX * s);
      right = std::max(right, pen + (g.bearingX + g.width) * s);
      bottom = std::min(bottom, position.y - (g.height - g.bearingY) * s);
      top = std::max(top, position.y + g.bearingY * s);
      pen += static_cast<f32>(g.advance / 64) * s;
    }
    // UI units to pixels: 100 pixels per unit, the origin in the middle of the view.
    const auto px = [](f32 u, i32 size) { return static_cast<i32>(std::lround(u * 100.0f + size / 2.0f)); };
    return {px(left, kViewWidth), px(bottom, kViewHeight), px(right, kViewWidth), px(top, kViewHeight)};
  }

  VantorTest::TempFolder folder;
  bool fontsMade = false;
};

TEST_F(TextRendererTest, AFontFolderLoadsEachFontOnceUnderFolderAndFileNameSkippingMetaFiles) {
  VantorTest::AppLogCapture log;
  // The folder named with a "\" at its end, as the user interface names "Assets\FreeTypeFont\".
  const std::string folderText = folder.Path() + "\\";
  FontFolder();
  Vantor::GenerateFonts(folderText);
  Vantor::GenerateFonts(folderText);
  Vantor::textRenderer.LoadFont(FontKey());

  ASSERT_EQ(Vantor::textRenderer.fonts.size(), 1u);
  EXPECT_EQ(Vantor::textRenderer.fonts.begin()->first, FontKey());
  EXPECT_TRUE(Vantor::textRenderer.HasFont(FontKey()));
  EXPECT_NE(log.Text().find("[info] Generating all fonts..."), std::string::npos);
  EXPECT_EQ(log.Text().find("ERROR::"), std::string::npos) << log.Text();

  // Every character 0 to 127 has its glyph ('A' a real bitmap, the space none); nothing above.
  const Vantor::GlyphMap& glyphs = Vantor::textRenderer.fonts.begin()->second;
  EXPECT_EQ(glyphs.size(), 128u);
  EXPECT_EQ(glyphs.begin()->first, 0);
  const Vantor::Glyph& a = glyphs.at('A');
  EXPECT_GT(a.width, 0.0f);
  EXPECT_GT(a.height, 0.0f);
  EXPECT_EQ(a.advance % 64, 0u);
  EXPECT_TRUE(glIsTexture(a.texture));
  EXPECT_EQ(glyphs.at(' ').width, 0.0f);
  EXPECT_GT(glyphs.at(' ').advance, 0u);

  // A key with "\" is held as given, its file found at the "/" form.
  const std::string backslashKey = folder.Path() + "\\DejaVuSans.ttf";
  Vantor::textRenderer.LoadFont(backslashKey);
  EXPECT_TRUE(Vantor::textRenderer.HasFont(backslashKey));
  EXPECT_EQ(Vantor::textRenderer.fonts.size(), 2u);
}

TEST_F(TextRendererTest, TheFontFolderOfTheAssetsIsHeldUnderTheRegistrysFontPaths) {
  TestSupport::AssetsFolder assets;  // the working folder while it lives
  assets.Write("Assets/FreeTypeFont/DejaVuSans.ttf", ReadBytes(kSystemFont));
  Core::Scheduler scheduler{0};
  ResourceManager manager{scheduler};
  RegisterResourceTypes(manager);
  manager.RegisterAssets();

  Vantor::GenerateFonts("Assets\\FreeTypeFont\\");
  std::vector<std::string> fontPaths;
  for (const auto& [path, guid] : manager.guidsByPath) {
    (void)guid;
    if (Core::GetExtensionString(path) == ".ttf") fontPaths.push_back(path);
  }
  ASSERT_EQ(fontPaths.size(), 1u);
  EXPECT_TRUE(Vantor::textRenderer.HasFont(fontPaths[0])) << fontPaths[0];
  EXPECT_EQ(Vantor::textRenderer.fonts.size(), 1u);
}

struct BadFontCase {
  const char* name;
  const char* file;      // the font file written into the folder ("" for none)
  i32 bytes;             // how much of DejaVuSans it holds (-1: a text file instead)
  const char* message;   // what loading it logs
};

TEST_F(TextRendererTest, AMissingOrDamagedFontIsSkippedWithItsMessageAndItsTextDrawsNothing) {
  const BadFontCase cases[] = {
      {"a missing file", "", 0, "[error] ERROR::FREETYPE: Failed to load font_name"},
      {"a text file named .ttf", "notes.ttf", -1, "[warning] ERROR::FREETYPE: Failed to load font"},
      {"a font cut after its header", "cut.ttf", 2000, "[warning] ERROR::FREETYPE: Failed to load font"},
      {"a font cut in its tables", "half.ttf", 300000, "[warning] ERROR::FREETYPE: Failed to load font"},
  };
  const std::string font = ReadBytes(kSystemFont);
  ASSERT_GT(font.size(), 300000u);
  Vantor::RenderFrame(false);
  const Image empty = ViewImage(Vantor::kGameViewFrameBuffer);
  for (const BadFontCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.file);
    if (!file.empty()) folder.Write(file, c.bytes < 0 ? "not a font\n" : font.substr(0, static_cast<std::size_t>(c.bytes)));
    const std::string key = folder.Path() + "/" + (file.empty() ? "absent.ttf" : file);
    VantorTest::AppLogCapture log;
    Vantor::textRenderer.LoadFont(key);
    EXPECT_FALSE(Vantor::textRenderer.HasFont(key));
    EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();

    // Two frames draw nothing and say so once.
    EXPECT_EQ(VantorTest::CountDifferentPixels(Draw("HELLO", {-1.0f, 0.0f, 0.0f}, {1, 1, 1}, 0.0f, key), empty, 0), 0u);
    Vantor::RenderFrame(false);
    const std::string said = "Text in font " + key + " is not drawn: the font is not loaded";
    const std::string text = log.Text();
    const std::size_t first = text.find(said);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(said, first + 1), std::string::npos) << "reported once: " << text;
  }
  // The folder walk skips the same files and loads nothing.
  Vantor::GenerateFonts(folder.Path());
  EXPECT_TRUE(Vantor::textRenderer.fonts.empty());
}

TEST_F(TextRendererTest, WhiteTextFillsTheRectangleItsGlyphsCoverAndNothingElse) {
  Vantor::textRenderer.LoadFont(FontKey());
  const Vec3 at{-1.2f, -0.2f, 0.0f};
  const Image image = Draw("HELLO", at);
  const Box expected = ExpectedBox("HELLO", at, 1.0f);
  const Box drawn = TextBox(image);
  ASSERT_FALSE(drawn.Empty());
  // Linear filtering may leave a faint pixel just beyond a quad's edge, never further.
  EXPECT_LE(std::abs(drawn.x0 - expected.x0), 1) << drawn << " vs " << expected;
  EXPECT_LE(std::abs(drawn.x1 - expected.x1), 1) << drawn << " vs " << expected;
  EXPECT_LE(std::abs(drawn.y0 - expected.y0), 1) << drawn << " vs " << expected;
  EXPECT_LE(std::abs(drawn.y1 - expected.y1), 1) << drawn << " vs " << expected;
  // The first glyph's left edge is its bearing x / 100 units right of the pen.
  EXPECT_EQ(expected.x0, 40 + static_cast<i32>(Vantor::textRenderer.fonts.at(FontKey()).at('H').bearingX));
  // The stems are fully covered: white.
  u8 brightest = 0;
  for (std::size_t i = 0; i < image.rgb.size(); ++i) brightest = std::max(brightest, image.rgb[i]);
  EXPECT_EQ(brightest, 255);

  // Twice the scale, twice the width (and height), from the same left bearing.
  const Box half = TextBox(Draw("HELLO", at, {0.5f, 0.5f, 1.0f}));
  EXPECT_LE(std::abs(drawn.Width() - 2 * half.Width()), 2) << drawn << " vs " << half;
  EXPECT_LE(std::abs((drawn.y1 - drawn.y0) - 2 * (half.y1 - half.y0)), 2) << drawn << " vs " << half;

  // An inactive record is not drawn.
  Vantor::GetTextInstance(kText)->active = 0;
  Vantor::RenderFrame(false);
  EXPECT_TRUE(TextBox(ViewImage(Vantor::kGameViewFrameBuffer)).Empty());
}

TEST_F(TextRendererTest, ALineFeedStartsTheNextLineBelowAtTheTextsOwnX) {
  Vantor::textRenderer.LoadFont(FontKey());
  const Vantor::GlyphMap& glyphs = Vantor::textRenderer.fonts.at(FontKey());
  // DejaVuSans has no glyph of its own for the line feed: FreeType gives the missing-glyph box,
  // whose advance (29 pixels at 48) is the line step before the spacing.
  ASSERT_EQ(glyphs.at('\n').advance / 64, 29u);

  const Vec3 at{-1.0f, 0.3f, 0.0f};
  const Box one = TextBox(Draw("H", at));
  const f32 spacing = 0.3f;
  const Image two = Draw("H\nH", at, {1, 1, 1}, spacing);
  const i32 step = 29 + 30;  // (advance / 64) x 0.01 x 100 pixels, plus the spacing in pixels
  const Box upper = TextBox(two, one.y0);
  const Box lower = TextBox(two, 0, one.y0);
  EXPECT_EQ(upper.x0, one.x0);
  EXPECT_EQ(upper.y0, one.y0);
  EXPECT_EQ(lower.x0, one.x0) << "the second line starts at the text's x";
  EXPECT_EQ(lower.x1, one.x1);
  EXPECT_NEAR(lower.y0, one.y0 - step, 1) << lower << " vs " << one;
  EXPECT_NEAR(lower.y1, one.y1 - step, 1) << lower << " vs " << one;
}

TEST_F(TextRendererTest, BytesAbove127NeitherDrawNorMoveThePenNorEnterTheFont) {
  Vantor::textRenderer.LoadFont(FontKey());
  const Vec3 at{-1.0f, 0.0f, 0.0f};
  const Image plain = Draw("HH", at);
  const Image withUtf8 = Draw("H\xC3\xA9H\xFF", at);  // "HéH" in UTF-8 and a stray 0xFF
  EXPECT_EQ(VantorTest::CountDifferentPixels(plain, withUtf8, 0), 0u);
  const Vantor::GlyphMap& glyphs = Vantor::textRenderer.fonts.at(FontKey());
  EXPECT_EQ(glyphs.size(), 128u);
  EXPECT_GE(glyphs.begin()->first, 0) << "no glyph was made for a negative character";
}

TEST_F(TextRendererTest, AGlyphFreeTypeCannotRenderIsLeftOutAndTakesNoRoom) {
  const u32 h = GlyphIndex(kSystemFont, 'H');
  ASSERT_NE(h, 0u);
  folder.Write("broken.ttf", WithBrokenGlyph(ReadBytes(kSystemFont), h));
  const std::string key = folder.Path() + "/broken.ttf";
  VantorTest::AppLogCapture log;
  Vantor::textRenderer.LoadFont(key);
  ASSERT_TRUE(Vantor::textRenderer.HasFont(key));
  const Vantor::GlyphMap& glyphs = Vantor::textRenderer.fonts.at(key);
  EXPECT_EQ(glyphs.count('H'), 0u);
  EXPECT_EQ(glyphs.size(), 127u);
  const std::string text = log.Text();
  const std::string said = "[warning] ERROR::FREETYTPE: Failed to load Glyph";
  const std::size_t first = text.find(said);
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(said, first + 1), std::string::npos) << "only 'H' fails: " << text;

  const Vec3 at{-1.0f, 0.0f, 0.0f};
  const Image without = Draw("EE", at, {1, 1, 1}, 0.0f, key);
  EXPECT_FALSE(TextBox(without).Empty());
  EXPECT_EQ(VantorTest::CountDifferentPixels(Draw("EHE", at, {1, 1, 1}, 0.0f, key), without, 0), 0u);
  EXPECT_EQ(glyphs.size(), 127u) << "drawing entered no glyph";
}

// Colour of the game view after `draw` ran on it cleared to the background, with the UI pass's
// depth test, as RGBA floats.
std::vector<f32> GameViewAfter(const std::function<void()>& draw) {
  const auto& game = Vantor::frameBuffers.at(Vantor::kGameViewFrameBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, game->fbo);
  glViewport(0, 0, game->width, game->height);
  glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  draw();
  glDisable(GL_DEPTH_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<f32> pixels(static_cast<std::size_t>(game->width) * game->height * 4);
  const u32 texture = game->colorAttachments.at(0).texture;
  glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(f32)), pixels.data());
  return pixels;
}

TEST_F(TextRendererTest, BatchedDrawingGivesThePictureOfDrawingEachGlyphWithItsOwnTexture) {
  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  Vantor::textRenderer.LoadFont(FontKey());
  Vantor::textRenderer.LoadFont(serif);
  ASSERT_TRUE(Vantor::textRenderer.HasFont(serif));
  struct Record {
    const char* text;
    Vec3 position, scale;
    Color4 color;
    bool serif;
    f32 lineSpacing;
  };
  // Minified, magnified and stretched glyphs, translucent colours, overlaps in depth and in
  // drawing order, line feeds, characters without glyphs, two fonts taking turns.
  const Record records[] = {
      {"The quick brown fox", {-1.55f, 0.55f, 0.0f}, {0.37f, 0.37f, 1}, {1, 1, 1, 1}, false, 0.0f},
      {"jumps over\nthe lazy dog", {-1.5f, 0.3f, 0.2f}, {0.61f, 0.5f, 1}, {1, 0.5f, 0.2f, 0.7f}, true, 0.05f},
      {"Wg@#{}|~", {-0.2f, -0.1f, -0.3f}, {1.7f, 1.7f, 1}, {0.3f, 0.9f, 0.4f, 0.5f}, false, 0.0f},
      {"\x01\t caf\xC3\xA9 0123456789", {-1.6f, -0.7f, 0.0f}, {0.45f, 0.8f, 1}, {0.5f, 0.6f, 1, 1}, true, 0.0f},
      {"overlap", {-0.1f, -0.05f, 0.1f}, {1.1f, 1.1f, 1}, {1, 0.2f, 0.2f, 0.6f}, true, 0.0f},
      {"!\"$%&'()*+,-./:;<=>?[]^_`", {-1.58f, -0.4f, 0.0f}, {0.52f, 0.52f, 1}, {1, 1, 0.3f, 0.9f}, false, 0.0f},
  };
  u64 id = 700;
  for (const Record& r : records) {
    Vantor::TextInstance& record = *Vantor::AddTextInstance(id++);
    record.text = r.text;
    record.position = r.position;
    record.scale = r.scale;
    record.color = r.color;
    record.fontName = r.serif ? serif : FontKey();
    record.lineSpacing = r.lineSpacing;
  }
  Vantor::RenderCamera& camera = Vantor::cameras.at(kUICamera);
  const Core::Math::Mat4x4 projection = camera.GetUIProjectionMatrix();
  const Core::Math::Mat4x4 view = camera.GetUIViewMatrix();

  const std::vector<f32> batched = GameViewAfter([&] { Vantor::DrawTextInstances(projection, view); });
  VantorTest::PerGlyphTextDrawer perGlyph;
  const std::vector<f32> reference = GameViewAfter([&] { perGlyph.Draw(projection, view); });
  ASSERT_EQ(batched.size(), reference.size());
  u64 different = 0;
  u64 text = 0;
  for (std::size_t i = 0; i < batched.size(); i += 4) {
    if (reference[i] != 0.2f || reference[i + 1] != 0.2f || reference[i + 2] != 0.2f) ++text;
    for (std::size_t k = 0; k < 4; ++k) {
      if (batched[i + k] != reference[i + k]) {
        ++different;
        break;
      }
    }
  }
  EXPECT_GT(text, 2000u) << "the texts cover part of the view";
  EXPECT_EQ(different, 0u) << "pixels differ from drawing glyph by glyph";

  // One text at a time through DrawText, with the camera's matrices set by the caller.
  const std::vector<f32> oneByOne = GameViewAfter([&] {
    Vantor::TextRenderer& renderer = Vantor::textRenderer;
    Vantor::shaderLibrary.UseProgramId(renderer.program);
    Vantor::shaderLibrary.SetMat4(renderer.projectionLocation, projection.m);
    Vantor::shaderLibrary.SetMat4(renderer.viewLocation, view.m);
    for (const auto& [key, r] : Vantor::textInstances) {
      (void)key;
      renderer.DrawText(r.text, r.position, r.scale, r.color, r.fontName, r.lineSpacing);
    }
  });
  EXPECT_TRUE(oneByOne == reference) << "DrawText gives the same picture";
}

TEST_F(TextRendererTest, TheRendererShutdownDeletesTheGlyphTexturesAndTextBuffersWhileTheContextIsCurrent) {
  Vantor::textRenderer.LoadFont(FontKey());
  std::vector<u32> textures;
  for (const auto& [c, g] : Vantor::textRenderer.fonts.at(FontKey())) {
    (void)c;
    textures.push_back(g.texture);
  }
  const u32 vao = Vantor::textRenderer.vao;
  const u32 vbo = Vantor::textRenderer.vbo;
  ASSERT_TRUE(glIsVertexArray(vao));
  bool checked = false;
  context->beforeRelease = [&] {
    checked = true;
    for (const u32 t : textures) EXPECT_FALSE(glIsTexture(t)) << "glyph texture " << t;
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsBuffer(vbo));
  };
  Vantor::RendererShutdown();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(Vantor::textRenderer.fonts.empty());
  EXPECT_EQ(Vantor::textRenderer.freeType, nullptr);
  EXPECT_EQ(Vantor::textRenderer.vao, 0u);
}

}  // namespace
