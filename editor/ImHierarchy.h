// Quor::Editor::ImHierarchy, the editor window "Hierarchy": the open scene as a tree of the scene,
// its sub-scenes and under each its root entities with their children. It keeps the selection
// (the Tag_Selected tags, through SelectEntityEvent), reorders entities, and turns the user's
// structural edits into commands (editor/EntityCommands.h): the "Create" list, Delete and Ctrl+D,
// the right-click menus of entities and sub-scenes, and drag and drop of entities onto entities
// (re-parent) and onto sub-scenes (move). Selection, reordering, new sub-scenes and Save as
// Prefab act at once (not undoable); the last three mark the scene modified.
//
// The tree is built from the world and the scene in every frame (BuildTree) and drawn in the
// child region "EntityList". A filter with at least one include term shows every passing entity
// flat under its sub-scene; exclude terms ("-cam") alone leave the plain tree.
//
// Delete and Ctrl+D act only while no text field has the keyboard, and only on the top-most
// selected entities (a selected child goes with its selected parent).
//
// Main thread only, but for the gathering of the selected ids for Delete and Ctrl+D, which runs
// as a parallel pass.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <imgui.h>

#include "core/Event.h"
#include "core/GUID.h"
#include "core/Types.h"
#include "editor/ImWindow.h"
#include "editor/PopupList.h"
#include "ecs/WorldEvents.h"
#include "scene/Children.h"
#include "scene/SelectionEvents.h"

namespace Quor::Editor {

class ImHierarchy;

// One node of the tree; nodes live for one frame.
class BaseTreeNode {
public:
  explicit BaseTreeNode(ImHierarchy* window_) : window(window_) {}
  virtual ~BaseTreeNode() = default;
  // Draws the node and, when it is open, its children.
  virtual void Draw() = 0;

  ImHierarchy* window = nullptr;                        // the window drawing the tree
  PopupList popup;                                      // the right-click menu
  std::vector<std::shared_ptr<BaseTreeNode>> children;  // in order
  // Entity rows made only when drawn (the window's own tree, BuildTree(true)): the ids of the
  // entities under this node, whose nodes are made for the rows in view.
  std::vector<u64> rowIds;
};

// The scene: a collapsing header, " (unsaved)" while modified; its menu "Save".
class SceneTreeNode final : public BaseTreeNode {
public:
  SceneTreeNode(ImHierarchy* window_, u64 scene_, std::string name_, bool modified_);
  void Draw() override;

  u64 scene = 0;
  std::string name;       // the stem of the scene's path
  bool modified = false;  // the editor's unsaved-changes flag
};

// A sub-scene: green while active, faded while disabled; takes dropped entities while enabled;
// its menu "Set active" and "Disable" (enabled, not active) or "Enable" (disabled).
class SubSceneTreeNode final : public BaseTreeNode {
public:
  SubSceneTreeNode(ImHierarchy* window_, u64 subscene_, std::string name_, bool active_, bool disabled_);
  void Draw() override;

  u64 subscene = 0;
  std::string name;       // the stem of the sub-scene's path
  bool active = false;    // the scene's active sub-scene
  bool disabled = false;  // the sub-scene is disabled
};

// An entity: selected, faded while disabled, blue for a prefab instance; a drag source of
// "AssetPayload" (".entity") and a drop target that re-parents the dropped entities under it;
// its menu "Delete", "Duplicate", "Save as Prefab"; a click selects it on release (Ctrl adds).
class EntityTreeNode final : public BaseTreeNode {
public:
  EntityTreeNode(ImHierarchy* window_, u64 subscene_, u64 entity_, std::string name_, bool selected_, bool disabled_,
                 bool prefabInstance_, bool forceOpen_);
  void Draw() override;

  u64 subscene = 0;  // of the sub-scene node it hangs under
  u64 entity = 0;
  std::string name;            // the entity's "Name"
  bool selected = false;       // has Tag_Selected
  bool disabled = false;       // has Zolt::Disabled
  bool prefabInstance = false; // has Zolt::PrefabInstance
  bool forceOpen = false;      // an ancestor of a selected entity: unfolded
  bool hasChildren = false;    // it shows children (it has some and the filter is not active)
};

class ImHierarchy final : public ImWindow {
public:
  // Title "Hierarchy", open, not closable, flags B; the "Create List"; subscribes OnSelectEntity.
  explicit ImHierarchy(EditorSystem* owner_);
  ~ImHierarchy() override = default;

  // The "Create" button, "Num Entities: %d", the move buttons, the filter and the tree.
  void Draw() override;
  // Delete and Ctrl+D on the selection (not while a text field has the keyboard).
  void OnFocus() override;

  // The selection: Ctrl+Shift changes nothing; Ctrl adds the entity; otherwise the selection
  // becomes the entity alone (0, or an id that names no entity: nothing). Then the ancestors of
  // every selected entity are unfolded. Returns false.
  static bool OnSelectEntity(void* context, SelectEntityEvent event);

  // This frame's tree: the scene node with its sub-scenes and entities; null without a scene.
  // With `rows`, the entity nodes are not made here: each sub-scene node lists its entity ids
  // and the drawing makes the nodes of the rows in view (the window draws it so; a folded scene
  // of thousands of entities then costs about the rows on screen).
  std::shared_ptr<SceneTreeNode> BuildTree(bool rows = false);
  // Draws the entity rows `ids` under sub-scene `subscene`: the nodes of the rows in view are
  // made and drawn; runs of rows that are one line each (closed or without children) outside
  // the view are stepped over by their height.
  void DrawEntityRows(u64 subscene, const std::vector<u64>& ids);
  // The node of one entity, without its children.
  std::shared_ptr<EntityTreeNode> MakeEntityNode(u64 subscene, u64 entity);
  // Appends the node of `entity` (with its children unless the filter is active) to `parent`.
  void AddEntityNode(BaseTreeNode& parent, u64 subscene, u64 entity);
  // Appends the ancestors of `entity` to the unfolded list.
  void CollectAncestors(u64 entity);
  // Moves the entity one place among its siblings (a root: among the roots of the active
  // sub-scene); the scene is marked modified when it moved.
  void MoveEntityUp(u64 entity);
  void MoveEntityDown(u64 entity);
  // The top-most selected entities, in id order (gathered by a parallel pass).
  std::vector<u64> SelectedTopMost();
  // The number "Num Entities" shows: the ids listed in all sub-scenes of the current scene.
  u32 CountEntities() const;

  // The filter's text (tests set it as the user types it).
  void SetFilter(const char* text);
  // Whether the filter has an include term.
  bool FilterActive() const { return filterActive; }

  // The node menu actions.
  void SaveAsPrefab(u64 entity);
  void AskForSubscene();
  void CreateSubscene(const std::string& name);

  // The entity menus, built once per entity id (their items name the entity by id only).
  PopupList& EntityMenu(u64 entity);

  PopupList createList{"Create List"};   // the "Create" button's list
  std::vector<Core::GUID> openAncestors; // unfolded because a descendant is selected
  ImGuiTextFilter filter;                // "###FilterEntity"
  bool filterActive = false;             // the filter has an include term

private:
  // MoveEntityUp (`step` -1) and MoveEntityDown (`step` +1).
  void MoveEntity(u64 entity, int step);

  std::unordered_map<u64, PopupList> m_EntityMenus;  // by entity id
  std::unordered_set<u64> m_OpenSet;                 // openAncestors as a set, for this frame's tree
  // The roots of a sub-scene as last found, kept while neither its list nor any parent link
  // changed (the plain tree; a filtered list is found again every frame, names may change).
  struct RootCache {
    const void* list = nullptr;  // the sub-scene's list it was found in
    u64 listVersion = 0;
    u64 linkChanges = 0;
    std::vector<u64> roots;
  };
  static bool OnLinkAdded(void* context, Zolt::ComponentAdded<Children> event);
  static bool OnLinkRemoved(void* context, Zolt::ComponentRemoved<Children> event);
  std::unordered_map<u64, RootCache> m_Roots;        // by sub-scene
  u64 m_LinkChanges = 0;                             // Children added or removed so far
  Core::Event::Subscriptions m_LinkSubscriptions;    // OnLinkAdded, OnLinkRemoved
  float m_RowHeight = 0.0f;                          // height of a one-line row, once measured
  u32 m_MenuLimit = 4096;                            // menus kept before gone entities' are dropped
  Core::Event::SubscriptionToken m_Subscription;     // OnSelectEntity, for the window's life
};

}  // namespace Quor::Editor
