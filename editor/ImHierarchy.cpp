// The "Hierarchy" window: the tree, its nodes, the selection and the structural edits.
#include "editor/ImHierarchy.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

#include <imgui_internal.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "editor/EditorEvents.h"
#include "editor/EditorSystem.h"
#include "editor/EntityCommands.h"
#include "editor/GizmoOptions.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/Payloads.h"
#include "editor/PopUp.h"
#include "editor/Selection.h"
#include "editor/Widgets.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/MeshRenderer.h"
#include "platform/KeyCodes.h"
#include "resources/ResourceManager.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "scene/Transform.h"

namespace Quor::Editor {

namespace {

using SelectedQuery = Zolt::Query<Zolt::Components<const Zolt::Entity>, Zolt::Tags<Tag_Selected>, Zolt::NoExclusions>;

// Shows the current scene as a tree of sub-scenes and entities, and turns clicks, drags, menus and
// keys into selection events, posted commands or direct reordering. Each frame Draw builds new
// nodes through BuildTree, but for entities it collects only ids, and DrawEntityRows makes a node
// for each row it draws. What must outlast a frame lives in the window: the cached roots of each
// sub-scene, the context menu of each entity, and the ancestors to hold open, which OnSelectEntity
// gathers for the next build.
constexpr const char* kPrefabFolder = "Assets/Prefab/";

// The selected entities, in the query's order.
std::vector<u64> SelectedIds(Zolt::World* world) {
  std::vector<u64> ids;
  if (world == nullptr) return ids;
  if (SelectedQuery* q = world->entityManager.GetQuery<SelectedQuery>()) {
    // The ids are copied out, so callers can add or remove Tag_Selected while walking the result
    // without disturbing the query.
    q->ForEach([&ids](const Zolt::Entity& e) { ids.push_back(e.id); });
  }
  return ids;
}

// The stem of a registered resource's path ("" when it is not registered).
std::string StemOf(ResourceManager* resources, u64 guid) {
  if (resources == nullptr) return std::string();
  const std::shared_ptr<Resource> resource = resources->FindResource(guid);
  // Only the last extension is dropped: "Scenes/level.v2.scene" gives "level.v2".
  return resource ? std::filesystem::path(resource->path).stem().string() : std::string();
}

// The registered sub-scene `guid`, or null.
std::shared_ptr<Subscene> FindSubscene(ResourceManager* resources, u64 guid) {
  // The cast also gives null when the guid belongs to a resource of another type.
  return resources != nullptr ? std::dynamic_pointer_cast<Subscene>(resources->FindResource(guid)) : nullptr;
}

// The `Children` component sits on the child and holds the link to its parent, so an entity
// without it is a root; this file tests for roots that way throughout. The `Parent` component is
// the reverse: it marks an entity that has children. Returns 0 for a root.
u64 ParentOf(Zolt::World* world, u64 id) {
  const Children* links = Zolt::World::GetComponent<Children>(world, id);
  return links != nullptr ? links->Parent.num : 0;
}

// Swaps two roots of a sub-scene's list; false when either is listed more than once or not at all.
bool SwapListed(EntityList& list, u64 a, u64 b) { return list.SwapFirst(a, b); }

}  // namespace

// ---- Nodes ----

SceneTreeNode::SceneTreeNode(ImHierarchy* window_, u64 scene_, std::string name_, bool modified_)
    : BaseTreeNode(window_), scene(scene_), name(std::move(name_)), modified(modified_) {
  popup.name = "SRC";
  // Captures the window pointer rather than the node, because the node lasts only as long as its
  // tree while the window goes on.
  popup.AddSelectable("Save", [w = window] {
    if (w->owner != nullptr) w->owner->RequestSave();
  });
}

void SceneTreeNode::Draw() {
  std::string label = std::string(Icons::WindowMaximize) + " " + name;
  if (modified) label += " (unsaved)";
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, 4.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_IndentSpacing, 12.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.5f, 0.5f, 0.5f, 1.0f));
  if (modified) ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0.4f, 0.4f, 0.1f, 1.0f));
  const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  ItemProbe::Record("scene");
  popup.DrawItemContext(1);
  // Popped before the children are drawn, so the tint stays on this header alone; it must test the
  // same flag as the push.
  if (modified) ImGui::PopStyleColor();
  if (open) {
    // CollapsingHeader opens no tree level, so the indent is made and undone by hand and there is
    // no TreePop.
    ImGui::Indent(12.0f);
    for (const auto& child : children) child->Draw();
    ImGui::Unindent(12.0f);
  }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

SubSceneTreeNode::SubSceneTreeNode(ImHierarchy* window_, u64 subscene_, std::string name_, bool active_, bool disabled_)
    : BaseTreeNode(window_), subscene(subscene_), name(std::move(name_)), active(active_), disabled(disabled_) {
  // The guid makes the name unique, so two sub-scenes with the same file name do not share a menu.
  popup.name = "SSRC" + std::to_string(subscene);
  const u64 guid = subscene;
  // A disabled sub-scene offers only "Enable", and the active one has no entries at all, so it
  // cannot be disabled from here.
  if (disabled) {
    popup.AddSelectable("Enable", [guid] { PostCommand(std::make_shared<EnableSubSceneCmd>(guid)); });
  } else if (!active) {
    popup.AddSelectable("Set active", [guid] { PostCommand(std::make_shared<ChangeActiveSubSceneCmd>(guid)); });
    popup.AddSelectable("Disable", [guid] { PostCommand(std::make_shared<DisableSubSceneCmd>(guid)); });
  }
}

void SubSceneTreeNode::Draw() {
  const std::string label = std::string(Icons::WindowRestore) + " " + name;
  // Stays pushed until the end of the method, so the entity rows are dimmed too. A disabled entity
  // halves the alpha again: from 1.0 it is drawn at 0.25.
  if (disabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
  if (active) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 255, 0, 255));
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_OpenOnDoubleClick |
                             ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  const bool leaf = children.empty() && rowIds.empty();
  // With NoTreePushOnOpen a leaf opens no tree level even when reported open, which is why the
  // TreePop below is reached only for non-leaves.
  if (leaf) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
  // The guid is the widget's id, so equal names do not clash and a changed label keeps the open
  // state.
  const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<intptr_t>(subscene)), flags, "%s", label.c_str());
  ItemProbe::Record("subscene:" + name);
  if (active) ImGui::PopStyleColor();
  if (!disabled && ImGui::BeginDragDropTarget()) {
    AssetPayloadData dropped;
    if (AcceptAssetPayload(kEntityType, &dropped)) {
      // The dragged entity's id travels in the payload's guid field. What moves is collected
      // before the command is posted.
      auto move = std::make_shared<MoveEntityToSubsceneCmd>(subscene, dropped.guid);
      move->CollectMovedEntities();
      PostCommand(move);
    }
    ImGui::EndDragDropTarget();
  }
  // Full alpha for the menu, which would otherwise inherit the dimming of a disabled sub-scene.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 1.0f);
  popup.DrawItemContext(1);
  ImGui::PopStyleVar();
  if (!leaf && open) {
    for (const auto& child : children) child->Draw();
    // BuildTree fills either `children` or `rowIds` depending on its argument, so one of the two
    // ways of drawing has nothing to do.
    window->DrawEntityRows(subscene, rowIds);
    ImGui::TreePop();
  }
  if (disabled) ImGui::PopStyleVar();
}

EntityTreeNode::EntityTreeNode(ImHierarchy* window_, u64 subscene_, u64 entity_, std::string name_, bool selected_,
                               bool disabled_, bool prefabInstance_, bool forceOpen_)
    : BaseTreeNode(window_),
      subscene(subscene_),
      entity(entity_),
      name(std::move(name_)),
      selected(selected_),
      disabled(disabled_),
      prefabInstance(prefabInstance_),
      forceOpen(forceOpen_) {}

void EntityTreeNode::Draw() {
  const std::string label = std::string(Icons::Cube) + " " + name;
  ImGuiTreeNodeFlags flags =
      ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (selected) flags |= ImGuiTreeNodeFlags_Selected;
  if (forceOpen) {
    flags |= ImGuiTreeNodeFlags_DefaultOpen;
    // Applied on every frame, so an ancestor of the selection cannot stay closed by hand; it is
    // released when a later selection event gathers other ancestors.
    ImGui::SetNextItemOpen(true);
  }
  if (!hasChildren) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
  if (disabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
  if (prefabInstance) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 190, 255, 255));
  // DrawEntityRows computes this same id from the entity to look up the open state before the node
  // exists; changing the id here means changing it there as well.
  const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<intptr_t>(entity)), flags, "%s", label.c_str());
  // The check avoids building a string for each row when nothing records it.
  if (ItemProbe::Enabled()) ItemProbe::Record("entity:" + std::to_string(entity));
  if (prefabInstance) ImGui::PopStyleColor();
  // Popped right after the row, so a disabled entity does not dim its children; they look disabled
  // only if they carry the component themselves.
  if (disabled) ImGui::PopStyleVar();

  if (ImGui::BeginDragDropSource()) {
    SetAssetPayload(AssetPayloadData::Make(kEntityType, entity));
    ImGui::TextUnformatted(name.c_str());
    ImGui::EndDragDropSource();
  }
  if (ImGui::BeginDragDropTarget()) {
    AssetPayloadData dropped;
    if (AcceptAssetPayload(kEntityType, &dropped)) {
      auto link = std::make_shared<LinkParentEntityCmd>(subscene, dropped.guid, entity);
      link->CollectMovedEntities();
      PostCommand(link);
    }
    ImGui::EndDragDropTarget();
  }
  window->EntityMenu(entity).DrawItemContext(1);
  // Selecting on release leaves the selection alone when a press begins a drag. The payload test
  // keeps a drop onto this row from selecting it as well.
  if (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !ImGui::IsDragDropPayloadBeingAccepted()) {
    const ImGuiIO& io = ImGui::GetIO();
    Core::Event::Publish(SelectEntityEvent{Core::GUID(entity), io.KeyCtrl, io.KeyShift});
  }
  if (hasChildren && open) {
    // A full tree brings its child nodes along. In the drawn tree they are absent, so the children
    // are looked up only now that the node is open, and closed branches cost nothing.
    if (!children.empty()) {
      for (const auto& child : children) child->Draw();
    } else {
      std::vector<u64> ids;
      if (Zolt::World* world = SceneManager::ActiveWorld()) {
        Hierarchy::ForEachChild(*world, entity, [&ids](u64 child) { ids.push_back(child); });
      }
      window->DrawEntityRows(subscene, ids);
    }
    ImGui::TreePop();
  }
}

// ---- The window ----

ImHierarchy::ImHierarchy(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Hierarchy");
  open = true;
  closable = false;
  flags = kFlagsB;
  openAncestors.reserve(32);
  createList.AddSelectable("Empty", [] { PostCommand(std::make_shared<CreateEntityCmd<>>()); });
  createList.AddSelectable("3D Object", [] {
    // The callback receives the new entity's id and fetches the component again through the world.
    // The entity is selected even if no mesh is found.
    PostCommand(std::make_shared<CreateEntityCmd<MeshRenderer>>([](u64 id) {
      Zolt::World* world = SceneManager::ActiveWorld();
      if (MeshRenderer* mesh = world != nullptr ? Zolt::World::GetComponent<MeshRenderer>(world, id) : nullptr) {
        mesh->Mesh = VT::MeshID::CUBE;
        mesh->Model.Release();
        mesh->dirty = true;
      }
      SelectEntity(Core::GUID(id));
    }));
  });
  createList.AddSelectable("Camera", [] { PostCommand(std::make_shared<CreateEntityCmd<Camera>>()); });
  createList.AddSelectable("Light", [] { PostCommand(std::make_shared<CreateEntityCmd<Light>>()); });
  createList.AddSeparator();
  createList.AddSelectable("Subscene", [this] { AskForSubscene(); });
  m_Subscription = Core::Event::SubscribeToken<SelectEntityEvent>(&ImHierarchy::OnSelectEntity, this);
  // These two feed the counter that tells BuildTree its cached roots are out of date.
  m_LinkSubscriptions.Add<Zolt::ComponentAdded<Children>>(&ImHierarchy::OnLinkAdded, this);
  m_LinkSubscriptions.Add<Zolt::ComponentRemoved<Children>>(&ImHierarchy::OnLinkRemoved, this);
}

bool ImHierarchy::OnLinkAdded(void* context, Zolt::ComponentAdded<Children>) {
  // Only counts: a thousand links added in one frame lead to one rebuild of each cached list at
  // the next build, not a thousand.
  ++static_cast<ImHierarchy*>(context)->m_LinkChanges;
  return false;
}

bool ImHierarchy::OnLinkRemoved(void* context, Zolt::ComponentRemoved<Children>) {
  // Counts upwards for removals too. One link added and one removed take the counter from 5 to 7,
  // so the pair is still noticed.
  ++static_cast<ImHierarchy*>(context)->m_LinkChanges;
  return false;
}

void ImHierarchy::SetFilter(const char* text) {
  // Text longer than the buffer is cut and always terminated. Build must follow, since the terms
  // and their count are derived there and not from the buffer directly.
  ImStrncpy(filter.InputBuf, text != nullptr ? text : "", IM_ARRAYSIZE(filter.InputBuf));
  filter.Build();
  // CountGrep leaves out excluding terms: "cube,-light" makes the filter active, while "-light"
  // alone counts 0 and the normal tree is shown.
  filterActive = filter.CountGrep > 0;
}

// Adds up the lengths of the sub-scenes' lists, so children count as well as roots. A sub-scene
// that is not registered adds nothing.
u32 ImHierarchy::CountEntities() const {
  SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr;
  const std::shared_ptr<Scene> scene = scenes != nullptr ? scenes->GetCurrentScene() : nullptr;
  if (!scene) return 0;
  u32 count = 0;
  for (const u64 guid : scene->subscenes) {
    if (const std::shared_ptr<Subscene> sub = FindSubscene(owner->Link().resources, guid)) {
      count += static_cast<u32>(sub->entities.size());
    }
  }
  return count;
}

// With `rows` true each sub-scene node gets only entity ids; with false it gets EntityTreeNodes
// with all their descendants. Returns null without an owner, a current scene or a world, which the
// code further down the build relies on.
std::shared_ptr<SceneTreeNode> ImHierarchy::BuildTree(bool rows) {
  if (owner == nullptr) return nullptr;
  const EditorLink& link = owner->Link();
  const std::shared_ptr<Scene> scene = link.scenes != nullptr ? link.scenes->GetCurrentScene() : nullptr;
  if (!scene || link.world == nullptr) return nullptr;
  // Refilled before any node is made, because MakeEntityNode reads it; DrawEntityRows still uses
  // it after the build. The set also absorbs ancestors listed twice when selected entities share
  // them.
  m_OpenSet.clear();
  for (const Core::GUID& id : openAncestors) m_OpenSet.insert(id.num);
  auto root = std::make_shared<SceneTreeNode>(this, link.scenes->currentScene, StemOf(link.resources, link.scenes->currentScene),
                                              owner->modified);
  for (const u64 guid : scene->subscenes) {
    const std::shared_ptr<Subscene> sub = FindSubscene(link.resources, guid);
    if (!sub) continue;
    auto node = std::make_shared<SubSceneTreeNode>(this, guid, StemOf(link.resources, guid), guid == scene->activeSubscene,
                                                   sub->disabled);
    if (rows && !filterActive) {
      RootCache& cache = m_Roots[guid];
      // The cached roots hold only for the same list object, at the same version, with no parent
      // link added or removed since. An empty result is worked out again each time, so entities
      // that were listed but not yet in the world are found once they exist.
      if (cache.list != &sub->entities || cache.listVersion != sub->entities.Version() ||
          cache.linkChanges != m_LinkChanges || cache.roots.empty()) {
        cache.list = &sub->entities;
        cache.listVersion = sub->entities.Version();
        cache.linkChanges = m_LinkChanges;
        cache.roots.clear();
        for (const u64 id : sub->entities) {
          if (link.world->entityManager.EntityExists(id) && !Zolt::World::HasComponent<Children>(link.world, id)) {
            cache.roots.push_back(id);
          }
        }
      }
      node->rowIds = cache.roots;
      root->children.push_back(std::move(node));
      continue;
    }
    for (const u64 id : sub->entities) {
      if (!link.world->entityManager.EntityExists(id)) continue;
      bool shown = false;
      // With a filter, entities of any depth are matched by name and listed flat under their
      // sub-scene; without one, only roots are taken and children come through their parents.
      if (filterActive) {
        const Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(link.world, id);
        shown = e != nullptr && filter.PassFilter(e->Name.c_str());
      } else {
        shown = !Zolt::World::HasComponent<Children>(link.world, id);
      }
      if (!shown) continue;
      if (rows) {
        node->rowIds.push_back(id);
      } else {
        AddEntityNode(*node, guid, id);
      }
    }
    root->children.push_back(std::move(node));
  }
  return root;
}

// Needs an owner with a world, which BuildTree has checked. Returns null for an entity without a
// Zolt::Entity component, and callers then skip the row.
std::shared_ptr<EntityTreeNode> ImHierarchy::MakeEntityNode(u64 subscene, u64 entity) {
  Zolt::EntityManager& entities = owner->Link().world->entityManager;
  const Zolt::Entity* e = entities.GetComponent<Zolt::Entity>(entity);
  if (e == nullptr) return nullptr;
  const bool forceOpen = !m_OpenSet.empty() && m_OpenSet.count(entity) != 0;
  auto node = std::make_shared<EntityTreeNode>(this, subscene, entity, e->Name, entities.HasComponent<Tag_Selected>(entity),
                                               entities.HasComponent<Zolt::Disabled>(entity),
                                               entities.HasComponent<Zolt::PrefabInstance>(entity), forceOpen);
  // While filtering, no node has children: matches already appear as rows of their own, and
  // nesting would show some of them twice.
  node->hasChildren = !filterActive && entities.HasComponent<Parent>(entity);
  return node;
}

// Calls itself for each child, so the whole branch is built before it is attached to its parent.
// An entity that yields no node leaves its branch out too.
void ImHierarchy::AddEntityNode(BaseTreeNode& parent, u64 subscene, u64 entity) {
  std::shared_ptr<EntityTreeNode> node = MakeEntityNode(subscene, entity);
  if (!node) return;
  if (node->hasChildren) {
    Hierarchy::ForEachChild(*owner->Link().world, entity, [&](u64 child) { AddEntityNode(*node, subscene, child); });
  }
  parent.children.push_back(std::move(node));
}

// Splits the rows into runs of closed nodes, which share one height, and draws open nodes singly
// because theirs varies. With 20 ids and only index 5 open, rows 0 to 4 are drawn directly, row 5
// alone, and the 14 rows from 6 to 19 go through the clipper, which skips those out of view.
void ImHierarchy::DrawEntityRows(u64 subscene, const std::vector<u64>& ids) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const auto drawOne = [&](u64 id) {
    if (const std::shared_ptr<EntityTreeNode> node = MakeEntityNode(subscene, id)) node->Draw();
  };
  // A row is one line when its node is closed: not forced open and not opened by the user (the
  // tree node keeps its open state under its id, made here as it will be in the node).
  const auto oneLine = [&](u64 id) {
    if (!m_OpenSet.empty() && m_OpenSet.count(id) != 0) return false;
    // The default 0 means closed, so a node never drawn before counts as one line.
    return storage->GetInt(ImGui::GetID(reinterpret_cast<void*>(static_cast<intptr_t>(id))), 0) == 0;
  };
  std::size_t i = 0;
  while (i < ids.size()) {
    if (!oneLine(ids[i])) {
      drawOne(ids[i++]);
      continue;
    }
    std::size_t end = i + 1;
    while (end < ids.size() && oneLine(ids[end])) ++end;
    const int run = static_cast<int>(end - i);
    if (run < 8) {
      for (; i < end; ++i) drawOne(ids[i]);
      continue;
    }
    ImGuiListClipper clipper;
    // -1 lets the clipper measure the first row itself; afterwards the height remembered from
    // earlier rows is used.
    clipper.Begin(run, m_RowHeight > 0.0f ? m_RowHeight : -1.0f);
    while (clipper.Step()) {
      for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
        const float before = ImGui::GetCursorPosY();
        // The clipper counts from the start of the run, so `i` is added and must not move until
        // the run is finished.
        drawOne(ids[i + static_cast<std::size_t>(k)]);
        const float height = ImGui::GetCursorPosY() - before;
        // A row whose entity is gone draws nothing and measures 0, which must not replace the
        // known height.
        if (height > 0.0f) m_RowHeight = height;
      }
    }
    i = end;
  }
}

PopupList& ImHierarchy::EntityMenu(u64 entity) {
  const auto found = m_EntityMenus.find(entity);
  if (found != m_EntityMenus.end()) return found->second;
  // Menus of entities that are gone are dropped now and then, so the map does not grow forever.
  if (m_EntityMenus.size() >= m_MenuLimit) {
    for (auto it = m_EntityMenus.begin(); it != m_EntityMenus.end();) {
      // erase returns the following iterator, so the loop never steps from a removed entry.
      it = EntityAlive(it->first) ? std::next(it) : m_EntityMenus.erase(it);
    }
    // The next sweep waits until the map has doubled: 5000 menus left give a limit of 10000, while
    // 300 left give the minimum of 4096. This keeps sweeps rare however many entities live.
    m_MenuLimit = std::max<u32>(4096, static_cast<u32>(m_EntityMenus.size()) * 2);
  }
  PopupList& menu = m_EntityMenus[entity];
  menu.name = "ERC" + std::to_string(entity);
  menu.AddSelectable("Delete", [entity] { PostCommand(std::make_shared<DeleteEntityCmd>(entity)); });
  menu.AddSelectable("Duplicate", [entity] {
    Zolt::World* world = SceneManager::ActiveWorld();
    // Read when the entry is chosen, since the menu is kept and the entity may have moved since.
    // Without a Transform the copy goes to the origin.
    const Transform* t = world != nullptr ? Zolt::World::GetComponent<Transform>(world, entity) : nullptr;
    PostCommand(std::make_shared<DuplicateEntityCmd>(entity, 0, t != nullptr ? t->Position : Core::Math::Vec3(0, 0, 0)));
  });
  menu.AddSelectable("Save as Prefab", [this, entity] { SaveAsPrefab(entity); });
  return menu;
}

void ImHierarchy::SaveAsPrefab(u64 entity) {
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  const Zolt::Entity* e = world != nullptr ? Zolt::World::GetComponent<Zolt::Entity>(world, entity) : nullptr;
  if (e == nullptr) return;
  // The name the entity has now (not the one it had when its menu was made).
  const std::string name = e->Name;
  std::string problem;
  // Checked before anything is created, because the entity's name becomes the file name and entity
  // names are free text.
  if (!Core::IsValidFileName(name, &problem)) {
    PostPopUp(PopUpData::Message("Save as Prefab", "\"" + name + "\" cannot name a prefab file: " + problem +
                                                       ".\n\nRename the entity first."));
    return;
  }
  if (CreatePrefab(entity, name, kPrefabFolder) == 0) {
    PostPopUp(PopUpData::Message("Save as Prefab", "The prefab \"" + name + "\" could not be made; the log says why."));
    return;
  }
  // Reached only once the prefab exists, so a failed attempt neither marks the scene as changed
  // nor announces a resource.
  owner->MarkModified();
  Core::Event::Publish(ResourceChangedEvent{});
}

void ImHierarchy::AskForSubscene() {
  // The callback runs when the dialog is answered and uses `this`, so the window must still exist
  // then.
  PostPopUp(PopUpData::StringInput(std::string(Icons::WindowRestore) + " New Sub Scene", "Choose a sub scene name...",
                                   [this](std::string name) { CreateSubscene(name); }));
}

void ImHierarchy::CreateSubscene(const std::string& name) {
  SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr;
  // Looked up now rather than when the dialog was opened, so the sub-scene joins the scene that is
  // current at the answer.
  const std::shared_ptr<Scene> scene = scenes != nullptr ? scenes->GetCurrentScene() : nullptr;
  if (!scene) return;
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    PostPopUp(PopUpData::Message("New Sub Scene", "\"" + name + "\" cannot name a sub-scene: " + problem + "."));
    return;
  }
  const u64 guid = scenes->CreateSubscene(name);
  if (guid == 0) {
    PostPopUp(PopUpData::Message("New Sub Scene", "The sub-scene \"" + name + "\" could not be made; the log says why."));
    return;
  }
  Core::Event::Publish(ResourceChangedEvent{});
  scene->subscenes.insert(guid);
  // 0 means that no sub-scene is active, so the first one created becomes the active one and later
  // ones leave the choice alone.
  if (scene->activeSubscene == 0) scene->activeSubscene = guid;
  owner->MarkModified();
}

// Ctrl adds to the selection, Ctrl with Shift is ignored, and everything else replaces it. With 3
// and 5 selected, a plain click on 7 leaves only 7, and a Ctrl click leaves 3, 5 and 7. Entity 0
// without Ctrl just clears.
bool ImHierarchy::OnSelectEntity(void* context, SelectEntityEvent event) {
  auto* self = static_cast<ImHierarchy*>(context);
  Zolt::World* world = self->owner != nullptr ? self->owner->Link().world : nullptr;
  if (world == nullptr || (event.ctrlHeld && event.shiftHeld)) return false;
  if (!event.ctrlHeld) {
    for (const u64 id : SelectedIds(world)) Zolt::World::RemoveComponent<Tag_Selected>(world, id);
  }
  if (event.entity.num != 0 && world->entityManager.EntityExists(event.entity.num)) {
    Zolt::World::AddComponent<Tag_Selected>(world, event.entity.num);
  }
  // Rebuilt from the whole selection, not only the entity of this event, so entities kept by a
  // Ctrl click also stay visible in the tree.
  self->openAncestors.clear();
  for (const u64 id : SelectedIds(world)) self->CollectAncestors(id);
  return false;
}

// Appends the parents from nearest to farthest, without the entity itself: if 9 is under 4 and 4
// under 2, it adds 4 and then 2. The step limit ends the walk even if the links form a ring.
void ImHierarchy::CollectAncestors(u64 entity) {
  Zolt::World* world = owner->Link().world;
  u64 up = ParentOf(world, entity);
  for (u32 steps = 0; up != 0 && steps < Hierarchy::kMaxLinks; ++steps) {
    openAncestors.push_back(Core::GUID(up));
    up = ParentOf(world, up);
  }
}

// -1 is towards the front of the list, which is drawn higher up.
void ImHierarchy::MoveEntityUp(u64 entity) { MoveEntity(entity, -1); }

void ImHierarchy::MoveEntityDown(u64 entity) { MoveEntity(entity, 1); }

// A child changes places among its siblings through Hierarchy. A root is swapped within the list
// of the active sub-scene, so a root listed only in another sub-scene does not move.
void ImHierarchy::MoveEntity(u64 entity, int step) {
  Zolt::World* world = owner->Link().world;
  if (Zolt::World::HasComponent<Children>(world, entity)) {
    const bool moved = step < 0 ? Hierarchy::MoveUp(*world, entity) : Hierarchy::MoveDown(*world, entity);
    if (moved) owner->MarkModified();
    return;
  }
  SceneManager* scenes = owner->Link().scenes;
  const std::shared_ptr<Scene> scene = scenes != nullptr ? scenes->GetCurrentScene() : nullptr;
  const std::shared_ptr<Subscene> sub = scene ? FindSubscene(owner->Link().resources, scene->activeSubscene) : nullptr;
  if (!sub) return;
  const std::vector<u64> ids = sub->entities.ToVector();
  const auto at = std::find(ids.begin(), ids.end(), entity);
  if (at == ids.end()) return;
  // The nearest listed entity in that direction that is no child takes its place.
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(ids.size());
  // Children share the list with the roots but are drawn under their parents, so a swap with one
  // would change nothing visible. In A, b, C with b a child, moving C up passes over b and gives
  // C, b, A. The index is signed because it can reach -1.
  for (std::ptrdiff_t i = (at - ids.begin()) + step; i >= 0 && i < count; i += step) {
    if (!Zolt::World::HasComponent<Children>(world, ids[static_cast<std::size_t>(i)])) {
      // At the first or last root no partner is found, and the scene is then not marked as
      // modified.
      if (SwapListed(sub->entities, entity, ids[static_cast<std::size_t>(i)])) owner->MarkModified();
      return;
    }
  }
}

std::vector<u64> ImHierarchy::SelectedTopMost() { return Editor::SelectedTopMost(owner != nullptr ? owner->Link().world : nullptr); }

void ImHierarchy::OnFocus() {
  // While a text field has the keyboard, Delete and D belong to the text and must not touch
  // entities.
  if (TextFieldHasKeyboard()) return;
  if (KeyWentDown(Platform::Key::Delete)) {
    for (const u64 id : SelectedTopMost()) PostCommand(std::make_shared<DeleteEntityCmd>(id));
  } else if (ImGui::GetIO().KeyCtrl && KeyWentDown('D')) {
    Zolt::World* world = owner->Link().world;
    for (const u64 id : SelectedTopMost()) {
      const Transform* t = Zolt::World::GetComponent<Transform>(world, id);
      PostCommand(std::make_shared<DuplicateEntityCmd>(id, 0, t != nullptr ? t->Position : Core::Math::Vec3(0, 0, 0)));
    }
  }
}

void ImHierarchy::Draw() {
  ImGui::Button("Create");
  ItemProbe::Record("Create");
  createList.DrawItemContext(0);
  ImGui::Dummy(ImVec2(0.0f, 5.0f));
  ImGui::Text("Num Entities: %d", static_cast<int>(CountEntities()));
  ImGui::Dummy(ImVec2(5.0f, 5.0f));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(5.0f, 5.0f));

  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 5.0f);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(50, 50, 50, 130));
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  if (ImGui::Button(Icons::ArrowDown)) {
    // Without an owner the world is null and the list empty, so MoveEntity, which uses the owner
    // unchecked, is not reached.
    for (const u64 id : SelectedIds(world)) MoveEntityDown(id);
  }
  ItemProbe::Record("move down");
  ImGui::SameLine();
  if (ImGui::Button(Icons::ArrowUp)) {
    for (const u64 id : SelectedIds(world)) MoveEntityUp(id);
  }
  ItemProbe::Record("move up");
  ImGui::SameLine();
  if (ImGui::InputText("###FilterEntity", filter.InputBuf, IM_ARRAYSIZE(filter.InputBuf))) filter.Build();
  ItemProbe::Record("filter");
  // Must be current before BuildTree, which chooses by it between roots and matching names.
  filterActive = filter.CountGrep > 0;

  const std::shared_ptr<SceneTreeNode> tree = BuildTree(true);

  // A press on empty space of the window clears the selection (a press on a node selects on
  // release instead).
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // A press on empty space can make the window's own move id active, so that id does not count as
  // another widget holding the mouse.
  const bool otherActive = g.ActiveId != 0 && !g.ActiveIdAllowOverlap && g.ActiveId != g.CurrentWindow->MoveId;
  // This runs before the rows are drawn, so a row under the mouse may be known only from the
  // previous frame's hovered id; without that test, pressing a node would clear the selection.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && !otherActive && g.HoveredId == 0 &&
      g.HoveredIdPreviousFrame == 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    Core::Event::Publish(SelectEntityEvent{Core::GUID(0), false, false});
  }

  ImGui::BeginChild("EntityList", ImVec2(0.0f, 0.0f), false);
  if (tree) tree->Draw();
  // Asked inside the child, so the gizmo keys work only while the list itself has the focus, not
  // while the filter field above it is in use.
  if (ImGui::IsWindowFocused() && owner != nullptr) {
    HandleGizmoModeKey(owner->Link().input);
    HandleGizmoToolKeys(owner->Link().input);
  }
  // EndChild is called whatever BeginChild returned, and the two pops undo the pushes made before
  // the buttons.
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

}  // namespace Quor::Editor
