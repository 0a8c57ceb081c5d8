// The UI tests' world.
#include "UIWorld.h"

#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "tests/graphics/support/DemoScene.h"
#include "scene/Transform.h"
#include "ui/UIReflection.h"

namespace UITest {

// Builds a UI system over the test's own state and drives it one frame at a time. The link's
// callbacks read input, running and picture when they are called, so a member changed by a test
// counts from the next Frame on. The destructor shuts the system down before the shared text
// instances are cleared.
UIWorld::UIWorld(i32 width, i32 height, bool resetRenderer) : RenderWorld(resetRenderer) {
  Quor::RegisterUIReflection();
  Vantor::textInstances.clear();
  VantorTest::AddViewCamera(kUICamera, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, width,
                            height);
  picture = {static_cast<f32>(width) * 0.5f, static_cast<f32>(height) * 0.5f, static_cast<f32>(width),
             static_cast<f32>(height)};
  Quor::UISystemLink link;
  link.world = world;
  link.input = [this]() -> IInput* { return &input; };
  link.simulationRuns = [this] { return running; };
  link.picture = [this] { return picture; };
  system = std::make_unique<Quor::UISystem>(link);
  system->Init();
}

UIWorld::~UIWorld() {
  system->Shutdown();
  system.reset();
  Vantor::textInstances.clear();
}

void UIWorld::Place(u64 id, f32 x, f32 y, f32 z, f32 w, f32 h) {
  Quor::Transform* t = Get<Quor::Transform>(id);
  t->SetPosition({x, y, z});
  t->SetScale({w, h, 1.0f});
}

void UIWorld::Frame(f32 px, f32 py, int left) {
  // Turns picture pixels with y up into a mouse position with y down: in the default 1600 x 900
  // picture, (100, 50) becomes (900, 400).
  input.MoveTo(picture.centreX + px, picture.centreY - py);
  input.SetLeft(left);
  system->Update();
}

void UIWorld::Register(const Texture& texture, u32 glId, i32 width, i32 height) {
  Vantor::TextureEntry entry;
  entry.glId = glId;
  entry.slot = 0;
  entry.aspect = static_cast<f32>(width) / static_cast<f32>(height);
  entry.name = texture.path;
  Vantor::textureRegistry[Vantor::nextTextureKey++] = entry;
}

}  // namespace UITest
