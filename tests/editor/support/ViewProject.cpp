// The view windows' test fixture (see ViewProject.h).
#include "tests/editor/support/ViewProject.h"

#include "core/MathFunctions.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/ImController.h"
#include "editor/ImGameScene.h"
#include "editor/ImViewScene.h"
#include "editor/ItemProbe.h"
#include "graphics/LightsCameras.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "platform/KeyCodes.h"

namespace EditorTest {

using namespace Quor;

// Builds from the bottom up: project, renderer tables, scenes, then the editor, whose link takes
// raw pointers to members that must outlive it.
void ViewProject::SetUp() {
  SceneProject::SetUp();
  EditorImGui::Layout().ResetToDefaults();
  // Indexing by key inserts the entry, so both framebuffers are listed although no GL object
  // stands behind them. TearDown erases the same keys, since these tables are global and outlast
  // the fixture.
  Vantor::frameBuffers[Vantor::kGameViewFrameBuffer] = nullptr;
  Vantor::frameBuffers[Vantor::kEditorViewFrameBuffer] = nullptr;
  Vantor::frameBufferCameras[Vantor::kGameViewFrameBuffer] = {};
  Vantor::frameBufferCameras[Vantor::kEditorViewFrameBuffer] = {};
  Vantor::RenderCamera record;
  record.width = 1600;
  record.height = 900;
  editorCamera = Vantor::AddCamera(record, 0);
  Vantor::AttachFrameBufferCamera(Vantor::kEditorViewFrameBuffer, editorCamera, false);
  scenes->Init(0);
  mainScene = scenes->CreateScene("Main");
  ASSERT_NE(mainScene, 0u);
  // The second Init needs the id that CreateScene returned, so it can't be merged with the first.
  scenes->Init(mainScene);
  EditorLink link;
  link.world = world;
  link.scenes = scenes.get();
  link.resources = resources.get();
  link.window = &window;
  link.input = &input;
  link.title = &title;
  link.editorShown = &editorShown;
  link.spatialTree = &tree;
  editor = std::make_unique<EditorSystem>(link);
  editor->Init();
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  Editor::ItemProbe::Enable(true);
  // With the probe already on, this first frame lays out the windows, so a test can look up items
  // and picture rectangles at once.
  Frame();
}

// gtest runs this even when an ASSERT in SetUp returned early, hence the null checks. The editor
// goes before the scenes, camera and tables it was built on.
void ViewProject::TearDown() {
  ReleaseAll();
  Editor::ItemProbe::Enable(false);
  if (editor) editor->Shutdown();
  editor.reset();
  if (scenes) scenes->Shutdown();
  Vantor::RemoveCamera(editorCamera);
  Vantor::frameBuffers.erase(Vantor::kGameViewFrameBuffer);
  Vantor::frameBuffers.erase(Vantor::kEditorViewFrameBuffer);
  Vantor::frameBufferCameras.erase(Vantor::kGameViewFrameBuffer);
  Vantor::frameBufferCameras.erase(Vantor::kEditorViewFrameBuffer);
  SceneProject::TearDown();
}

void ViewProject::Frame(const std::function<void()>& before) {
  if (before) before();
  editor->DrawFrame();
  // Cleared after the draw, so a key inserted by the test or by `before` is seen in exactly one
  // frame.
  input.pressed.clear();
}

void ViewProject::Drag(ImVec2 from, ImVec2 to, int steps, int button) {
  MouseTo(from);
  Frame();
  MouseButton(button, true);
  Frame();
  // Starting at 1 makes the last move land exactly on `to`: from x 100 to 200 in 4 steps gives
  // 125, 150, 175, 200. With 0 steps the button is released at `from`.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    MouseTo(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    Frame();
  }
  MouseButton(button, false);
  Frame();
}

void ViewProject::Click(ImVec2 at, int button) {
  MouseTo(at);
  Frame();
  MouseButton(button, true);
  Frame();
  MouseButton(button, false);
  Frame();
}

void ViewProject::ClickItem(const std::string& label) {
  ImVec2 min;
  ImVec2 max;
  // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
  ASSERT_TRUE(Editor::ItemProbe::Find(label, &min, &max)) << "no item \"" << label << "\" was drawn";
  Click(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
}

// Goes through ImGui's IO alone; code that asks the engine's input needs `input.pressed` instead.
void ViewProject::Tap(u32 virtualKey) {
  Key(virtualKey, true);
  Frame();
  Key(virtualKey, false);
  Frame();
}

// The casts are unchecked, so each title must stay paired with its window class.
Editor::ImViewScene& ViewProject::Viewport() { return *static_cast<Editor::ImViewScene*>(editor->FindWindow("Viewport")); }
Editor::ImGameScene& ViewProject::Game() { return *static_cast<Editor::ImGameScene*>(editor->FindWindow("Game")); }
Editor::ImController& ViewProject::Controller() {
  return *static_cast<Editor::ImController*>(editor->FindWindow("Controller"));
}

Vantor::RenderCamera& ViewProject::Camera() { return *Vantor::GetCamera(editorCamera); }

ImVec2 ViewProject::OnScreen(const Core::Math::Vec3& p) {
  Vantor::RenderCamera& cam = Camera();
  const Core::Math::Mat4x4 view = Vantor::LookAt(cam.eye, cam.target);
  const Core::Math::Mat4x4 clip = Vantor::MultiplyColumnMajor(cam.GetProjectionMatrix(), view);
  const Core::Math::Vec4 c = Vantor::TransformColumnMajor(clip, Core::Math::Vec4(p.x, p.y, p.z, 1.0f));
  const Editor::ImViewScene& v = Viewport();
  // Dividing by w gives -1 to 1 on both axes, and y is flipped because screen y grows downwards.
  // For (0.5, 0.5) in an 800 x 400 picture at (100, 50), the result is (700, 150). The point must
  // lie in front of the camera.
  return ImVec2(v.imagePosition.x + (c.x / c.w * 0.5f + 0.5f) * v.imageSize.x,
                v.imagePosition.y + (0.5f - c.y / c.w * 0.5f) * v.imageSize.y);
}

void ViewProject::Select(std::initializer_list<u64> ids) {
  for (const u64 id : ids) Zolt::World::AddComponent<Tag_Selected>(world, id);
}

}  // namespace EditorTest
