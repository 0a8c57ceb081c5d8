// The editor test helpers (see EditorFrames.h).
#include "tests/editor/support/EditorFrames.h"

#include <imgui_internal.h>

#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/ItemProbe.h"
#include "editor/PopUp.h"
#include "platform/KeyCodes.h"
#include "scene/SceneManager.h"

namespace EditorTest {

using namespace Quor;

void MouseTo(ImVec2 position) { ImGui::GetIO().MousePos = position; }

void MouseButton(int button, bool down) { ImGui::GetIO().MouseDown[button] = down; }

void Key(u32 virtualKey, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  const int index = EditorImGui::KeyIndex(virtualKey);
  if (index >= 0) io.KeysDown[index] = down;
  if (virtualKey == Platform::Key::Control) io.KeyCtrl = down;
  if (virtualKey == Platform::Key::Shift) io.KeyShift = down;
  if (virtualKey == Platform::Key::Alt) io.KeyAlt = down;
}

void Ctrl(bool down) { Key(Platform::Key::Control, down); }
void Shift(bool down) { Key(Platform::Key::Shift, down); }

void Type(const char* text) { ImGui::GetIO().AddInputCharactersUTF8(text); }

void ReleaseAll() {
  ImGuiIO& io = ImGui::GetIO();
  for (bool& k : io.KeysDown) k = false;
  for (bool& b : io.MouseDown) b = false;
  io.KeyCtrl = io.KeyShift = io.KeyAlt = false;
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

void HeadlessImGui::SetUp() {
  folder = std::make_unique<TestSupport::AssetsFolder>();
  EditorImGui::Layout().ResetToDefaults();
  EditorImGui::Init(nullptr);
  ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 900.0f);
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  Editor::ItemProbe::Enable(true);
}

void HeadlessImGui::TearDown() {
  Editor::ItemProbe::Enable(false);
  EditorImGui::Shutdown();
  folder.reset();
}

void HeadlessImGui::Frame(const std::function<void()>& body) {
  EditorImGui::BeginFrame(1600, 900);
  if (body) body();
  EditorImGui::EndFrame();
}

void HeadlessImGui::Click(ImVec2 at, const std::function<void()>& body, int button) {
  MouseTo(at);
  Frame(body);
  MouseButton(button, true);
  Frame(body);
  MouseButton(button, false);
  Frame(body);
}

void EditorProject::SetUp() {
  SceneProject::SetUp();
  EditorImGui::Layout().ResetToDefaults();
  // The scene manager is active while the scene is made, so its sub-scene is loaded with it.
  scenes->Init(0);
  mainScene = scenes->CreateScene("Main");
  ASSERT_NE(mainScene, 0u);
  scenes->Init(mainScene);
  EditorLink link;
  link.world = world;
  link.scenes = scenes.get();
  link.resources = resources.get();
  link.window = &window;
  link.title = &title;
  link.editorShown = &editorShown;
  editor = std::make_unique<EditorSystem>(link);
  editor->Init();
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  Editor::ItemProbe::Enable(true);
  Frame();
}

void EditorProject::TearDown() {
  Editor::ItemProbe::Enable(false);
  if (editor) editor->Shutdown();
  editor.reset();
  if (scenes) scenes->Shutdown();
  SceneProject::TearDown();
}

void EditorProject::Frame(const std::function<void()>& before) {
  if (before) before();
  editor->DrawFrame();
}

void EditorProject::Click(ImVec2 at, int button) {
  MouseTo(at);
  Frame();
  MouseButton(button, true);
  Frame();
  MouseButton(button, false);
  Frame();
}

void EditorProject::ClickItem(const std::string& label, int button) {
  ImVec2 min;
  ImVec2 max;
  ASSERT_TRUE(Editor::ItemProbe::Find(label, &min, &max)) << "no item \"" << label << "\" was drawn";
  Click(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), button);
}

Editor::PopUpOverlay& EditorProject::Overlay() {
  return *static_cast<Editor::PopUpOverlay*>(editor->Windows()[11].get());
}

void EditorProject::Answer(bool ok) {
  const u32 key = ok ? Platform::Key::Return : Platform::Key::Escape;
  Frame();  // the modal opens
  Key(key, true);
  Frame();
  Key(key, false);
  Frame();
}

}  // namespace EditorTest
