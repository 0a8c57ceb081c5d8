// Quor::EditorSystem, the editor group's one system: it owns the whole editor. The ImGui layer
// (editor/EditorImGui.h), the main menu (editor/Menu.h), the twelve editor windows, the undo
// history of editing commands (editor/CommandHistory.h), the unsaved-changes flag, the editor's
// keyboard shortcuts and the scene file actions New Scene, Open, Save Scene and Save Scene As.
// It runs after the frame group, so it draws ImGui over the frame the renderer finished, and only
// while the editor is shown (Config "Editor", which F1 flips); while it is hidden no ImGui frame
// is started and the shortcuts are off.
//
// Unsaved changes. `modified` is true while the scene differs from its files: after any recorded
// command, unless the history is back at the state it was saved in (undoing to the save point
// clears it, redoing away sets it again), and after any direct edit that is not a command
// (MarkModified). Save Scene clears it only when the scene, its sub-scenes and the prefabs were
// all written; a failed save keeps it and says so in a pop-up. New Scene, opening another scene
// and closing the program ask first while it is set; Save Scene As writes the scene in the world,
// every sub-scene with its edits, under the new name, asking before it replaces an existing
// scene. Names typed for files pass Core::IsValidFileName, else a message and no file.
//
// Play. Entering play mode saves the scene (the scene manager does), so the scene is saved then;
// commands recorded during play act on the play-time world, which Stop throws away: the history
// is put back as it was when play began, and the commands recorded meanwhile are dropped.
//
// Shortcuts (HandleShortcuts, at the end of each editor frame; off while playing, paused play
// included, and while a text field has the keyboard, so Ctrl+Z and Ctrl+Y there belong to the
// field, and while the viewport's camera flies, whose keys Ctrl and S are): with Ctrl held, the
// first that applies of: Shift+S pressed this frame announces "Save Scene As..."; S pressed this
// frame saves; Z with key repeat undoes; Y with key repeat redoes.
//
// Everything here runs on the main thread.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Event.h"
#include "core/Types.h"
#include "core/WindowEvents.h"
#include "ecs/System.h"
#include "editor/CommandHistory.h"
#include "editor/EditorLink.h"
#include "editor/ICommand.h"
#include "editor/ImWindow.h"
#include "editor/Menu.h"

struct SDL_Window;
struct FirstPlay;
struct LastStop;

namespace Quor {

class EditorSystem final : public Zolt::System {
public:
  // Slots of the window table.
  static constexpr u32 kWindowCount = 12;
  using WindowTable = std::array<std::unique_ptr<Editor::ImWindow>, kWindowCount>;

  // An empty history and window table, the menu bar without menus, and the subscriptions, in
  // this order: OnMenuBarSelect to MenuBarSelectEvent, OnUndoRedo to UndoRedoEvent,
  // OnWindowClose to WindowCloseEvent; then the play handlers (FirstPlay, LastStop).
  explicit EditorSystem(EditorLink link = {});
  // Releases the windows, the menus and every command still held; unsubscribes what is left.
  ~EditorSystem() override;
  EditorSystem(const EditorSystem&) = delete;
  EditorSystem& operator=(const EditorSystem&) = delete;

  // Creates the windows, starts the ImGui layer on the window's native handle (none: without
  // back-ends), hooks the layer into the window's events, builds the menus.
  void Init() override;
  // Destroys the windows in table order, drops the subscriptions, stops the ImGui layer.
  void Shutdown() override;
  // DrawFrame while the editor is shown.
  void Update() override;

  // One editor frame: the layer's frame start, the "Please Wait..." modal while resources load,
  // the menu bar, the twelve windows in table order, the display size, the render, the shortcuts.
  void DrawFrame();
  // The editor shortcuts (see above).
  void HandleShortcuts();
  // One step back or forward in the history.
  void Undo();
  void Redo();

  // UndoRedoEvent: records and executes the command; returns what Execute returned.
  static bool OnUndoRedo(void* context, Editor::UndoRedoEvent event);
  // MenuBarSelectEvent: the menu actions; returns false.
  static bool OnMenuBarSelect(void* context, Editor::MenuBarSelectEvent event);
  // WindowCloseEvent: closes the window, or asks first while `modified` is set and the editor is
  // shown; returns false.
  static bool OnWindowClose(void* context, WindowCloseEvent event);

  // Announces "Save Scene" (as Ctrl+S and the hierarchy's Save do).
  void RequestSave();
  // The action of an "Open..." item: switches to the scene `guid` at the end of the frame (asking
  // first while `modified` is set). A GUID that is no longer a registered scene does nothing.
  void RequestSceneChange(u64 guid);
  // The answer of the New Scene pop-up: makes the scene `name` and switches to it.
  void CreateNewScene(const std::string& name);
  // The answer of the Save Scene As pop-up: writes the scene under `name` (asking first when a
  // scene of that name exists) and switches to it.
  void SaveSceneAs(const std::string& name);
  // Sets the window's title to Config "Title", " - " and the scene's path.
  void SetSceneTitle(u64 guid);
  // Saves the scene, its sub-scenes and every prefab; true when all were written. Clears
  // `modified` then; otherwise logs, keeps it and shows a message.
  bool SaveScene();

  // A direct edit that is not a command changed the scene (names, tags, layers, added
  // components, reordering, new sub-scenes, prefab actions): `modified` stays set until the next
  // save.
  void MarkModified();

  // The twelve windows in table order (Game, Viewport, Inspector, Profiler, Output, FileSystem,
  // Hierarchy, Controller, AI Behavior Tree, Animator, Settings, the pop-up overlay).
  static WindowTable CreateWindows(EditorSystem* owner);
  // Builds the four menus once (from Init).
  void BuildMenus();
  // Refreshes the "Open..." list when the set of scene files changed, then draws the menu bar.
  void DrawMenuBar();

  // What the editor works on.
  const EditorLink& Link() const { return m_Link; }
  // The window of that title, or null.
  Editor::ImWindow* FindWindow(std::string_view title) const;
  // The history (for the windows that show it and for tests).
  const Editor::CommandHistory& History() const { return m_History; }
  // The window table.
  const WindowTable& Windows() const { return m_Windows; }

  bool modified = false;                       // the scene has edits that are not in its files
  SDL_Window* nativeWindow = nullptr;          // the window's native handle, taken in Init
  Editor::MenuBar menuBar;                     // the main menu
  std::shared_ptr<Editor::MenuList> openList;  // the Scene menu's "Open..." sub-menu

private:
  // `modified` from the history's save point and the direct edits.
  void RefreshModified();
  // The scene files are as the scene is now: the history's state is the saved one.
  void MarkClean();
  // Switches to the scene `guid` at the end of the frame and titles the window after it.
  void SwitchToScene(u64 guid);
  // Writes the scene as `name` (Save As, after the question) and switches to it.
  void WriteSceneAs(const std::string& name);
  // Whether the scene manager is in play mode.
  bool Playing() const;
  // Shows a message pop-up with OK only meaning "understood".
  static void ShowMessage(const std::string& title, const std::string& text);

  static bool OnFirstPlay(void* context, FirstPlay event);
  static bool OnLastStop(void* context, LastStop event);

  EditorLink m_Link;                         // what the editor works on
  Editor::CommandHistory m_History;          // the undo history
  Editor::CommandHistory::Snapshot m_PlaySnapshot;  // the history when play began
  bool m_HavePlaySnapshot = false;           // between FirstPlay and LastStop
  bool m_DirectEdits = false;                // a direct edit since the last save
  WindowTable m_Windows;                     // the editor windows; empty until Init
  std::vector<u64> m_OpenListScenes;         // the scene GUIDs the "Open..." list was built from, sorted
  bool m_Initialised = false;                // between Init and Shutdown
  Core::Event::Subscriptions m_Subscriptions;  // the handlers, from construction to Shutdown
};

// Plugs the editor into the engine: installs the factory of the editor group's system
// (engine/SystemGroups.h), which builds an EditorSystem on the engine's world, scene manager,
// resource manager, window and settings. Called by the program before the engine's Init; later
// calls change nothing.
void RegisterEditor();

}  // namespace Quor
