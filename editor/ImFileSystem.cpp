// The "FileSystem" window: the entry tree, its drawing, the file actions and the drop import.
#include "editor/ImFileSystem.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <imgui_internal.h>

#include "audio/Audio.h"
#include "audio/AudioSystem.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/NewAssetFiles.h"
#include "editor/Payloads.h"
#include "editor/PopUp.h"
#include "editor/Selection.h"
#include "graphics/Texture.h"
#include "platform/Process.h"
#include "resources/ConverterRun.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"

namespace fs = std::filesystem;

namespace Quor::Editor {

namespace {

// The twelve extensions whose files get no entry.
constexpr std::string_view kHiddenExtensions[] = {".fbx", ".FBX", ".obj", ".OBJ", ".tga", ".jpg",
                                                  ".jpeg", ".JPG", ".JPEG", ".png", ".PNG", ".meta"};

// The file icons, tested in this order.
struct FileIconRow {
  std::string_view extension;
  const char* glyph;
};
constexpr FileIconRow kFileIcons[] = {
    {".ini", Icons::FileAlt},    {".ttf", Icons::Font},     {".ani", Icons::FileVideo}, {".cs", Icons::FileCode},
    {".prefab", Icons::ChessBoard}, {".scene", Icons::User}, {".subscene", Icons::User}, {".txt", Icons::FileAlt},
    {".fs", Icons::FileAlt},     {".vs", Icons::FileAlt},   {".wav", Icons::Music},     {".ogg", Icons::Music},
    {".jpg", Icons::Image},      {".png", Icons::Image},    {".tex", Icons::Image},     {".ico", Icons::Image},
    {".fbx", Icons::Image},      {".model", Icons::Image},
};

// The "RCMenu" items: menu text, pop-up title (after the file glyph) and question.
struct NewAssetRow {
  const char* item;
  const char* title;
  const char* question;
};
// The row number is the `kind` handed to AskForNewAsset and CreateNewAsset, whose switch makes a
// script for 0, a tree for 1, a blackboard for 2 and an animation controller otherwise, so a new
// order has to be made in both places. Titles start with a space because they follow the file
// glyph.
constexpr NewAssetRow kNewAssets[] = {
    {"New Script (.cs)", " New Script", "Choose a script name..."},
    {"New AI Tree (.bt)", " New AI Behavior Tree", "Choose a B-Tree name..."},
    {"New AI Blackboard (.bb)", " New AI Blackboard", "Choose a Blackboard name..."},
    {"New Animation Controller (.animcon)", " New Animation Controller", "Choose a Animation Controller name..."},
};
constexpr int kNewAssetKinds = static_cast<int>(sizeof(kNewAssets) / sizeof(kNewAssets[0]));

std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().generic_string(); }

// Continues on the same line when another button fits right of the one ending at `right`.
void FlowSameLine(float right) {
  // `right` is a screen coordinate while the content edge is relative to the window, hence the
  // added window position. With `right` at 300, a spacing of 8 and a button 150 wide, the next one
  // would end at 458: it stays on the row if the edge is at 500 and wraps if it is at 450.
  const float next = right + ImGui::GetStyle().ItemSpacing.x + ImFileSystem::kButtonWidth;
  if (next < ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
}

// Whether `path` is `folder` or lies below it (both canonical).
bool IsWithin(const fs::path& path, const fs::path& folder) {
  // A failed canonical call yields an empty path; without this test the loop would run zero times
  // and report that everything lies inside it.
  if (folder.empty()) return false;
  auto p = path.begin();
  // Whole components are compared, not characters, so "/a/bc" does not count as lying in "/a/b",
  // while "/a/b" itself and "/a/b/c" do.
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

}  // namespace

// ---- Entries ----

BaseDirectoryEntry::BaseDirectoryEntry(ImFileSystem* browser_, std::string path_, std::string name_,
                                       std::string label_, const char* popupPrefix)
    : browser(browser_), path(std::move(path_)), name(std::move(name_)), label(std::move(label_)),
      popup(popupPrefix + path) {}

DirectoryFolder::DirectoryFolder(ImFileSystem* browser_, std::string path_, std::string name_,
                                 std::string* currentFolder_)
    : BaseDirectoryEntry(browser_, path_, name_, std::string(Icons::Folder) + " " + name_, "FolderRightClick"),
      currentFolder(currentFolder_) {}

// The actions hold copies of the window pointer and the path instead of `this`, so they do not
// depend on an entry that a rebuild destroys. The draw methods fill the menu on first use, so a
// folder that is not drawn builds none.
void DirectoryFolder::FillPopup() {
  ImFileSystem* b = browser;
  const std::string p = path;
  popup.AddSelectable("Open", [b, p] { b->OpenPath(p); });
  popup.AddSelectable("Open containing folder...", [b, p] { b->OpenPath(ParentOf(p)); });
  popup.AddSelectable("Delete", [b, p] { b->DeleteFolder(p); });
}

void DirectoryFolder::DrawTree() {
  ImGuiTreeNodeFlags flags =
      ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (*currentFolder == path) flags |= ImGuiTreeNodeFlags_Selected;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  const bool open = ImGui::TreeNodeEx(label.c_str(), flags);
  if (ItemProbe::Enabled()) ItemProbe::Record("tree:" + path);
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) *currentFolder = path;
  // A drop target attaches to the last item, so this has to run before anything else is submitted
  // after the tree node.
  AcceptDrop();
  if (popup.entries.empty()) FillPopup();
  popup.DrawItemContext(1);
  if (open) {
    // The tree is never rebuilt while it is drawn: the actions of the menus and drop targets
    // ask for a rebuild at the end of the window's Draw.
    for (const auto& child : children) child->DrawTree();
    ImGui::TreePop();
  }
}

// Plays two parts: the current folder lists its children, any other folder is a single button. The
// recursion therefore ends one level down, as a child is not the current folder. A click changes
// `currentFolder` while the parent still loops; the remaining children are drawn as buttons and
// the new listing shows in the next draw.
void DirectoryFolder::DrawContent() {
  if (*currentFolder == path) {
    // Button texts sit at the top left, for every button of the listing.
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.0f));
    for (const auto& child : children) child->DrawContent();
    ImGui::PopStyleVar();
    return;
  }
  const bool clicked = ImGui::Button(label.c_str(), ImVec2(ImFileSystem::kButtonWidth, ImFileSystem::kButtonHeight));
  if (ItemProbe::Enabled()) ItemProbe::Record("content:" + path);
  const float right = ImGui::GetItemRectMax().x;
  if (!ImGui::IsItemVisible()) {
    FlowSameLine(right);
    return;
  }
  AcceptDrop();
  if (popup.entries.empty()) FillPopup();
  popup.DrawItemContext(1);
  if (clicked) *currentFolder = path;
  FlowSameLine(right);
}

// Takes two payload kinds, a resource or an asset, and reduces both to a GUID; 0 means that
// nothing usable was dropped in this frame. The move itself waits until the drop target is closed.
void DirectoryFolder::AcceptDrop() {
  if (!ImGui::BeginDragDropTarget()) return;
  u64 guid = 0;
  // Peeking first lets the type and size be checked before the bytes are copied into the struct,
  // and before accepting marks the folder as a target.
  const ImGuiPayload* peek = ImGui::GetDragDropPayload();
  if (peek != nullptr && peek->IsDataType(kResourcePayload) && peek->DataSize == static_cast<int>(sizeof(ResourcePayloadData))) {
    // Accepting returns the payload only in the frame the mouse button is released; while it
    // hovers the result is null and `guid` stays 0.
    if (const ImGuiPayload* delivered = ImGui::AcceptDragDropPayload(kResourcePayload)) {
      ResourcePayloadData data;
      std::memcpy(&data, delivered->Data, sizeof data);
      guid = data.guid;
    }
  } else if (peek != nullptr && peek->IsDataType(kAssetPayload) &&
             peek->DataSize == static_cast<int>(sizeof(AssetPayloadData))) {
    AssetPayloadData data;
    std::memcpy(&data, peek->Data, sizeof data);
    // An entity is no file: the folder does not even light up for it.
    if (data.Type() != kEntityType && ImGui::AcceptDragDropPayload(kAssetPayload) != nullptr) guid = data.guid;
  }
  ImGui::EndDragDropTarget();
  if (guid != 0) browser->MoveResourceToFolder(guid, path);
}

RootDirectoryFolder::RootDirectoryFolder(ImFileSystem* browser_, std::string path_, std::string* currentFolder_)
    : DirectoryFolder(browser_, path_, Core::GetFileNameString(path_), currentFolder_) {}

// A collapsing header opens no tree level, so the children are indented by hand and no TreePop
// follows. Unlike a subfolder's node, the header does not set the current folder when clicked; a
// click folds it.
void RootDirectoryFolder::DrawTree() {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, 4.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_IndentSpacing, 12.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.5f, 0.5f, 0.5f, 1.0f));
  const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  if (ItemProbe::Enabled()) ItemProbe::Record("tree:" + path);
  if (popup.entries.empty()) FillPopup();
  popup.DrawItemContext(1);
  if (open) {
    ImGui::Indent(12.0f);
    for (const auto& child : children) child->DrawTree();
    ImGui::Unindent(12.0f);
  }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

void RootDirectoryFolder::DrawContent() {
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.0f));
  for (const auto& child : children) child->DrawContent();
  ImGui::PopStyleVar();
}

// The base is built before the members, so `extension_` is still intact for the icon lookup and is
// moved from only afterwards. `guid_` and `loaded_` are a snapshot taken by Fill: a resource that
// finishes loading later keeps its old look until the next rebuild.
DirectoryFile::DirectoryFile(ImFileSystem* browser_, std::string path_, std::string fileName_,
                             std::string extension_, u64 guid_, bool loaded_)
    : BaseDirectoryEntry(browser_, path_, fileName_,
                         ImFileSystem::FileIcon(extension_) != nullptr
                             ? std::string(ImFileSystem::FileIcon(extension_)) + " " + fileName_
                             : fileName_,
                         "FileRightClick"),
      extension(std::move(extension_)), guid(guid_), loaded(loaded_) {}

void DirectoryFile::FillPopup() {
  ImFileSystem* b = browser;
  const std::string p = path;
  popup.AddSelectable("Open", [b, p] { b->OpenPath(p); });
  popup.AddSelectable("Open containing folder...", [b, p] { b->OpenPath(ParentOf(p)); });
  popup.AddSelectable("Rename", [b, p] {
    PostPopUp(PopUpData::StringInput(std::string(Icons::WindowRestore) + " Rename", "Enter new name for the resource:",
                                     [b, p](const std::string& newName) { b->RenameFile(p, newName); }));
  });
  popup.AddSelectable("Delete", [b, p] { b->DeleteFile(p); });
}

void DirectoryFile::DrawContent() {
  const ImVec2 size(ImFileSystem::kButtonWidth, ImFileSystem::kButtonHeight);
  if (!ImGui::IsRectVisible(size)) {
    // Scrolled out of view: only its place in the layout (it can be neither clicked, dragged
    // nor right-clicked), as a list clipper would.
    ImGui::Dummy(size);
    FlowSameLine(ImGui::GetItemRectMax().x);
    return;
  }
  // Three looks: no GUID is half transparent, a GUID whose resource is not loaded is orange, a
  // loaded one is plain. The constants make sure that each push below meets its pop.
  const bool unregistered = guid == 0;
  const bool unloaded = !unregistered && !loaded;
  if (unregistered) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
  if (unloaded) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 128, 0, 255));
  // The label is the identifier: names are unique within a folder, and a folder's label begins
  // with the folder glyph.
  const bool clicked = ImGui::Button(label.c_str(), ImVec2(ImFileSystem::kButtonWidth, ImFileSystem::kButtonHeight));
  if (unloaded) ImGui::PopStyleColor();
  if (unregistered) ImGui::PopStyleVar();
  if (ItemProbe::Enabled()) ItemProbe::Record("content:" + path);
  const float right = ImGui::GetItemRectMax().x;
  // The payload names the file by its GUID, so a file without one cannot be dragged.
  if (guid != 0 && ImGui::BeginDragDropSource()) {
    SetResourcePayload(ResourcePayloadData::Make(extension, guid));
    ImGui::TextUnformatted(label.c_str());
    ImGui::EndDragDropSource();
  }
  if (clicked) {
    // Only the name is kept; DrawPreview joins it with the current folder to find the file.
    browser->selectedFileName = name;
    if (extension == ".prefab" && guid != 0) {
      const std::shared_ptr<Prefab> prefab = GetPrefab(guid);
      if (prefab && prefab->Entity != 0) SelectEntity(Core::GUID(prefab->Entity));
    }
  }
  if (popup.entries.empty()) FillPopup();
  popup.DrawItemContext(1);
  FlowSameLine(right);
}

// ---- The window ----

ImFileSystem::ImFileSystem(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("FileSystem");
  open = true;
  closable = false;
  flags = kFlagsB;
  // OpenPath and ImportFiles call these two through the members and treat an empty one as a
  // failure, so either can be exchanged.
  opener = [](const std::string& path) { return Platform::OpenWithSystem(path); };
  converter = [] { return RunConverter(); };
  RebuildTree();
  m_ChangedSubscription = Core::Event::SubscribeToken<ResourceChangedEvent>(&ImFileSystem::OnResourceChanged, this);
  m_DropSubscription = Core::Event::SubscribeToken<WindowDropFilesEvent>(&ImFileSystem::OnFilesDropped, this);
  for (int kind = 0; kind < kNewAssetKinds; ++kind) {
    contextList.AddSelectable(kNewAssets[kind].item, [this, kind] { AskForNewAsset(kind); });
  }
}

ImFileSystem::~ImFileSystem() {
  // Both events are delivered with this window as context, so they are stopped before its members
  // are destroyed.
  m_ChangedSubscription.Reset();
  m_DropSubscription.Reset();
}

bool ImFileSystem::IsHiddenExtension(std::string_view extension) {
  return std::find(std::begin(kHiddenExtensions), std::end(kHiddenExtensions), extension) != std::end(kHiddenExtensions);
}

const char* ImFileSystem::FileIcon(std::string_view extension) {
  for (const FileIconRow& row : kFileIcons) {
    if (row.extension == extension) return row.glyph;
  }
  return nullptr;
}

ImVec2 ImFileSystem::PreviewImageSize(i32 width, i32 height, float regionWidth) {
  // A size of zero or less gives an empty image, which the caller skips; the negated comparison
  // also catches a width that is not a number.
  if (width <= 0 || height <= 0 || !(regionWidth > 0.0f)) return ImVec2(0.0f, 0.0f);
  // The longer side fills the region's width and the shape is kept: 512 by 256 in a region 200
  // wide becomes 200 by 100. Small images are enlarged the same way, 64 by 64 to 200 by 200.
  const float scale = regionWidth / static_cast<float>(std::max(width, height));
  return ImVec2(static_cast<float>(width) * scale, static_cast<float>(height) * scale);
}

BaseDirectoryEntry* ImFileSystem::FindEntry(const std::string& path) const {
  const auto it = entries.find(path);
  return it != entries.end() ? it->second.get() : nullptr;
}

void ImFileSystem::Message(const std::string& title, const std::string& text) {
  PostPopUp(PopUpData::Message(title, text, [](bool) {}));
}

bool ImFileSystem::OnResourceChanged(void* context, ResourceChangedEvent) {
  // Only a flag is set, since the event can come from a menu action in the middle of drawing the
  // tree; Draw rebuilds at its end, once however many events arrived.
  static_cast<ImFileSystem*>(context)->rebuildRequested = true;
  return false;
}

// ---- Rebuild ----

void ImFileSystem::RebuildTree() {
  // Brings the registry up to date first and builds the entries from the disk afterwards: a new
  // file has to be registered before Fill looks up its GUID. Without a resource manager the tree
  // is still built, with its files drawn as unregistered.
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  if (resources != nullptr) {
    resources->ScanAssets();
    std::vector<u64> guids;
    guids.reserve(resources->resources.size());
    for (const auto& entry : resources->resources) {
      // A file deleted behind the editor's back gets no new sidecar (a later file of its name
      // would adopt its GUID).
      if (Core::PathExists(entry.second->path)) guids.push_back(entry.first);
    }
    // The GUIDs are gathered and sorted first, so the sidecars are written in a fixed order and
    // not while the registry is being walked.
    std::sort(guids.begin(), guids.end());
    for (const u64 guid : guids) resources->WriteMeta(guid);
    LoadAllPrefabs();
  }
  entries.clear();
  root = std::make_shared<RootDirectoryFolder>(this, rootPath, &currentFolder);
  entries[rootPath] = root;
  Fill(*root);
  // The folder being shown may be gone from the disk; the root has just been given an entry and
  // takes its place.
  if (entries.find(currentFolder) == entries.end()) currentFolder = rootPath;
}

void ImFileSystem::Fill(DirectoryFolder& folder) {
  // Subfolders are added before files, which puts them first in the listing. The keys are engine
  // paths, the form the registry is searched by as well, so one string finds both the entry and
  // the GUID.
  Core::ForEachSubfolder(folder.path, [&](const fs::path& sub) {
    const std::string path = Core::ToEnginePath(sub);
    auto child = std::make_shared<DirectoryFolder>(this, path, Core::GetFileNameString(path), &currentFolder);
    entries[path] = child;
    folder.children.push_back(child);
    Fill(*child);
  });
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  Core::ForEachFileInFolder(folder.path, [&](const fs::path& file) {
    const std::string path = Core::ToEnginePath(file);
    std::string extension = Core::GetExtensionString(path);
    if (IsHiddenExtension(extension)) return;
    u64 guid = 0;
    bool loaded = false;
    if (resources != nullptr) {
      const auto found = resources->guidsByPath.find(path);
      if (found != resources->guidsByPath.end()) {
        guid = found->second;
        const std::shared_ptr<Resource> resource = resources->FindResource(guid);
        loaded = resource && resource->loaded.load();
      }
    }
    auto entry = std::make_shared<DirectoryFile>(this, path, Core::GetFileNameString(path), std::move(extension), guid,
                                                 loaded);
    entries[path] = entry;
    folder.children.push_back(entry);
  });
}

// ---- Drawing ----

void ImFileSystem::Draw() {
  // Measured before the columns take their share: at 1000 wide they get 250, 500 and 240, and the
  // 10 left over go towards the gaps.
  m_ContentWidth = ImGui::GetContentRegionAvail().x;
  ImGui::BeginChild("Folders", ImVec2(m_ContentWidth * 0.25f, 0.0f), false);
  if (ImGui::Button(Icons::Sync)) RebuildTree();
  ItemProbe::Record("refresh");
  ImGui::SameLine();
  if (const std::shared_ptr<RootDirectoryFolder> tree = root) tree->DrawTree();
  ImGui::EndChild();
  ImGui::SameLine();

  ImGui::BeginChild("Content", ImVec2(m_ContentWidth * 0.5f, 0.0f), false);
  if (!currentFolder.empty()) {
    DrawBreadcrumbs();
    // Looked up after the breadcrumbs, which may just have changed the current folder. The shared
    // pointer then keeps the entry alive while it draws.
    const auto it = entries.find(currentFolder);
    if (it != entries.end()) {
      const std::shared_ptr<BaseDirectoryEntry> shown = it->second;
      shown->DrawContent();
    }
  }
  contextList.DrawWindowContext();
  ImGui::EndChild();
  ImGui::SameLine();

  DrawPreview();

  if (rebuildRequested) {
    // Cleared before the rebuild, so a change announced during it is not lost but leads to another
    // rebuild in the next draw.
    rebuildRequested = false;
    RebuildTree();
  }
}

// Walks the path from slash to slash and draws a button per component, while `running` collects
// the path up to it: "Assets/UI/Icons" gives the targets "Assets", "Assets/UI" and
// "Assets/UI/Icons".
void ImFileSystem::DrawBreadcrumbs() {
  ImGui::BeginChild("Breadcrumbs", ImVec2(0.0f, 24.0f), false);
  ImGui::TextUnformatted((std::string(" ") + Icons::Breadcrumb + " ").c_str());
  const std::string rootName = Core::GetFileNameString(rootPath);
  std::string running;
  std::size_t start = 0;
  int index = 0;
  while (start <= currentFolder.size()) {
    // Without a further slash find returns npos, which min turns into the end of the string;
    // `start` then becomes size + 1 and ends the loop.
    const std::size_t end = std::min(currentFolder.find('/', start), currentFolder.size());
    const std::string component = currentFolder.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    running = running.empty() ? component : running + "/" + component;
    if (component != rootName) {
      ImGui::SameLine();
      ImGui::TextUnformatted(Icons::AngleRight);
    }
    ImGui::SameLine();
    // The position serves as identifier scope, as two folders of the same name can occur in one
    // path.
    ImGui::PushID(index++);
    const bool clicked = ImGui::SmallButton(component.c_str());
    ImGui::PopID();
    if (ItemProbe::Enabled()) ItemProbe::Record("crumb:" + running);
    if (clicked) {
      currentFolder = running;
      // The string being split has just been replaced, so the offsets no longer fit it.
      break;
    }
  }
  ImGui::EndChild();
}

void ImFileSystem::DrawPreview() {
  ImGui::BeginChild("Preview", ImVec2(m_ContentWidth * 0.24f, 0.0f), false);
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  const BaseDirectoryEntry* folder = FindEntry(currentFolder);
  // The file is looked up by the remembered name in whichever folder is current. After a change of
  // folder the preview therefore vanishes, unless that folder has a registered file of the same
  // name.
  const std::string selectedPath = (folder != nullptr ? folder->path : currentFolder) + "/" + selectedFileName;
  u64 guid = 0;
  if (resources != nullptr && !selectedFileName.empty()) {
    const auto found = resources->guidsByPath.find(selectedPath);
    if (found != resources->guidsByPath.end()) guid = found->second;
  }
  if (guid != 0) {
    ImGui::TextUnformatted(selectedFileName.c_str());
    const std::string extension = Core::GetExtensionString(selectedPath);
    if (extension == ".tex") {
      DrawTexturePreview(guid, selectedPath);
    } else if (extension == ".ogg") {
      DrawSoundPreview();
    }
  }
  ImGui::EndChild();
}

void ImFileSystem::DrawTexturePreview(u64 guid, const std::string& path) {
  // The handle keeps the texture loaded while it is previewed (loads follow the handles' counts).
  if (previewTexture.GetGUID() != guid) previewTexture.SetGUID(guid);
  const std::shared_ptr<::Texture> texture = previewTexture.Get<::Texture>();
  if (!texture || !texture->loaded.load()) return;
  const ImVec2 size = PreviewImageSize(texture->width, texture->height, ImGui::GetContentRegionAvail().x);
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  ImTextureID id = nullptr;
  if (!EditorImGui::Headless()) {
    const Vantor::TextureEntry* entry = Vantor::FindTexture(path);
    // The first draw of a texture registers its pixels under the file's path; later draws find
    // that entry and register nothing.
    if (entry == nullptr) {
      Vantor::TextureDesc desc;
      desc.width = texture->width;
      desc.height = texture->height;
      desc.channels = texture->channels;
      desc.pixels = texture->pixels.data();
      desc.name = path;
      desc.Register(0);
      entry = Vantor::FindTexture(path);
    }
    if (entry == nullptr || entry->glId == static_cast<u32>(-1)) return;
    id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(entry->glId));
  }
  // The v coordinate runs from 1 at the top to 0 at the bottom, which flips the picture
  // vertically, as suits pixels stored bottom row first.
  ImGui::Image(id, size, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0, 0, 0, 0));
  ItemProbe::Record("preview:image");
}

void ImFileSystem::DrawSoundPreview() {
  if (ImGui::Button((std::string(Icons::PlayCircle) + "##Play").c_str())) {
    bool playing = false;
    // The earlier preview is stopped first so that two do not sound together.
    if (previewChannel.isPlaying(&playing) == Aural::Result::OK && playing) previewChannel.stop();
    // Looked up without inserting: a name the bank lacks plays nothing and adds nothing.
    const Aural::Sound sound = LookupSound(StripExtension(selectedFileName));
    Aural::Channel channel;
    if (sound && FmodSystem != nullptr && FmodSystem->playSound(sound, Aural::ChannelGroup(), false, &channel) == Aural::Result::OK) {
      // Stored only on success, so after a failed start the member still names the previous
      // channel.
      previewChannel = channel;
    }
  }
  ImGui::SameLine();
  if (ImGui::Button((std::string(Icons::PauseCircle) + "##Pause").c_str())) {
    bool paused = false;
    if (previewChannel.getPaused(&paused) == Aural::Result::OK) previewChannel.setPaused(!paused);
  }
  ImGui::SameLine();
  if (ImGui::Button((std::string(Icons::StopCircle) + "##Stop").c_str())) previewChannel.stop();
}

// ---- File actions ----

bool ImFileSystem::OpenPath(const std::string& path) {
  std::error_code ec;
  // Made absolute so that the opener does not depend on a working directory. A failure here, an
  // empty opener and an opener that returns false all end in the same message.
  const std::string absolute = fs::absolute(path, ec).generic_string();
  if (!ec && opener && opener(absolute)) return true;
  Message("Open", "\"" + path + "\" could not be opened: the desktop's opener (xdg-open) did not start.");
  return false;
}

bool ImFileSystem::MoveWithSidecar(const std::string& from, const std::string& to, const std::string& title) {
  // Moves a file and its sidecar together, so that the file keeps its GUID at the new place. Both
  // destinations are checked before anything moves; then the file goes, then the sidecar, then the
  // registry entry. The event comes last, when disk and registry agree.
  const std::string fromMeta = from + ".meta";
  const std::string toMeta = to + ".meta";
  if (Core::PathExists(to)) {
    Message(title, "\"" + to + "\" exists already; nothing was changed.");
    return false;
  }
  if (Core::PathExists(toMeta)) {
    Message(title, "\"" + toMeta + "\" (the sidecar of an earlier file) is in the way; nothing was changed.");
    return false;
  }
  std::string problem;
  // Despite the check above the move itself refuses to replace, which covers a file that appears
  // in between.
  if (!Core::MovePathNoReplace(from, to, &problem)) {
    Message(title, "The file could not be moved: " + problem + ".");
    return false;
  }
  if (Core::PathExists(fromMeta) && !Core::MovePathNoReplace(fromMeta, toMeta, &problem)) {
    std::string back;
    // The file is put back, because at the new place it would stand without its sidecar.
    if (!Core::MovePathNoReplace(to, from, &back)) {
      Core::Log::App()->error("\"{0}\" could not be moved back to \"{1}\": {2}", to, from, back);
    }
    Message(title, "The file's sidecar could not be moved: " + problem + "; nothing was changed.");
    return false;
  }
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  if (resources != nullptr && resources->guidsByPath.count(from) != 0) resources->RenameResource(from, to);
  Core::Event::Publish(ResourceChangedEvent{});
  return true;
}

bool ImFileSystem::RenameFile(const std::string& path, const std::string& newName) {
  const std::string title = std::string(Icons::WindowRestore) + " Rename";
  std::string why;
  if (!Core::IsValidFileName(newName, &why)) {
    Message(title, "\"" + newName + "\" cannot name a file: " + why + ".");
    return false;
  }
  // The old extension is appended to what the user typed: "stone" for "Assets/rock.tex" gives
  // "Assets/stone.tex".
  const std::string newPath = ParentOf(path) + "/" + newName + Core::GetExtensionString(path);
  if (newPath == path) return false;
  if (!MoveWithSidecar(path, newPath, title)) return false;
  if (selectedFileName == Core::GetFileNameString(path)) selectedFileName = Core::GetFileNameString(newPath);
  return true;
}

bool ImFileSystem::MoveResourceToFolder(u64 guid, const std::string& folder) {
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  const std::shared_ptr<Resource> resource = resources != nullptr ? resources->FindResource(guid) : nullptr;
  if (!resource) return false;
  // A copy, since renaming the resource may change its path while MoveWithSidecar still reads
  // `from` by reference.
  const std::string from = resource->path;
  if (ParentOf(from) == folder) return false;
  return MoveWithSidecar(from, folder + "/" + Core::GetFileNameString(from), "Move");
}

bool ImFileSystem::DeleteFile(const std::string& path) {
  // The order matters: the open scene is checked while nothing has changed, instances are detached
  // while the prefab is still registered, the registry entry goes before the file, and the sidecar
  // goes last, so that after a failed removal the file can be registered again with it.
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  u64 guid = 0;
  if (resources != nullptr) {
    const auto found = resources->guidsByPath.find(path);
    if (found != resources->guidsByPath.end()) guid = found->second;
  }
  // The open scene and its sub-scenes hold the world's entities: they are not deleted under it.
  SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr;
  const std::shared_ptr<Scene> current = scenes != nullptr ? scenes->GetCurrentScene() : nullptr;
  if (guid != 0 && current && (current->guid == guid || current->subscenes.count(guid) != 0)) {
    Message("Delete", "\"" + path + "\" belongs to the open scene; open another scene before deleting it.");
    return false;
  }
  if (guid != 0 && Core::GetExtensionString(path) == ".prefab") {
    Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
    bool detached = false;
    ForEachPrefabInstance(guid, [&](u64 instance) {
      // Instances lose their link to the prefab but stay in the world; since that changes the
      // scene, it is marked as modified below.
      if (world != nullptr && Zolt::World::RemoveComponent<Zolt::PrefabInstance>(world, instance)) detached = true;
    });
    if (detached && owner != nullptr) owner->MarkModified();
  }
  // `resources` needs no test here, as a nonzero `guid` was read from it.
  if (guid != 0) resources->DeleteResource(guid);
  std::error_code ec;
  // remove returns false without an error when there was no such file, so both results are tested
  // and the message adds a reason only if there is one.
  if (!fs::remove(path, ec) || ec) {
    // Still there: it keeps its sidecar, and so its GUID, registered again.
    if (guid != 0) resources->RegisterAssetFile(path);
    Message("Delete", "\"" + path + "\" could not be deleted" + (ec ? ": " + ec.message() : std::string()) + ".");
    Core::Event::Publish(ResourceChangedEvent{});
    return false;
  }
  if (Core::PathExists(path + ".meta") && (!fs::remove(path + ".meta", ec) || ec)) {
    // Only a warning: the file itself is gone, so the deletion counts as done. A sidecar left here
    // makes MoveWithSidecar refuse this name later.
    Core::Log::App()->warn("The sidecar \"{0}.meta\" of a deleted file could not be removed: {1}", path, ec.message());
  }
  Core::Event::Publish(ResourceChangedEvent{});
  return true;
}

bool ImFileSystem::DeleteFolder(const std::string& path) {
  // The slash belongs to the prefix: with a root "Assets", "Assets2/x" is refused while "Assets/x"
  // passes.
  if (path == rootPath || path.rfind(rootPath + "/", 0) != 0) {
    Message("Delete", "\"" + path + "\" is the project's own folder and is never deleted.");
    return false;
  }
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is refused as well; an error while
  // reading counts as not empty.
  if (!fs::is_directory(fs::symlink_status(path, ec)) || !fs::is_empty(path, ec) || ec) {
    Message("Delete", "\"" + path + "\" is not empty; only empty folders are deleted.");
    return false;
  }
  // Plain remove, not remove_all: should a file have appeared since the test, the call fails and
  // the file survives.
  if (!fs::remove(path, ec) || ec) {
    Message("Delete", "\"" + path + "\" could not be deleted" + (ec ? ": " + ec.message() : std::string()) + ".");
    return false;
  }
  Core::Event::Publish(ResourceChangedEvent{});
  return true;
}

// ---- Drops ----

DropReport ImFileSystem::ImportFiles(const std::vector<std::string>& paths) {
  // Each path is handled on its own: a failure adds the name and the reason to `skipped` and the
  // loop goes on. The files land in the current folder, or in the root if that folder has no
  // entry.
  DropReport report;
  const std::string folder = FindEntry(currentFolder) != nullptr ? currentFolder : rootPath;
  for (const std::string& dropped : paths) {
    if (dropped.empty()) continue;
    fs::path source(dropped);
    std::string name = source.filename().string();
    // A path with a trailing slash has an empty file name: "/data/rocks/" takes "rocks" from its
    // parent path.
    if (name.empty()) name = source.parent_path().filename().string();
    std::string why;
    if (!Core::IsValidFileName(name, &why)) {
      report.skipped.push_back(name + ": " + why);
      continue;
    }
    const std::string destination = folder + "/" + name;
    if (Core::PathExists(destination)) {
      report.skipped.push_back(name + ": \"" + destination + "\" exists already");
      continue;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    // Both sides are resolved to their real paths first, so a link cannot hide that the target
    // lies inside the source; the recursive copy would otherwise meet its own output.
    if (fs::is_directory(status) && IsWithin(fs::weakly_canonical(folder, ec), fs::canonical(source, ec))) {
      report.skipped.push_back(name + ": a folder cannot be copied into itself");
      continue;
    }
    if (fs::is_directory(status)) {
      // A dropped link to a folder is copied as the folder; links inside it are left out.
      fs::copy(fs::canonical(source, ec), destination, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(source, destination, fs::copy_options::none, ec);
      // A failed copy may leave part of a file behind, which is removed. With file_exists the file
      // at the destination came from elsewhere and must stay.
      if (ec && ec != std::errc::file_exists) {
        std::error_code ignored;
        fs::remove(destination, ignored);
      }
    } else {
      report.skipped.push_back(name + ": not a file or folder that can be read");
      continue;
    }
    if (ec) {
      report.skipped.push_back(name + ": " + ec.message());
    } else {
      report.copied.push_back(name);
    }
  }
  // Runs once after the copies and before the rebuild, so the files it makes get their entries in
  // the same pass.
  report.converted = converter && converter();
  RebuildTree();
  return report;
}

bool ImFileSystem::OnFilesDropped(void* context, WindowDropFilesEvent event) {
  auto* self = static_cast<ImFileSystem*>(context);
  const DropReport report = self->ImportFiles(event.paths);
  // One message covers the whole drop. A failed converter is mentioned even if the copies
  // succeeded, as the two results are independent.
  std::string text = "The dropped resource has been received.";
  if (!report.copied.empty()) text += "\nCopied: " + Joined(report.copied);
  if (!report.skipped.empty()) text += "\nSkipped: " + Joined(report.skipped);
  if (!report.converted) text += "\nThe converter failed, so converted files may be missing or old; the log says why.";
  Message(std::string(Icons::File) + " File Dropped!", text);
  return false;
}

// ---- New assets ----

void ImFileSystem::AskForNewAsset(int kind) {
  if (kind < 0 || kind >= kNewAssetKinds) return;
  const NewAssetRow& row = kNewAssets[kind];
  // Returns before a name exists: the pop-up calls CreateNewAsset with the same kind once the user
  // has answered.
  PostPopUp(PopUpData::StringInput(std::string(Icons::File) + row.title, row.question,
                                   [this, kind](const std::string& name) { CreateNewAsset(kind, name); }));
}

bool ImFileSystem::CreateNewAsset(int kind, const std::string& name) {
  if (kind < 0 || kind >= kNewAssetKinds) return false;
  // Read when the name is confirmed, so the file goes to the folder shown at that moment, not to
  // the one shown when the menu was opened.
  const std::string folder = currentFolder;
  std::string problem;
  bool made = false;
  switch (kind) {
    case 0: made = CreateScriptFile(folder, name, &problem); break;
    case 1: made = CreateBehaviourTreeFile(folder, name, &problem); break;
    case 2: made = CreateBlackboardFile(folder, name, &problem); break;
    default: made = CreateAnimationControllerFile(folder, name, &problem); break;
  }
  if (!made) Message(std::string(Icons::File) + kNewAssets[kind].title, "No file was made: " + problem + ".");
  // Also done after a failure, which brings the listing in line with the disk whatever was
  // written.
  RebuildTree();
  return made;
}

}  // namespace Quor::Editor
