// The UI tests' world: the render systems' test world (the engine's type table, entities made in
// one move, entity records, the renderer tables reset without GL) with a UI system on it, a fake
// input, a UI camera on framebuffer 0 and a game picture of the camera's size, and helpers that
// place UI items and run frames with the mouse at a given picture pixel.
#pragma once
#include <memory>

#include "core/Math.h"
#include "core/Types.h"
#include "FakeInput.h"
#include "tests/graphics/support/RenderWorld.h"
#include "resources/Texture.h"
#include "ui/UISystem.h"

namespace UITest {

// The id of the UI camera the world files on framebuffer 0.
inline constexpr u64 kUICamera = 77;

class UIWorld : public VantorTest::RenderWorld {
public:
  // The world, a UI camera of width x height on framebuffer 0 and a picture of the same size
  // centred at (width / 2, height / 2); the system initialised (loading the fonts of the working
  // folder's "Assets/FreeTypeFont/", when there is one). With `resetRenderer` false the
  // renderer's tables are left as a started renderer has them.
  explicit UIWorld(i32 width = 1600, i32 height = 900, bool resetRenderer = true);
  ~UIWorld();

  // Places the entity's Transform: centre (x, y), depth z, size w x h in UI units.
  void Place(u64 id, f32 x, f32 y, f32 z, f32 w, f32 h);
  // One frame with the mouse at picture pixel (px, py) from the picture's centre (y up) and the
  // left button in `left` (0 up, 1 held, 2 pressed, 3 released).
  void Frame(f32 px, f32 py, int left = 0);
  // A texture entry in the renderer's registry without GL: GL name `glId`, `width` x `height`,
  // named after the texture's path (as an upload files it).
  static void Register(const Texture& texture, u32 glId, i32 width, i32 height);

  FakeInput input;            // the mouse
  bool running = true;        // what the link's running flag reads
  Quor::PictureArea picture;  // what the link's picture reads
  std::unique_ptr<Quor::UISystem> system;  // the system under test
};

}  // namespace UITest
