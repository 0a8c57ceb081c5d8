// The fixture of the frame tests: the renderer started on the EGL test context with the demo
// project's shaders, the built-in meshes registered, and the renderer tables emptied before and
// after; with pixel read-back of the views and the window, and image files for golden images.
#pragma once
#include <string>
#include <vector>

#include "core/Types.h"
#include "DemoScene.h"
#include "GLTestContext.h"
#include "graphics/RendererState.h"

namespace VantorTest {

// What a frame test starts the renderer with.
struct FrameSetup {
  i32 configWidth = 160;    // Config "Width" x "Height": the G-buffers' and shadow map's size
  i32 configHeight = 90;
  i32 windowWidth = 160;    // the drawable (the pbuffer) and the size handed to ResizeViewport
  i32 windowHeight = 90;
  i32 renderResolution = 3;  // Vantor::renderResolution
  bool editorEnabled = false;  // the engine's editor-enabled flag
  std::string shaderFolder;    // the demo shaders when empty
};

// An 8-bit RGB image, rows from the bottom.
struct Image {
  i32 width = 0;
  i32 height = 0;
  std::vector<u8> rgb;  // width * height * 3 bytes
};

class FrameTest : public GLTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the renderer as `setup` says (on a context with its window size) and registers the
  // built-in meshes; a renderer started already is shut down first. False when start-up failed.
  bool Start(const FrameSetup& setup = FrameSetup());

  // Pixel (x, y) of view framebuffer `id`'s colour texture.
  static Rgba ViewPixel(i32 id, i32 x, i32 y);
  // Pixel (x, y) of the window (the default framebuffer).
  static Rgba WindowPixel(i32 x, i32 y);
  // The colour texture of view `id`.
  static u32 ViewTexture(i32 id);
  // Texel (x, y) of attachment `k` of G-buffer `view`.
  static Rgba GBufferTexel(i32 view, u32 k, i32 x, i32 y);
  // View `id`'s colour as 8-bit RGB.
  static Image ViewImage(i32 id);

  FrameSetup started;  // what the renderer was started with
};

// Perceived brightness of a pixel (mean of r, g and b).
f32 Brightness(const Rgba& p);
// Whether each channel of `a` is within `tolerance` of `b`'s (alpha ignored).
bool Near(const Rgba& a, const Rgba& b, f32 tolerance = 0.02f);

// Reads a PNG file as RGB; false when it cannot be read.
bool ReadPng(const std::string& path, Image& image);
// Writes `image` as a PNG file; false on failure.
bool WritePng(const std::string& path, const Image& image);
// The number of pixels where some channel of `a` and `b` differs by more than `tolerance`
// (of 255); every pixel when the sizes differ.
u64 CountDifferentPixels(const Image& a, const Image& b, i32 tolerance);

}  // namespace VantorTest
