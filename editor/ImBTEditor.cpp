// The "AI Behavior Tree" window: an entity's behaviour tree as a node graph, its blackboard keys
// and the C# task nodes of a task folder.
#include "editor/ImBTEditor.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ai/AIBTree.h"
#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "ai/bt/BTGraph.h"
#include "ai/bt/BTNode.h"
#include "ai/bt/Blackboard.h"
#include "ai/bt/CSharpTask.h"
#include "ai/bt/ControlNodes.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorSystem.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/NodeGraph.h"
#include "editor/Payloads.h"
#include "editor/PropertyDrawer.h"
#include "editor/Widgets.h"
#include "platform/KeyCodes.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"
#include "scene/PlayEvents.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scripting/ScriptEvents.h"

namespace Quor::Editor {

namespace fs = std::filesystem;
using AI::BlackboardKey;
using AI::IBTNode;

namespace {

const ImVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ImVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The title colours of task nodes.
constexpr ImU32 kTaskTitle = IM_COL32(204, 37, 81, 255);
constexpr ImU32 kTaskTitleLit = IM_COL32(234, 97, 141, 255);

constexpr const char* kInvalidTree = ".ai file is invalid";
constexpr const char* kInvalidBoard = ".bb file is invalid";
constexpr const char* kNoComponent = "Entity does not have AI component";
constexpr const char* kNoEntity = "Drag and drop an entity";

// A grid coordinate as the whole number a node stores: toward zero, NaN as 0, clamped to i32.
i32 ToGridInt(float v) {
  // NaN fails both comparisons below and would reach the cast, where converting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  constexpr float kMax = 2147483520.0f;  // the largest float below 2^31
  // The next float above kMax is 2^31 itself, which i32 cannot hold, so kMax and everything beyond
  // it becomes the integer limit. Examples: 12.9 gives 12, -12.9 gives -12, 3e9 gives 2147483647.
  if (v >= kMax) return std::numeric_limits<i32>::max();
  if (v <= -kMax) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}

// Makes owned strings, so the lists do not depend on the storage the views point into.
std::vector<std::string> Copy(const std::vector<std::string_view>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

// Entity 0 stands for "none". The current scene must have at least one subscene, but the entity
// itself is looked up in the whole world of the scene context. A true result also tells the caller
// that `scenes` and its world are not null, which EntityFiles relies on.
bool IsEntityInCurrentScene(SceneManager* scenes, u64 entity) {
  if (scenes == nullptr || entity == 0) return false;
  const std::shared_ptr<Scene> scene = scenes->GetCurrentScene();
  if (!scene || scene->subscenes.empty()) return false;
  Zolt::World* world = scenes->context.world;
  return world != nullptr && world->entityManager.EntityExists(entity);
}

ImBTEditor::ImBTEditor(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("AI Behavior Tree");
  open = false;
  closable = true;
  flags = kFlagsA;
  // The handlers are static functions and get this window back as their `context` pointer, so the
  // subscriptions must not outlive the object.
  m_Subscriptions.Add<LastStop>(&ImBTEditor::OnLastStop, this);
  m_Subscriptions.Add<ReloadScript>(&ImBTEditor::OnReloadScript, this);
  m_Subscriptions.Add<FirstPlay>(&ImBTEditor::OnFirstPlay, this);
}

// Unsubscribes first, because the handlers would otherwise be called with a pointer to a destroyed
// window.
ImBTEditor::~ImBTEditor() { m_Subscriptions.Clear(); }

// ---- The window ----

void ImBTEditor::Draw() {
  // The left column starts 250 pixels wide; afterwards it is where the user leaves it.
  static bool s_FirstDraw = true;
  ImGui::Columns(2, "AINE", true);
  if (s_FirstDraw) {
    ImGui::SetColumnWidth(0, 250.0f);
    s_FirstDraw = false;
  }
  // Rounding and background are read when the child begins, so they are pushed before BeginChild;
  // each push has its pop after EndChild.
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 5.0f);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 130.0f / 255.0f));
  ImGui::BeginChild("Blackboard", ImVec2(ImGui::GetColumnWidth() - 10.0f, ImGui::GetWindowHeight() - 30.0f));
  // The selection comes first because it can drop or load the graph; the sections below and the
  // node graph then see the result in the same frame.
  if (ImGui::CollapsingHeader("Selection", ImGuiTreeNodeFlags_DefaultOpen)) DrawSelection();
  ImGui::Dummy(ImVec2(0.0f, 10.0f));
  if (ImGui::CollapsingHeader("Blackboard Keys", ImGuiTreeNodeFlags_DefaultOpen)) DrawBlackboardKeys();
  ImGui::Dummy(ImVec2(0.0f, 10.0f));
  if (ImGui::CollapsingHeader("C# Task Nodes", ImGuiTreeNodeFlags_DefaultOpen)) DrawTaskNodes();
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::NextColumn();
  DrawNodeGraph();
  ImGui::Columns(1);
}

// Applies edits to the graph from the selections and the link table that DrawNodeGraph left
// behind. While playing, the graph is not changed from here.
void ImBTEditor::OnFocus() {
  if (graph == nullptr || Playing()) return;
  // In a text field the Delete key edits text, so it must not remove nodes as well.
  if (KeyWentDown(Platform::Key::Delete) && !TextFieldHasKeyboard()) {
    // Links first: a removed node would take its links with it, and the table names them by ID.
    for (const i64 link : NodeGraph::GetSelectedLinks()) {
      // A link carries the ID of its child node. With node 7 under node 3, the link is 7 and the
      // table gives {3, 7}, hence Unlink(3, 7).
      const auto it = linkTable.find(link);
      if (it != linkTable.end()) graph->Unlink(it->second.first, it->second.second);
    }
    // Link IDs are child node IDs, so a selection left standing could fall on the next link made
    // to the same child.
    NodeGraph::ClearLinkSelection();
    for (const i64 id : NodeGraph::GetSelectedNodes()) {
      const std::shared_ptr<IBTNode> node = graph->FindNode(static_cast<i32>(id));
      // The root is where every walk starts, and the catalogue offers no new one.
      if (!node || node.get() == static_cast<IBTNode*>(graph->root.get())) continue;
      // The local shared pointer keeps the node alive while the graph lets go of it.
      graph->RemoveNode(node->ID);
      NodeGraph::ForgetNode(id);
    }
  }
  i64 outputNode = 0;
  i64 inputNode = 0;
  // The output pin belongs to the parent and the input pin to the child, so the order of the two
  // results decides the direction of the link.
  if (NodeGraph::IsLinkCreated(nullptr, nullptr, &outputNode, &inputNode)) {
    LinkNodes(static_cast<i32>(outputNode), static_cast<i32>(inputNode));
  }
}

// Closing writes no file. It gives up the entity as well as the graph, so a reopened window asks
// for an entity again.
void ImBTEditor::OnClose() {
  entity = 0;
  Forget();
}

// Lets go of the graph without destroying it, since it is part of the tree resource. The link
// table goes too, as its IDs name nodes of that graph. The name lists and creation entries may
// stay: the canvas pop-up is drawn only while there is a graph.
void ImBTEditor::Forget() {
  graph = nullptr;
  linkTable.clear();
}

bool ImBTEditor::Playing() const {
  return owner != nullptr && owner->Link().scenes != nullptr && owner->Link().scenes->playing;
}

bool ImBTEditor::EntityExists() const {
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  return entity != 0 && world != nullptr && world->entityManager.EntityExists(entity);
}

std::string ImBTEditor::EntityName() const {
  if (!EntityExists()) return std::string();
  // EntityExists has already established that the owner and its world are not null.
  const Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(owner->Link().world, entity);
  return e != nullptr ? e->Name : std::string();
}

// ---- Selection ----

void ImBTEditor::DrawSelection() {
  std::string name = EntityName();
  ImGui::InputText("Editing", &name, ImGuiInputTextFlags_ReadOnly);
  ItemProbe::Record("Editing");
  if (ImGui::BeginDragDropTarget()) {
    AssetPayloadData dropped;
    // Dropping the entity already being edited changes nothing, so its loaded graph stays.
    if (AcceptAssetPayload(kEntityType, &dropped) && dropped.guid != entity) {
      // Another entity: what was shown is not its tree.
      entity = dropped.guid;
      Forget();
    }
    ImGui::EndDragDropTarget();
  }

  // Rebuilt on every draw, so a message disappears as soon as its cause does.
  messages.clear();
  bool ok = false;
  const AIBTree* component =
      EntityExists() ? Zolt::World::GetComponent<AIBTree>(owner->Link().world, entity) : nullptr;
  if (component != nullptr) {
    ok = true;
    if (component->BehaviorTree.GetGUID() == 0) messages.push_back(kInvalidTree);
    if (component->BlackBoard.GetGUID() == 0) messages.push_back(kInvalidBoard);
  } else {
    messages.push_back(EntityExists() ? kNoComponent : kNoEntity);
  }
  // Any message also drops the graph. A tree loaded earlier therefore vanishes once its entity is
  // deleted, loses the component or has one of its two file handles set to zero, and cannot be
  // edited on without its owner.
  if (!messages.empty()) {
    ok = false;
    Forget();
  }
  for (const char* message : messages) ImGui::TextColored(kRed, "%s", message);

  const bool playing = Playing();
  {
    const DisabledScope disabled(playing);
    if (ImGui::Button("Load") && ok && !playing) {
      LoadTree(name);
      scriptsReloaded = false;
    }
    ItemProbe::Record("Load");
    ImGui::SameLine();
    if (ImGui::Button("Save") && ok && !playing) SaveTree(name);
    ItemProbe::Record("Save");
  }
  if (scriptsReloaded) ImGui::TextColored(kRed, "press [load] if C# Task doesnt show");
}

// Fetches both resources of the entity. The outputs may be used only when the result is true: on
// an early return they are untouched, and at the end one may be set while the other is null.
bool ImBTEditor::EntityFiles(std::shared_ptr<AIBTreeJson>* tree, std::shared_ptr<AIBboardJson>* board) const {
  SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr;
  if (entity == 0 || !IsEntityInCurrentScene(scenes, entity)) return false;
  const AIBTree* component = Zolt::World::GetComponent<AIBTree>(scenes->context.world, entity);
  if (component == nullptr || component->BehaviorTree.GetGUID() == 0 || component->BlackBoard.GetGUID() == 0) {
    return false;
  }
  *tree = component->BehaviorTree.Get<AIBTreeJson>();
  *board = component->BlackBoard.Get<AIBboardJson>();
  return *tree != nullptr && *board != nullptr;
}

// The order matters: the blackboard is read first, the catalogue is filled with the default nodes
// and those for that blackboard, and only then is the tree read with the catalogue in place. If
// either read fails, the window is left without a graph. An entity without both files leaves
// everything as it was.
void ImBTEditor::LoadTree(const std::string& name) {
  std::shared_ptr<AIBTreeJson> tree;
  std::shared_ptr<AIBboardJson> board;
  if (!EntityFiles(&tree, &board)) return;
  if (!board->Load()) {
    Core::Log::App()->error("{0}'s AI could not be loaded: the blackboard file \"{1}\" could not be read", name,
                            board->path);
    Forget();
    return;
  }
  AI::BTGraph& loaded = tree->graph;
  // The graph refers to the blackboard weakly, as the lock() in DrawBlackboardKeys shows; it does
  // not keep it alive.
  loaded.blackboard = board->blackboard;
  // Starting from an empty catalogue keeps a repeated load from carrying over nodes of an earlier
  // blackboard.
  loaded.catalogue.Clear();
  loaded.catalogue.AddDefaultNodes();
  loaded.catalogue.AddBlackboardNodes(board->blackboard);
  if (!tree->Load()) {
    Core::Log::App()->error("{0}'s AI could not be loaded: the behavior tree file \"{1}\" could not be read", name,
                            tree->path);
    Forget();
    return;
  }
  const AI::BTNodeCatalogue::NodeNames names = loaded.catalogue.GetNodeNames();
  compositeNames = Copy(names.composites);
  decoratorNames = Copy(names.decorators);
  taskNames = Copy(names.tasks);

  // A plain pointer into the tree resource, which owns the graph; it is valid only as long as that
  // resource is.
  graph = &loaded;
  linkTable.clear();
  // Makes the next DrawNodeGraph place the nodes from their stored positions. Otherwise it would
  // read the widget's positions back and overwrite the ones just loaded.
  applyPositions = true;
  // Node IDs of the tree shown before can occur in this one too, so an old selection could mark
  // unrelated nodes.
  NodeGraph::ClearNodeSelection();
  NodeGraph::ClearLinkSelection();

  nodeCreation.Clear();
  for (const std::vector<std::string>* list : {&compositeNames, &decoratorNames, &taskNames}) {
    for (const std::string& kind : *list) {
      // The action captures its own copy of `kind`, since the lists are replaced on the next load.
      nodeCreation.AddSelectable(kind, [this, kind] { AddNodeFromPopup(kind); });
    }
    nodeCreation.AddSeparator();
  }
  Core::Log::App()->info("{0}'s AI has been loaded", name);
}

void ImBTEditor::SaveTree(const std::string& name) {
  std::shared_ptr<AIBTreeJson> tree;
  std::shared_ptr<AIBboardJson> board;
  if (!EntityFiles(&tree, &board)) return;
  // One file with content is enough to start as true; each failed save then turns it false. Tree
  // saved and board without content counts as saved, neither with content counts as failed. The
  // board is still tried after the tree fails, so an error does not mean that nothing was written.
  bool wrote = tree->content || board->content;
  if (tree->content && !tree->Save()) wrote = false;
  if (board->content && !board->Save()) wrote = false;
  if (wrote) {
    Core::Log::App()->info("{0}'s AI has been saved", name);
  } else {
    Core::Log::App()->error("{0}'s AI could not be saved (files \"{1}\" and \"{2}\"; load them first)", name,
                            tree->path, board->path);
  }
}

// ---- Blackboard keys ----

void ImBTEditor::SetKeyDefault(BlackboardKey& entry, int index) {
  // The type held by the std::any is the key's type, so each literal must have exactly the type
  // DrawBlackboardKeys casts to; a plain "" would store a const char* instead of a string. Old
  // values are not converted: an int 42 switched to float becomes 0.0. An index outside the cases
  // leaves the key alone.
  switch (index) {
    case AI::BB_BOOL:
      entry.value = false;
      break;
    case AI::BB_CHAR:
      entry.value = '\0';
      break;
    case AI::BB_INT:
      entry.value = 0;
      break;
    case AI::BB_FLOAT:
      entry.value = 0.0f;
      break;
    case AI::BB_STRING:
      entry.value = std::string();
      break;
    default:
      break;
  }
}

void ImBTEditor::DrawBlackboardKeys() {
  if (graph == nullptr) return;
  // Holds the blackboard for the whole function, as the graph has only a weak reference to it.
  const std::shared_ptr<AI::Blackboard> board = graph->blackboard.lock();
  if (!board) return;
  ImGui::Columns(3, "keyname", true);
  ImGui::SetColumnWidth(0, 80.0f);
  ImGui::SetColumnWidth(1, 100.0f);
  const bool probe = ItemProbe::Enabled();
  for (std::size_t i = 0; i < board->keys.size(); ++i) {
    BlackboardKey& key = board->keys[i];
    // The rows use the same widget labels and need an ID to tell them apart. The index serves
    // better than the key's name, which would change the ID with each typed letter and lose the
    // keyboard focus.
    ImGui::PushID(static_cast<int>(i));
    const std::string at = probe ? std::to_string(i) : std::string();

    const u8 tag = AI::BlackboardTypeTag(key.value);
    // The tag doubles as the index into kKeyTypeNames, so that table must follow the order of the
    // BB_ values. A value of a type outside them gives -1: an empty preview and no entry marked.
    const int current = tag <= AI::BB_STRING ? tag : -1;
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::BeginCombo("##Typename", current >= 0 ? kKeyTypeNames[current] : "")) {
      for (int item = 0; item < static_cast<int>(IM_ARRAYSIZE(kKeyTypeNames)); ++item) {
        if (ImGui::Selectable(kKeyTypeNames[item], item == current)) SetKeyDefault(key, item);
        if (probe) ItemProbe::Record("keytype:" + at + "/" + kKeyTypeNames[item]);
      }
      ImGui::EndCombo();
    }
    if (probe) ItemProbe::Record("keytype:" + at);
    ImGui::NextColumn();

    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("###NAME", &key.name);
    if (probe) ItemProbe::Record("keyname:" + at);
    ImGui::NextColumn();

    // The widget edits the value in place (it is the key's own, stored back at once).
    ImGui::SetNextItemWidth(-1.0f);
    // The tag is read again because the combo above may just have changed the type. With the
    // earlier tag, the any_cast would look for the old type and yield null.
    switch (AI::BlackboardTypeTag(key.value)) {
      case AI::BB_BOOL:
        ImGui::Checkbox("###bool", std::any_cast<bool>(&key.value));
        break;
      case AI::BB_CHAR: {
        char* value = std::any_cast<char>(&key.value);
        char text[2] = {*value, '\0'};  // one character; the character 0 shows as empty text
        ImGui::InputText("###c8", text, sizeof(text));
        *value = text[0];
        break;
      }
      case AI::BB_INT:
        // Equal minimum and maximum mean no limits in ImGui's drag widgets.
        ImGui::DragInt("###int", std::any_cast<int>(&key.value), 1.0f, 0, 0, "%d");
        break;
      case AI::BB_FLOAT:
        ImGui::DragFloat("###float", std::any_cast<float>(&key.value), 1.0f, 0.0f, 0.0f, "%.3f");
        break;
      case AI::BB_STRING:
        ImGui::InputText("###string", std::any_cast<std::string>(&key.value));
        break;
      default:
        // Fills the cell with an item of normal height, so the row keeps its layout and the probe
        // below has an item to record.
        ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
        break;
    }
    if (probe) ItemProbe::Record("keyvalue:" + at);
    ImGui::NextColumn();
    ImGui::PopID();
  }
  ImGui::Columns(1);
  ColoredSeparator(kWhite, 5.0f);
  // Adding comes after the walk, when no reference into `keys` is held any more.
  if (ImGui::Button(Icons::Plus)) {
    const std::string keyName = "newkey" + std::to_string(newKeyCounter++);
    // The bool makes the new key start as type BB_BOOL with the value false.
    std::any value = false;
    board->AddKey(keyName.data(), keyName.size(), std::move(value));
  }
  ItemProbe::Record("addkey");
}

// ---- C# task nodes ----

void ImBTEditor::DrawTaskNodes() {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("path");
  ImGui::SameLine();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float button = ImGui::CalcTextSize(Icons::Sync).x + style.FramePadding.x * 2.0f;
  // The path field takes what the button and the gap leave, but at least 50 pixels. With 230
  // available, a button of 24 and a spacing of 8, it is 198 wide.
  ImGui::SetNextItemWidth(std::max(50.0f, ImGui::GetContentRegionAvail().x - button - style.ItemSpacing.x));
  ImGui::InputText("##path", &taskFolder);
  ItemProbe::Record("path");
  ImGui::SameLine();
  const bool refresh = ImGui::Button(Icons::Sync);
  ItemProbe::Record("refresh");
  ColoredSeparator(kWhite, 5.0f);

  RefreshTaskEntries(refresh);
  const DisabledScope disabled(graph == nullptr);
  const bool probe = ItemProbe::Enabled();
  for (std::size_t i = 0; i < m_TaskEntries.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    const bool pressed = ImGui::Button(m_TaskEntries[i].stem.c_str());
    if (probe) ItemProbe::Record("task:" + m_TaskEntries[i].stem);
    ImGui::PopID();
    if (pressed && graph != nullptr) AddTaskNode(m_TaskEntries[i]);
  }
}

void ImBTEditor::RefreshTaskEntries(bool refresh) {
  const double now = ImGui::GetTime();
  const bool moved = !m_Listed || m_ListedFolder != taskFolder;
  // Called on every draw, but the disk is touched only when the button was pressed, the typed path
  // changed, nothing was listed yet or the check interval has passed.
  if (!refresh && !moved && now - m_CheckedAt < kTaskFolderCheckSeconds) return;
  // Noted before the folder is examined, so a missing folder also waits for the interval instead
  // of being queried on every draw.
  m_CheckedAt = now;
  m_Listed = true;
  m_ListedFolder = taskFolder;
  // A path typed with "\" separators names the same folder.
  const fs::path folder(Core::NormalizePath(taskFolder));
  std::error_code error;
  // The error_code overloads report failures without throwing, which matters because a half-typed
  // path is normal here.
  const bool isFolder = !taskFolder.empty() && fs::is_directory(folder, error) && !error;
  const fs::file_time_type written = isFolder ? fs::last_write_time(folder, error) : fs::file_time_type{};
  if (!isFolder || error) {
    // No folder, or it cannot be read now: no entries; it is looked at again at the next check.
    m_TaskEntries.clear();
    // With the time cleared, a folder that comes back counts as changed and is listed again, even
    // if its write time is the one seen before.
    m_ListedTime = fs::file_time_type{};
    return;
  }
  // The folder's write time changes whenever an entry is added, removed or renamed.
  if (!refresh && !moved && written == m_ListedTime) return;
  m_TaskEntries.clear();
  m_ListedTime = written;
  // A failed increment sets `error`, which ends the loop; the check after it then sees the
  // failure.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (Core::GetExtensionString(path) == ".meta") continue;
    // The engine path is kept as the key for the later lookup in guidsByPath, the stem as the
    // button's text: "Patrol.cs" shows as "Patrol".
    m_TaskEntries.push_back({Core::ToEnginePath(path.lexically_normal()), path.stem().string()});
  }
  // A listing broken off halfway is discarded, and the cleared time makes the next check try
  // again.
  if (error) {
    m_TaskEntries.clear();
    m_ListedTime = fs::file_time_type{};
  }
}

void ImBTEditor::AddTaskNode(const TaskEntry& entry) {
  // Needs a graph, which DrawTaskNodes checks before calling. The catalogue creates the node by
  // its kind "CSharp"; an empty result means no node was made.
  const std::shared_ptr<IBTNode> node = graph->AddNode("CSharp").lock();
  if (!node) return;
  NodeGraph::SetNodeEditorSpacePos(node->ID, ImVec2(50.0f, 100.0f));
  auto* task = dynamic_cast<AI::CSharpTask*>(node.get());
  ResourceManager* resources = owner != nullptr ? owner->Link().resources : nullptr;
  // Only a registered ".cs" file names a script; any other entry leaves the task without one.
  if (task == nullptr || resources == nullptr || Core::GetExtensionString(entry.path) != ".cs") return;
  const auto registered = resources->guidsByPath.find(entry.path);
  if (registered == resources->guidsByPath.end()) return;
  ResourceHandle script(".cs");
  script.SetGUID(registered->second);
  task->SetScriptTask(script);
}

// ---- The node graph ----

void ImBTEditor::AddNodeFromPopup(const std::string& name) {
  if (graph == nullptr) return;
  // Must run while the pop-up is current, because ImGui takes the opening position from the pop-up
  // being drawn.
  const std::shared_ptr<IBTNode> node = graph->AddNode(name).lock();
  // Where the user opened the pop-up (a node ID the widget met before keeps no old place).
  if (node) NodeGraph::SetNodeScreenSpacePos(node->ID, ImGui::GetMousePosOnOpeningCurrentPopup());
}

void ImBTEditor::LinkNodes(i32 parentId, i32 childId) {
  if (parentId == childId) return;
  const std::shared_ptr<IBTNode> parent = graph->FindNode(parentId);
  const std::shared_ptr<IBTNode> child = graph->FindNode(childId);
  if (!parent || !child) return;
  // Read before Link, which gives the child its new parent; afterwards the old one could no longer
  // be found.
  const std::shared_ptr<IBTNode> previous = child->parent.lock();
  // Linking again what is linked already would take the child out of its composite.
  if (previous == parent) return;
  const auto* decorator = dynamic_cast<const AI::IDecorator*>(parent.get());
  // A decorator has a single child, which linking replaces. Example: decorator 4 holds 6, and 9
  // hangs under 2. Linking 4 to 9 gives previous = 2 and displaced = 6; afterwards 2 drops 9 from
  // its children and 6 is left without a parent.
  const std::shared_ptr<IBTNode> displaced = decorator != nullptr ? decorator->child.lock() : nullptr;
  if (!graph->Link(parentId, childId)) return;  // refused: it would close a cycle
  // One parent per node: the child leaves the list of the node it hung from, and the child a
  // decorator had before lets go of it.
  if (previous) previous->RemoveChild(childId);
  if (displaced && displaced != child && displaced->parent.lock() == parent) {
    displaced->parent.reset();
    // The parent was reset directly rather than through the graph, so the change of links is
    // counted here by hand.
    ++IBTNode::linkEpoch;
  }
}

void ImBTEditor::DrawNodeGraph() {
  NodeGraph::BeginNodeEditor();
  // Rebuilt from the nodes' parents on every draw, so links removed or replaced since the last one
  // leave no entry behind.
  linkTable.clear();
  if (graph != nullptr) {
    bool moved = false;
    for (std::size_t i = 0; i < graph->nodes.size(); ++i) {
      const std::shared_ptr<IBTNode> node = graph->nodes[i];
      if (!node) continue;
      if (applyPositions) {
        NodeGraph::SetNodeGridSpacePos(node->ID, ImVec2(static_cast<float>(node->POSX), static_cast<float>(node->POSY)));
      }
      DrawNode(*node);
      // On the draw after a load, positions go from the nodes to the widget; on later ones they
      // come back. A node stored at x = 120 is placed there, and once dragged to 130.7 it stores
      // 130.
      if (!applyPositions) {
        const ImVec2 at = NodeGraph::GetNodeGridSpacePos(node->ID);
        const i32 x = ToGridInt(at.x);
        const i32 y = ToGridInt(at.y);
        moved = moved || x != node->POSX || y != node->POSY;
        node->POSX = x;
        node->POSY = y;
      }
    }
    // Composites keep their children in vertical order; sorted only when something moved.
    if (moved) {
      // Sorting waits until every position has been read, since siblings compared halfway through
      // would mix old and new places.
      for (const std::shared_ptr<IBTNode>& node : graph->nodes) {
        if (node) node->SortChildren();
      }
    }
    for (const std::shared_ptr<IBTNode>& node : graph->nodes) {
      const std::shared_ptr<IBTNode> parent = node ? node->parent.lock() : nullptr;
      if (!parent) continue;
      // Pins are numbered by their node's ID, so the link runs from the parent's output to the
      // child's input. A node has at most one parent, which makes the child's ID unique among
      // links.
      NodeGraph::Link(node->ID, parent->ID, node->ID);
      linkTable[node->ID] = {parent->ID, node->ID};
    }
  }
  NodeGraph::EndNodeEditor();
  if (graph != nullptr && NodeGraph::BeginCanvasPopup()) {
    // The canvas opens this pop-up itself, so the entries are drawn one by one into it rather than
    // through the list's own pop-up.
    for (const std::shared_ptr<PopupListBase>& entry : nodeCreation.entries) entry->Draw();
    ImGui::EndPopup();
  }
  // Positions are applied for one draw only; left set, it would put dragged nodes back each time.
  applyPositions = false;
}

void ImBTEditor::DrawNode(IBTNode& node) {
  // Task nodes are the leaves of the tree: they get their own title colours and no output pin, so
  // no child can be linked below them.
  const bool task = dynamic_cast<AI::ITask*>(&node) != nullptr;
  if (task) {
    NodeGraph::PushColorStyle(NodeGraph::ColorStyle::TitleBar, kTaskTitle);
    NodeGraph::PushColorStyle(NodeGraph::ColorStyle::TitleBarHovered, kTaskTitleLit);
    NodeGraph::PushColorStyle(NodeGraph::ColorStyle::TitleBarSelected, kTaskTitleLit);
  }
  NodeGraph::BeginNode(node.ID);
  NodeGraph::BeginNodeTitleBar();
  ImGui::TextUnformatted(node.name.c_str());
  NodeGraph::EndNodeTitleBar();
  // The root gets no input pin, so it cannot be linked under another node.
  if (node.name != "Root") {
    NodeGraph::BeginInputAttribute(node.ID);
    NodeGraph::EndInputAttribute();
  }
  if (!task) {
    NodeGraph::BeginOutputAttribute(node.ID);
    NodeGraph::EndOutputAttribute();
  }
  // The node's reflected fields, drawn through its own class.
  rttr::variant fields = &node;
  bool activated = false;
  bool committed = false;
  // The variant holds a pointer to the node, not a copy, so there is no value to write back
  // afterwards.
  DrawProperty(fields, activated, committed, false, false, NoMetadata());
  NodeGraph::EndNode();
  if (task) {
    // Must match the three pushes above, or the task colours would spill over to nodes drawn
    // later.
    for (int i = 0; i < 3; ++i) NodeGraph::PopColorStyle();
  }
}

// ---- Events ----

bool ImBTEditor::OnLastStop(void* context, LastStop) {
  auto* self = static_cast<ImBTEditor*>(context);
  // Reads the files again after play, replacing whatever state the graph took on while running.
  if (self->EntityExists()) self->LoadTree(self->EntityName());
  return false;
}

bool ImBTEditor::OnReloadScript(void* context, ReloadScript) {
  // Only raises the hint in DrawSelection; the graph stays as it is until the user presses "Load".
  static_cast<ImBTEditor*>(context)->scriptsReloaded = true;
  return false;
}

bool ImBTEditor::OnFirstPlay(void* context, FirstPlay) {
  auto* self = static_cast<ImBTEditor*>(context);
  // Writes pending edits before play begins; without this, the reload in OnLastStop would bring
  // back the older files. Nothing is saved when no tree has been loaded.
  if (self->graph != nullptr && self->EntityExists()) self->SaveTree(self->EntityName());
  return false;
}

}  // namespace Quor::Editor
