// Quor::Editor::ImFileSystem, the editor window "FileSystem": the asset browser. It shows the
// project folder "Assets" in three panes: the folder tree ("Folders"), the content of the current
// folder ("Content", with breadcrumbs) and a preview of the selected file ("Preview": a texture,
// or Play, Pause and Stop for a sound). From it the user opens files and folders with the
// desktop, renames, moves and deletes files, deletes empty folders, makes new scripts, behaviour
// trees, blackboards and animation controllers ("RCMenu", editor/NewAssetFiles.h), drags files
// into the other windows ("ResourcePayload") and imports files dropped onto the program's window.
//
// The browser keeps a tree of entries (BaseDirectoryEntry and its kinds) built from the disk by
// RebuildTree, which first brings the resource registry up to date (new files registered, every
// ".meta" sidecar written, the prefabs loaded). It rebuilds at construction, on its refresh
// button, after a drop or a new-asset file, and at the end of the first Draw after a
// ResourceChangedEvent. Source models and images (".fbx", ".obj", ".tga", ".jpg", ".jpeg",
// ".png" in the listed letter cases) and ".meta" sidecars get no entry: the converted ".model"
// and ".tex" files stand for them. Entries are listed sub-folders first, then files, each group
// sorted by name.
//
// File actions keep the registry and the disk in step:
// - Rename and a move onto a folder carry the ".meta" sidecar with the file and re-key the
//   registry (same GUID, every reference stays valid) only once the file was moved; the new name
//   passes Core::IsValidFileName and the target never replaces an existing file or sidecar. A
//   refused or failed move is shown in a message and announces no change.
// - Delete forgets the resource (detaching every instance of a deleted prefab, which marks the
//   scene modified), removes the file and then its sidecar, so no later file of that name adopts
//   a stale GUID. A file that cannot be removed keeps its sidecar.
// - Folders are deleted only when empty.
// - A drop copies each dropped file or folder into the current folder unless that name is taken
//   there, runs the converter once, rebuilds and says in one message what was copied, what was
//   skipped and whether the conversion failed.
// "Open" and "Open containing folder..." hand the path to the desktop's opener (xdg-open, started
// with an argument vector, never through a shell); tests put a fake opener and converter in place.
//
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "audio/layer/Aural.h"
#include "core/Event.h"
#include "core/Types.h"
#include "core/WindowEvents.h"
#include "editor/EditorEvents.h"
#include "editor/ImWindow.h"
#include "editor/PopupList.h"
#include "resources/ResourceHandle.h"

namespace Quor::Editor {

class ImFileSystem;

// One entry of the tree: a folder or a file.
struct BaseDirectoryEntry {
  BaseDirectoryEntry(ImFileSystem* browser_, std::string path_, std::string name_, std::string label_,
                     const char* popupPrefix);
  virtual ~BaseDirectoryEntry() = default;
  // Its row in the folder tree.
  virtual void DrawTree() = 0;
  // Its button in the content pane.
  virtual void DrawContent() = 0;
  // Gives the pop-up list its items (when it is first drawn: most entries of a big project
  // are never on screen).
  virtual void FillPopup() = 0;

  ImFileSystem* browser = nullptr;  // the window the entry belongs to
  std::string path;                 // from the working folder, "/"-separated ("Assets/Textures/Wood.tex")
  std::string name;                 // the last component of the path
  std::string label;                // what is shown: an icon glyph, a space and the name, or the name
  PopupList popup;                  // "FolderRightClick<path>" or "FileRightClick<path>"
};

// A folder: a tree node and a content button, both drop targets for files.
struct DirectoryFolder : BaseDirectoryEntry {
  // Label: the folder glyph, a space and `name`. Menu: "Open", "Open containing folder...", "Delete".
  DirectoryFolder(ImFileSystem* browser_, std::string path_, std::string name_, std::string* currentFolder_);
  // A tree node (selected while current, a leaf without children); a click makes it current.
  void DrawTree() override;
  // Not current: a 200 x 20 button that makes it current. Current: its children's buttons.
  void DrawContent() override;
  // The drop target after its tree row and its button: a dragged file ("ResourcePayload", or an
  // "AssetPayload" naming a resource) is moved into this folder.
  void AcceptDrop();
  // "Open", "Open containing folder...", "Delete".
  void FillPopup() override;

  std::string* currentFolder = nullptr;                  // the browser's current folder
  std::vector<std::shared_ptr<BaseDirectoryEntry>> children;  // sub-folders first, then files
};

// The root "Assets": a collapsing header in the tree, its children in the content pane.
struct RootDirectoryFolder final : DirectoryFolder {
  RootDirectoryFolder(ImFileSystem* browser_, std::string path_, std::string* currentFolder_);
  void DrawTree() override;
  void DrawContent() override;
};

// A file, with what the registry knew of it at the rebuild.
struct DirectoryFile final : BaseDirectoryEntry {
  // Label: the glyph of `extension_` (see FileIcon), a space and the name; or the bare name.
  // Menu: "Open", "Open containing folder...", "Rename", "Delete".
  DirectoryFile(ImFileSystem* browser_, std::string path_, std::string fileName_, std::string extension_, u64 guid_,
                bool loaded_);
  // Nothing: files are not rows of the folder tree.
  void DrawTree() override {}
  // "Open", "Open containing folder...", "Rename", "Delete".
  void FillPopup() override;
  // A 200 x 20 button (half alpha when unregistered, orange when registered and not loaded); a
  // click selects the file for the preview and, for a prefab, its master entity; a drag source
  // of "ResourcePayload". Out of view, only its place in the layout.
  void DrawContent() override;

  std::string extension;  // from the last "." of the name
  u64 guid = 0;           // the registered resource; 0 when the file is none
  bool loaded = false;    // the resource was loaded at the rebuild
};

// What ImportFiles did with a drop.
struct DropReport {
  std::vector<std::string> copied;   // names copied into the folder
  std::vector<std::string> skipped;  // "name: why" of what was not
  bool converted = false;            // the converter ran and succeeded
};

class ImFileSystem final : public ImWindow {
public:
  // Opens a path with the desktop (a file with its program, a folder in the file manager); false
  // when the opener could not be started.
  using Opener = std::function<bool(const std::string& path)>;
  // Runs the asset converter once and waits; false when it is missing or failed.
  using Converter = std::function<bool()>;

  static constexpr const char* kRootPath = "Assets";
  static constexpr float kButtonWidth = 200.0f;
  static constexpr float kButtonHeight = 20.0f;

  // Title "FileSystem", open, not closable, flags B. Rebuilds the tree (when a registry is
  // linked), subscribes to ResourceChangedEvent and WindowDropFilesEvent and builds "RCMenu".
  explicit ImFileSystem(EditorSystem* owner_);
  // Ends both subscriptions.
  ~ImFileSystem() override;

  // The three panes; then the rebuild asked for since the last one.
  void Draw() override;
  // Registry first (ScanAssets, the ".meta" of every resource whose file is there written,
  // LoadAllPrefabs), then the entries from the disk; a current folder that is gone becomes the
  // root.
  void RebuildTree();
  // ResourceChangedEvent: asks for a rebuild at the end of the next Draw; false.
  static bool OnResourceChanged(void* context, ResourceChangedEvent event);
  // WindowDropFilesEvent: ImportFiles with the dropped paths, then the message; false.
  static bool OnFilesDropped(void* context, WindowDropFilesEvent event);
  // The lead-in and one small button per component of the current folder.
  void DrawBreadcrumbs();
  // The selected file's name and its texture or sound controls.
  void DrawPreview();

  // File actions (the menus call them; each shows a message when it refuses or fails and
  // publishes ResourceChangedEvent when it changed something).
  // Hands `path` (made absolute) to the opener.
  bool OpenPath(const std::string& path);
  // Renames the file at `path` to `newName` + its old extension in its folder; true when renamed.
  bool RenameFile(const std::string& path, const std::string& newName);
  // Deletes the file at `path` with its sidecar; true when removed.
  bool DeleteFile(const std::string& path);
  // Deletes the empty folder at `path` (never the root); true when removed.
  bool DeleteFolder(const std::string& path);
  // Moves the file of the registered resource `guid` into `folder`; true when moved. A GUID
  // that names no resource, or a file already in that folder, does nothing.
  bool MoveResourceToFolder(u64 guid, const std::string& folder);
  // Copies `paths` into the current folder (an existing name is skipped), runs the converter
  // once and rebuilds.
  DropReport ImportFiles(const std::vector<std::string>& paths);
  // The question of a "RCMenu" item: `kind` 0 script, 1 behaviour tree, 2 blackboard, 3 controller.
  void AskForNewAsset(int kind);
  // The answer: makes the file in the current folder (a message when refused), then rebuilds.
  bool CreateNewAsset(int kind, const std::string& name);

  // The entry filed under `path`, or null.
  BaseDirectoryEntry* FindEntry(const std::string& path) const;
  // Whether files of `extension` get no entry (exact, case-sensitive).
  static bool IsHiddenExtension(std::string_view extension);
  // The icon glyph (UTF-8) of a file extension, or null when it has none.
  static const char* FileIcon(std::string_view extension);
  // The size a width x height texture is previewed at in a region `regionWidth` wide: its longer
  // side fills the width. (0, 0) for an empty texture.
  static ImVec2 PreviewImageSize(i32 width, i32 height, float regionWidth);

  std::string rootPath = kRootPath;   // the project folder shown
  bool rebuildRequested = false;      // a ResourceChangedEvent came since the last rebuild
  std::string currentFolder = kRootPath;  // the folder the content pane lists
  PopupList contextList{"RCMenu"};    // the content pane's menu of new assets
  std::unordered_map<std::string, std::shared_ptr<BaseDirectoryEntry>> entries;  // by path
  std::shared_ptr<RootDirectoryFolder> root;  // the tree
  std::string selectedFileName;       // the file last clicked in the content pane
  Aural::Channel previewChannel;      // the sound preview's channel
  ResourceHandle previewTexture{".tex"};  // the previewed texture, kept loaded while shown
  Opener opener;                      // the desktop opener (Platform::OpenWithSystem)
  Converter converter;                // the converter run (RunConverter)

private:
  // Fills `folder` with its sub-folders (recursively) and its files.
  void Fill(DirectoryFolder& folder);
  // Shows a message with OK.
  static void Message(const std::string& title, const std::string& text);
  // The texture preview of the registered texture `guid` at `path`.
  void DrawTexturePreview(u64 guid, const std::string& path);
  // The sound preview's buttons.
  void DrawSoundPreview();
  // Moves the file `from` to `to` with its ".meta" sidecar, never over an existing file or
  // sidecar, then re-keys the registry and announces the change; a message titled `title` when
  // it refuses or fails.
  bool MoveWithSidecar(const std::string& from, const std::string& to, const std::string& title);

  float m_ContentWidth = 0.0f;  // the window's content width in this frame's Draw
  Core::Event::SubscriptionToken m_ChangedSubscription;  // OnResourceChanged
  Core::Event::SubscriptionToken m_DropSubscription;     // OnFilesDropped
};

}  // namespace Quor::Editor
