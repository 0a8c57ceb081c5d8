// The frame tests' fixture, read-back and image files.
#include "FrameTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <stb_image.h>
#include <stb_image_write.h>

#include "graphics/GeometryPacket.h"
#include "graphics/Renderer.h"
#include "TestFiles.h"

namespace VantorTest {
namespace {

// Puts the size and setting globals the frame tests change back to their program-start values.
void ResetGlobals() {
  // These globals outlive a test, so a value left changed would leak into the next one in the same
  // process. A default changed in the renderer must be changed here too.
  Vantor::renderResolution = 3;
  Vantor::windowSize = {1600, 900};
  Vantor::configuredSize = {1600, 900};
  Vantor::renderSize = {1600, 900};
  Vantor::dirShadowMapSize = {0, 0};
  Vantor::turnOffAllLights = false;
  Vantor::useLightOptimizer = false;
  Vantor::centerOfAttention = {0.0f, 0.0f, 0.0f};
  Vantor::centerOfAttentionRadius = 1.0f;
  Vantor::flatTexture = 0;
  Vantor::groupedDrawing = true;
}

}  // namespace

void FrameTest::SetUp() {
  ResetGlobals();
  ClearScene();
  GLTest::SetUp();
}

void FrameTest::TearDown() {
  // The tables are emptied while the context still exists. The globals are reset last, after the
  // base class has shut the renderer down, so shutdown still sees the values the test ran with.
  ClearScene();
  GLTest::TearDown();
  ResetGlobals();
}

bool FrameTest::Start(const FrameSetup& setup) {
  // Shutdown comes before the size check: if it released the context, GetDrawableSize leaves 0 x 0
  // and the mismatch below brings a new one. A first Start with the default setup also renews, as
  // SetUp made 1280 x 720 and 160 x 90 is wanted.
  if (Vantor::glContext) Vantor::RendererShutdown();
  i32 width = 0;
  i32 height = 0;
  context->GetDrawableSize(width, height);
  if (width != setup.windowWidth || height != setup.windowHeight) RenewContext(setup.windowWidth, setup.windowHeight);
  started = setup;
  // Overrides the value from ResetGlobals and is set before RendererInit, so start-up runs with
  // it.
  Vantor::renderResolution = setup.renderResolution;
  Vantor::RendererStartup startup;
  startup.configWidth = static_cast<u32>(setup.configWidth);
  startup.configHeight = static_cast<u32>(setup.configHeight);
  startup.editorEnabled = setup.editorEnabled;
  startup.shaderFolder = setup.shaderFolder.empty() ? DemoShaderFolder() : setup.shaderFolder;
  if (!Vantor::RendererInit(context, startup)) return false;
  if (!Vantor::ResizeViewportToDrawable()) return false;
  Vantor::CreateBuiltInMeshes();
  return true;
}

// at() throws for an unknown view or a missing attachment, which fails the test instead of reading
// some other texture.
u32 FrameTest::ViewTexture(i32 id) { return Vantor::frameBuffers.at(id)->colorAttachments.at(0).texture; }

Rgba FrameTest::ViewPixel(i32 id, i32 x, i32 y) { return ReadTexel(ViewTexture(id), x, y); }

Rgba FrameTest::WindowPixel(i32 x, i32 y) { return ReadPixel(0, x, y); }

Rgba FrameTest::GBufferTexel(i32 view, u32 k, i32 x, i32 y) {
  return ReadTexel(Vantor::gBuffers.at(static_cast<std::size_t>(view)).textures.at(k), x, y);
}

Image FrameTest::ViewImage(i32 id) {
  Image image;
  TextureSize(ViewTexture(id), image.width, image.height);
  std::vector<f32> pixels(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  // The size is in bytes: 160 x 90 pixels make 43200 floats, 172800 bytes. Three floats per pixel
  // keep rows a multiple of 4 bytes, so the default pack alignment adds no padding.
  glGetTextureImage(ViewTexture(id), 0, GL_RGB, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(f32)),
                    pixels.data());
  image.rgb.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Clamping first keeps values above 1 from wrapping in the byte: 1.7 becomes 255. Rounding
    // sends 0.5 (127.5) to 128.
    image.rgb[i] = static_cast<u8>(std::lround(std::clamp(pixels[i], 0.0f, 1.0f) * 255.0f));
  }
  return image;
}

f32 Brightness(const Rgba& p) { return (p.r + p.g + p.b) / 3.0f; }

bool Near(const Rgba& a, const Rgba& b, f32 tolerance) {
  // The limit is inclusive, and a NaN in r, g or b makes the result false.
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

bool ReadPng(const std::string& path, Image& image) {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_set_flip_vertically_on_load(1);  // rows from the bottom, as GL reads them
  // The final 3 converts the file to RGB whatever it holds; channels receives the file's own count
  // and is not used.
  u8* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
  // The flip flag is global to stb_image, so it is put back before any return, or later loads
  // elsewhere would come out upside down.
  stbi_set_flip_vertically_on_load(0);
  if (data == nullptr) return false;
  image.width = width;
  image.height = height;
  image.rgb.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& path, const Image& image) {
  stbi_flip_vertically_on_write(1);
  const int written = stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3);
  stbi_flip_vertically_on_write(0);
  return written != 0;
}

u64 CountDifferentPixels(const Image& a, const Image& b, i32 tolerance) {
  // Images of 160 x 90 and 80 x 45 count as 14400 different pixels, the larger area.
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
    return static_cast<u64>(std::max(a.width * a.height, b.width * b.height));
  }
  u64 different = 0;
  // Written as i + 2 < size because size - 2 would wrap around for an empty image.
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(static_cast<i32>(a.rgb[i + c]) - static_cast<i32>(b.rgb[i + c])) > tolerance) {
        ++different;
        // Leaves the channel loop so that a pixel counts once. With tolerance 2, 10 against 12
        // passes and 10 against 13 counts.
        break;
      }
    }
  }
  return different;
}

}  // namespace VantorTest
