// The editor's system: the frame, the history, the shortcuts, the menus and the scene actions.
#include "editor/EditorSystem.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "editor/DockLayout.h"
#include "editor/EditorEvents.h"
#include "editor/EditorImGui.h"
#include "editor/Icons.h"
#include "editor/ImAnimator.h"
#include "editor/ImBTEditor.h"
#include "editor/ImController.h"
#include "editor/ImFileSystem.h"
#include "editor/ImGameScene.h"
#include "editor/ImHierarchy.h"
#include "editor/ImInspector.h"
#include "editor/ImOutput.h"
#include "editor/ImProfiler.h"
#include "editor/ImSettings.h"
#include "editor/ImViewScene.h"
#include "editor/PopUp.h"
#include "editor/Widgets.h"
#include "engine/Engine.h"
#include "engine/IWindow.h"
#include "engine/SystemGroups.h"
#include "resources/ResourceManager.h"
#include "scene/PlayEvents.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scripting/ScriptEvents.h"

namespace Quor {

using namespace Editor;

namespace {

// Runs the editor around one scene. While the editor is shown, each frame draws the menus and
// windows and then reads the shortcuts. Save requests and menu picks travel as events to the
// static handlers, which get the system back through their context pointer. Edits come in as
// commands through OnUndoRedo or as direct edits through MarkModified, and RefreshModified folds
// both into `modified`, which decides whether leaving the scene asks first. Questions are posted
// as pop-ups whose callbacks carry on the action later, so they capture what they need by value.
// Init has to come before any frame is drawn.
constexpr const char* kSceneExtension = ".scene";
constexpr const char* kUnsavedQuestion = "Scene has been modified but not saved.\n\nAre You Sure?";
constexpr const char* kPleaseWait = "Please Wait...";

// Virtual keys of the shortcuts.
constexpr u32 kKeyS = 0x53;
constexpr u32 kKeyZ = 0x5A;
constexpr u32 kKeyY = 0x59;

}  // namespace

// The handlers are live from here on, before Init, and hold `this` as their context, so the object
// must stay at its address while it is subscribed.
EditorSystem::EditorSystem(EditorLink link) : menuBar(), m_Link(link) {
  m_Subscriptions.Add<MenuBarSelectEvent>(&EditorSystem::OnMenuBarSelect, this);
  m_Subscriptions.Add<UndoRedoEvent>(&EditorSystem::OnUndoRedo, this);
  m_Subscriptions.Add<WindowCloseEvent>(&EditorSystem::OnWindowClose, this);
  m_Subscriptions.Add<FirstPlay>(&EditorSystem::OnFirstPlay, this);
  m_Subscriptions.Add<LastStop>(&EditorSystem::OnLastStop, this);
}

EditorSystem::~EditorSystem() {
  // After an explicit Shutdown the flag is false, so the teardown does not run twice.
  if (m_Initialised) Shutdown();
}

// The slot number sets both the order of drawing and the order of destruction. A new window needs
// a new slot here and a larger kWindowCount, since indexing past the array's end is undefined.
EditorSystem::WindowTable EditorSystem::CreateWindows(EditorSystem* owner) {
  WindowTable table;
  table[0] = std::make_unique<ImGameScene>(owner);
  table[1] = std::make_unique<ImViewScene>(owner);
  table[2] = std::make_unique<ImInspector>(owner);
  table[3] = std::make_unique<ImProfiler>(owner);
  table[4] = std::make_unique<ImOutput>(owner);
  table[5] = std::make_unique<ImFileSystem>(owner);
  table[6] = std::make_unique<ImHierarchy>(owner);
  table[7] = std::make_unique<ImController>(owner);
  table[8] = std::make_unique<ImBTEditor>(owner);
  table[9] = std::make_unique<ImAnimator>(owner);
  table[10] = std::make_unique<ImSettings>(owner);
  table[11] = std::make_unique<PopUpOverlay>(owner);
  return table;
}

void EditorSystem::Init() {
  if (m_Initialised) return;
  m_Windows = CreateWindows(this);
  // The window hands out a pointer to its handle, so both the window and that pointer are checked
  // before it is read.
  SDL_Window** handle = m_Link.window != nullptr ? m_Link.window->GetNativeHandle() : nullptr;
  nativeWindow = handle != nullptr ? *handle : nullptr;
  EditorImGui::Init(nativeWindow);
  for (const auto& window : m_Windows) EditorImGui::Layout().Track(window.get());
  if (m_Link.window != nullptr) m_Link.window->SetEventHook(&EditorImGui::EventHook, nullptr);
  // The Editor menu takes the name and the `open` flag's address of each closable window, so the
  // windows must exist by now.
  BuildMenus();
  m_Initialised = true;
}

void EditorSystem::Shutdown() {
  // Unhooked first, so that no window event reaches the ImGui layer while it is being taken down.
  if (m_Link.window != nullptr && m_Initialised) m_Link.window->SetEventHook(nullptr, nullptr);
  // The slots stay in the table as null pointers, which is why the loops over m_Windows test each
  // one. The windows go before the ImGui layer stops.
  for (auto& window : m_Windows) window.reset();
  m_Subscriptions.Clear();
  // The Editor menu's check marks point at the windows' flags.
  menuBar.children.clear();
  openList.reset();
  m_OpenListScenes.clear();
  if (m_Initialised) EditorImGui::Shutdown();
  m_Initialised = false;
}

void EditorSystem::Update() {
  if (m_Initialised && m_Link.EditorShown()) DrawFrame();
}

void EditorSystem::DrawFrame() {
  if (!m_Initialised) return;
  const i32 width = m_Link.window != nullptr ? m_Link.window->GetWidth() : 0;
  const i32 height = m_Link.window != nullptr ? m_Link.window->GetHeight() : 0;
  EditorImGui::BeginFrame(width, height);

  // Read once for the whole frame: loads can finish at any moment, and opening and closing the
  // modal must rest on the same answer.
  const bool loading = m_Link.resources != nullptr && m_Link.resources->loadsInFlight.load() != 0;
  if (loading) ImGui::OpenPopup(kPleaseWait);
  if (ImGui::BeginPopupModal(kPleaseWait, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
    if (loading) {
      // The spinner steps every 0.05 seconds and turns once in 0.2. At 0.32 seconds the division
      // gives 6.4, cut to 6, and 6 & 3 is 2, which picks '-'.
      const char spinner = "|/-\\"[static_cast<int>(ImGui::GetTime() / 0.05) & 3];
      ImGui::Text("Loading Resources... %c", spinner);
    } else {
      // CloseCurrentPopup acts on the pop-up being built, so it has to be called between
      // BeginPopupModal and EndPopup.
      ImGui::CloseCurrentPopup();
    }
    // ImGui wants EndPopup whenever BeginPopupModal returned true, also in the frame that closes
    // the modal.
    ImGui::EndPopup();
  }

  DrawMenuBar();
  for (const auto& window : m_Windows) {
    if (window) window->Update();
  }
  // Without a window both sizes are 0, and the display size is then left as it was.
  if (width > 0 && height > 0) {
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  }
  EditorImGui::EndFrame();
  // Runs after the windows were drawn, so an undo changes the scene between two frames of the
  // editor and not halfway through one. ImGui keeps the key states until its next frame starts.
  HandleShortcuts();
}

bool EditorSystem::Playing() const { return m_Link.scenes != nullptr && m_Link.scenes->playing; }

void EditorSystem::HandleShortcuts() {
  // This method is public and can be called with no ImGui layer running; GetIO needs a context.
  if (ImGui::GetCurrentContext() == nullptr || Playing()) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.KeyCtrl || TextFieldHasKeyboard()) return;
  // While the right button flies the viewport's camera, Ctrl and S steer it.
  const auto* viewport = dynamic_cast<const ImViewScene*>(FindWindow("Viewport"));
  // A missing window, or one of another type under that title, gives null here and does not block
  // the shortcuts.
  if (viewport != nullptr && viewport->Flying()) return;
  // A negative index means the key has no ImGui counterpart; each use tests for that before asking
  // ImGui.
  const int s = EditorImGui::KeyIndex(kKeyS);
  const int z = EditorImGui::KeyIndex(kKeyZ);
  const int y = EditorImGui::KeyIndex(kKeyY);
  // No key repeat, so holding Ctrl+S saves once and not on every repeat. Undo and redo below do
  // repeat.
  const bool sPressed = s >= 0 && ImGui::IsKeyPressed(s, false);
  // Shift is tested first, because Ctrl+Shift+S also counts as a press of S and would otherwise
  // end in a plain save.
  if (sPressed && io.KeyShift) {
    Core::Event::Publish(MenuBarSelectEvent{"Save Scene As..."});
  } else if (sPressed) {
    RequestSave();
  } else if (z >= 0 && ImGui::IsKeyPressed(z, true)) {
    Undo();
  } else if (y >= 0 && ImGui::IsKeyPressed(y, true)) {
    Redo();
  }
}

// A step can reach the save point or leave it, so the flag is worked out again. With a save after
// three commands, one undo sets `modified` and the redo clears it, provided there was no direct
// edit.
void EditorSystem::Undo() {
  m_History.Undo();
  RefreshModified();
}

void EditorSystem::Redo() {
  m_History.Redo();
  RefreshModified();
}

// A direct edit is not in the history, so no undo can take it back: `modified` then stays set even
// at the save point, until MarkClean drops m_DirectEdits.
void EditorSystem::RefreshModified() { modified = !m_History.AtSavePoint() || m_DirectEdits; }

void EditorSystem::MarkClean() {
  m_History.MarkSaved();
  m_DirectEdits = false;
  RefreshModified();
}

void EditorSystem::MarkModified() {
  m_DirectEdits = true;
  RefreshModified();
}

bool EditorSystem::OnUndoRedo(void* context, UndoRedoEvent event) {
  auto* self = static_cast<EditorSystem*>(context);
  // Record takes over the command and also executes it, so the publisher must not execute it as
  // well. The flag is refreshed whether or not the command succeeded.
  const bool executed = self->m_History.Record(std::move(event.command));
  self->RefreshModified();
  return executed;
}

// Dispatches on the item's label, so the strings here and in BuildMenus must change together.
// Labels with an icon in front are found by substring, and any label containing "Undo" that gets
// that far down the chain would undo.
bool EditorSystem::OnMenuBarSelect(void* context, MenuBarSelectEvent event) {
  auto* self = static_cast<EditorSystem*>(context);
  const std::string& name = event.name;
  if (name == "Quit Quor") {
    // Quitting takes the same path as closing the window, and so gets the same question about
    // unsaved changes.
    Core::Event::Publish(WindowCloseEvent{});
  } else if (name == "New Scene") {
    // The question callback below keeps its own copy of this lambda, because it runs after this
    // handler has returned.
    const auto askName = [self] {
      PostPopUp(PopUpData::StringInput(std::string(Icons::WindowMaximize) + " New Scene", "Choose a scene name...",
                                       [self](std::string answer) { self->CreateNewScene(answer); }));
    };
    if (self->modified) {
      PostPopUp(PopUpData::Message("Creating a new scene...", kUnsavedQuestion, [askName](bool yes) {
        if (yes) askName();
      }));
    } else {
      askName();
    }
  } else if (name == "Save Scene") {
    self->SaveScene();
  } else if (name == "Save Scene As...") {
    PostPopUp(PopUpData::StringInput("Save Scene As", "Choose a scene name...",
                                     [self](std::string answer) { self->SaveSceneAs(answer); }));
  } else if (name.find("Undo") != std::string::npos) {
    self->Undo();
  } else if (name.find("Redo") != std::string::npos) {
    self->Redo();
  } else if (name.find("Reload Script") != std::string::npos) {
    Core::Event::Publish(ReloadScript{});
  }
  return false;
}

bool EditorSystem::OnWindowClose(void* context, WindowCloseEvent) {
  auto* self = static_cast<EditorSystem*>(context);
  IWindow* window = self->m_Link.window;
  // A hidden editor draws no frames, so a question could not be shown or answered; the window is
  // closed directly, even with unsaved edits.
  if (!self->m_Link.EditorShown() || !self->modified) {
    if (window != nullptr) window->Close();
    return false;
  }
  PostPopUp(PopUpData::Message("Closing Quor...", kUnsavedQuestion, [window](bool yes) {
    if (yes && window != nullptr) window->Close();
  }));
  return false;
}

void EditorSystem::RequestSave() { Core::Event::Publish(MenuBarSelectEvent{"Save Scene"}); }

void EditorSystem::ShowMessage(const std::string& title, const std::string& text) {
  PostPopUp(PopUpData::Message(title, text));
}

bool EditorSystem::SaveScene() {
  bool saved = m_Link.scenes != nullptr && m_Link.scenes->SaveCurrentScene();
  // SaveAllPrefabs stands on the left of && so that it runs even when the scene failed. The other
  // way round, short-circuiting would skip the prefabs.
  saved = SaveAllPrefabs() && saved;
  if (saved) {
    MarkClean();
    return true;
  }
  Core::Log::App()->error("The scene was not saved whole; it stays marked as modified");
  ShowMessage("Save Scene", "The scene, a sub-scene or a prefab could not be written, so the scene\n"
                            "stays marked as modified. The log says which file and why.");
  return false;
}

void EditorSystem::RequestSceneChange(u64 guid) {
  // Holds the GUID by value and is copied into the pop-up's callback, so the check is made again
  // when the user answers; the scene may have been unregistered while the question was open.
  const auto registered = [this, guid] {
    if (m_Link.resources == nullptr) return false;
    const auto found = m_Link.resources->guidsByExtension.find(kSceneExtension);
    return found != m_Link.resources->guidsByExtension.end() && found->second.count(guid) != 0;
  };
  if (!registered()) {
    Core::Log::App()->warn("The scene {0} is no longer registered; it is not opened", guid);
    return;
  }
  if (!modified) {
    SwitchToScene(guid);
    return;
  }
  PostPopUp(PopUpData::Message("Changing scene...", kUnsavedQuestion, [this, guid, registered](bool yes) {
    if (yes && registered()) SwitchToScene(guid);
  }));
}

// Leaves only a request in pendingScene; the scene itself is not changed here. The title and the
// clean state are set ahead of the switch, so unsaved edits must have been dealt with before this
// call.
void EditorSystem::SwitchToScene(u64 guid) {
  if (m_Link.scenes != nullptr) m_Link.scenes->pendingScene = guid;
  SetSceneTitle(guid);
  MarkClean();
}

void EditorSystem::SetSceneTitle(u64 guid) {
  if (m_Link.window == nullptr || m_Link.resources == nullptr) return;
  const std::shared_ptr<Resource> scene = m_Link.resources->FindResource(guid);
  if (!scene) return;
  // Without a configured title the window shows just the separator and the path.
  const std::string title = m_Link.title != nullptr ? *m_Link.title : std::string();
  m_Link.window->SetTitle(title + " - " + scene->path);
}

void EditorSystem::CreateNewScene(const std::string& name) {
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    ShowMessage("New Scene", "\"" + name + "\" cannot name a scene: " + problem + ".");
    return;
  }
  // A GUID of 0 stands for failure, and a missing scene manager is reported the same way.
  const u64 guid = m_Link.scenes != nullptr ? m_Link.scenes->CreateScene(name) : 0;
  if (guid == 0) {
    ShowMessage("New Scene", "The scene \"" + name + "\" could not be made; the log says why.");
    return;
  }
  if (m_Link.scenes != nullptr) m_Link.scenes->pendingScene = guid;
  Core::Event::Publish(ResourceChangedEvent{});
  SetSceneTitle(guid);
  MarkClean();
}

void EditorSystem::SaveSceneAs(const std::string& name) {
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    ShowMessage("Save Scene As", "\"" + name + "\" cannot name a scene: " + problem + ".");
    return;
  }
  if (m_Link.scenes == nullptr) return;
  // For the name "Town" this is kSceneFolder followed by "Town.scene". It has to match the path
  // SaveCurrentSceneAs writes to, or the two checks below look at the wrong file.
  const std::string path = kSceneFolder + name + kSceneExtension;
  const std::shared_ptr<Scene> current = m_Link.scenes->GetCurrentScene();
  // Saving under the scene's own name is a plain save; going on would ask whether the scene may
  // replace itself.
  if (current && current->path == path) {
    SaveScene();
    return;
  }
  if (Core::PathExists(path)) {
    PostPopUp(PopUpData::Message("Save Scene As", "The scene \"" + name + "\" exists already.\n\nReplace it?",
                                 [this, name](bool yes) {
                                   if (yes) WriteSceneAs(name);
                                 }));
    return;
  }
  WriteSceneAs(name);
}

void EditorSystem::WriteSceneAs(const std::string& name) {
  if (m_Link.scenes == nullptr) return;
  const u64 guid = m_Link.scenes->SaveCurrentSceneAs(name);
  if (guid == 0) {
    ShowMessage("Save Scene As", "The scene could not be written as \"" + name + "\"; the log says why.");
    return;
  }
  // The result is kept for later, because SwitchToScene marks everything clean and the failure
  // must be applied after that.
  const bool prefabsSaved = SaveAllPrefabs();
  Core::Event::Publish(ResourceChangedEvent{});
  SwitchToScene(guid);
  if (!prefabsSaved) {
    // Must follow SwitchToScene, whose MarkClean would wipe the mark again.
    MarkModified();
    ShowMessage("Save Scene As", "The scene was written, but a prefab could not be, so the scene stays\n"
                                 "marked as modified. The log says which file and why.");
  }
}

void EditorSystem::BuildMenus() {
  menuBar.children.clear();
  MenuList scene("Scene");
  scene.AddItem("New Scene");
  // Kept so that DrawMenuBar can refill the sub-menu without building the whole menu bar again.
  openList = scene.AddList(MenuList("Open..."));
  scene.AddSeparator();
  scene.AddItem("Save Scene");
  scene.AddItem("Save Scene As...");
  scene.AddSeparator();
  scene.AddItem("Quit Quor", "Alt-F4");

  MenuList edit("Edit");
  edit.AddItem(std::string(Icons::Undo) + " Undo", "Ctrl-Z");
  edit.AddItem(std::string(Icons::Redo) + " Redo", "Ctrl-Y");
  edit.AddSeparator();
  edit.AddItem(std::string(Icons::Refresh) + " Reload Script");

  MenuList editor("Editor");
  for (const auto& window : m_Windows) {
    if (window && window->closable) editor.AddItem(window->Name(), nullptr, &window->open);
  }

  MenuList help("Help");
  help.AddItem(std::string(Icons::HelpOutline) + " About");

  menuBar.AddList(scene);
  menuBar.AddList(edit);
  menuBar.AddList(editor);
  menuBar.AddList(help);
  // Forgetting the old GUIDs makes the next DrawMenuBar fill the new, empty list.
  m_OpenListScenes.clear();
}

void EditorSystem::DrawMenuBar() {
  if (m_Link.resources != nullptr && openList) {
    // Stands in when no scene is registered, so that losing the last scene file still counts as a
    // change and empties the list.
    static const std::unordered_set<u64> kNone;
    const auto found = m_Link.resources->guidsByExtension.find(kSceneExtension);
    const std::unordered_set<u64>& scenes = found != m_Link.resources->guidsByExtension.end() ? found->second : kNone;
    // Equal sizes and every registered GUID found in the old list mean the same set. With {1, 2,
    // 3} registered and {1, 2, 4} listed the sizes agree, but 3 is missing and the list is
    // rebuilt. The binary search relies on m_OpenListScenes being sorted.
    bool changed = scenes.size() != m_OpenListScenes.size();
    for (auto it = scenes.begin(); !changed && it != scenes.end(); ++it) {
      changed = !std::binary_search(m_OpenListScenes.begin(), m_OpenListScenes.end(), *it);
    }
    if (changed) {
      m_OpenListScenes.assign(scenes.begin(), scenes.end());
      std::sort(m_OpenListScenes.begin(), m_OpenListScenes.end());
      std::vector<std::pair<std::string, u64>> entries;
      for (const u64 guid : m_OpenListScenes) {
        const std::shared_ptr<Resource> resource = m_Link.resources->FindResource(guid);
        if (!resource) continue;
        entries.emplace_back(std::filesystem::path(resource->path).stem().string(), guid);
      }
      // Pairs sort by name and then by GUID, so scenes with the same file name keep a fixed order.
      std::sort(entries.begin(), entries.end());
      openList->children.clear();
      for (const auto& [stem, guid] : entries) {
        // A lambda cannot capture a structured binding in C++17, hence the plain copy.
        const u64 target = guid;
        openList->AddItem(stem)->callback = [this, target] { RequestSceneChange(target); };
      }
    }
  }
  menuBar.Draw();
}

// Returns null before Init and after Shutdown too, when the slots are empty.
ImWindow* EditorSystem::FindWindow(std::string_view title) const {
  for (const auto& window : m_Windows) {
    if (window && title == window->Name()) return window.get();
  }
  return nullptr;
}

bool EditorSystem::OnFirstPlay(void* context, FirstPlay) {
  auto* self = static_cast<EditorSystem*>(context);
  // Play saved the scene: what the files hold is the scene as it is now.
  self->MarkClean();
  // Taken after MarkClean, so the snapshot is of a history already marked as saved, which is what
  // Stop brings back.
  self->m_PlaySnapshot = self->m_History.Take();
  self->m_HavePlaySnapshot = true;
  return false;
}

bool EditorSystem::OnLastStop(void* context, LastStop) {
  auto* self = static_cast<EditorSystem*>(context);
  // A stop without a recorded play leaves the history alone; restoring an empty snapshot would
  // lose it.
  if (!self->m_HavePlaySnapshot) return false;
  // Stop reloads the scene from the files saved at play: the history goes back to that moment.
  self->m_History.Restore(std::move(self->m_PlaySnapshot));
  self->m_PlaySnapshot = CommandHistory::Snapshot{};
  self->m_HavePlaySnapshot = false;
  // Direct edits made during play went into the world that Stop throws away, so they no longer
  // count.
  self->m_DirectEdits = false;
  self->RefreshModified();
  return false;
}

// The link holds addresses of the engine's members, so the engine must outlive the system. Title
// and Editor are passed as pointers for the same reason that a later change, such as F1, shows up
// without building the link again.
void RegisterEditor() {
  SetEditorSystemFactory([](QuorEngine& engine) -> std::unique_ptr<Zolt::System> {
    EditorLink link;
    link.world = engine.World();
    link.scenes = &engine.sceneManager;
    link.resources = &engine.resourceManager;
    link.window = engine.window.get();
    link.input = engine.GetInput();
    link.title = &engine.config.Title;
    link.editorShown = &engine.config.Editor;
    link.engine = &engine;
    link.spatialTree = &engine.spatialTree;
    return std::make_unique<EditorSystem>(link);
  });
}

}  // namespace Quor
