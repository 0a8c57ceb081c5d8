// Quor::Editor::ImBTEditor, the editor window "AI Behavior Tree": edits the behaviour tree and the
// blackboard of one entity's AIBTree component. The user drops an entity on "Editing", presses
// "Load" to read its ".bt" and ".bb" files, edits the tree as a node graph (editor/NodeGraph.h),
// the blackboard's keys and the C# task nodes made from the script files of a task folder, and
// presses "Save" to write both files. Graph edits go straight into the loaded tree resource; they
// are not part of the editor's undo history.
//
// Layout: two columns "AINE". The left one is a child "Blackboard" with three collapsing
// headers: "Selection" (the entity, its validation, Load and Save), "Blackboard Keys" (type,
// name and value of each key, "+" for a new one) and "C# Task Nodes" (a button per file of the
// task folder). The right one is the node graph: one node per tree node with its reflected
// fields, a link from each node's parent, the catalogue's kinds in the empty canvas's pop-up.
//
// Identifiers in the node graph: a node, its input pin and its output pin all take the tree
// node's ID (the widget keeps nodes, input pins, output pins and links in separate id spaces, so
// no two of them meet whatever the IDs); a link takes its child's ID, which is stable while the
// graph changes (a node has at most one parent), so a selected link stays the link the user
// selected.
//
// Play: the graph and the keys are written when play starts (as Play writes the scene), since
// stopping reads both files again; while play runs Load, Save, Delete and new links are off.
// Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Event.h"
#include "core/Types.h"
#include "editor/ImWindow.h"
#include "editor/PopupList.h"

class AIBTreeJson;
class AIBboardJson;
class SceneManager;
struct FirstPlay;
struct LastStop;

namespace Quor {
struct ReloadScript;
}  // namespace Quor

namespace Quor::AI {
class BTGraph;
class IBTNode;
struct BlackboardKey;
}  // namespace Quor::AI

namespace Quor::Editor {

class ImBTEditor final : public ImWindow {
public:
  // The task folder a new window lists.
  static constexpr const char* kDefaultTaskFolder = "Assets/Scripts/Source/AITask";
  // The type combo's items, by index: the blackboard type codes 0 to 4, then "Invalid".
  static constexpr const char* kKeyTypeNames[] = {"bool", "byte", "int", "float", "string", "Invalid"};
  // How often (seconds) the task folder is looked at for a change without the user asking.
  static constexpr double kTaskFolderCheckSeconds = 1.0;
  // The number the next new key's name ends in ("newkey0", "newkey1", ...), for the whole run.
  static inline u32 newKeyCounter = 0;

  // Title "AI Behavior Tree", closed at start, closable, flags A; subscribes OnLastStop,
  // OnReloadScript and OnFirstPlay.
  explicit ImBTEditor(EditorSystem* owner_);
  // Removes the subscriptions.
  ~ImBTEditor() override;

  // The two columns: the left child with the three sections, the node graph on the right.
  void Draw() override;
  // While the window has the focus and play is off: Delete removes the selected links, then the
  // selected nodes (not while a text field has the keyboard; the root stays); a link completed
  // in the graph links its output side's node (parent) to the other (child).
  void OnFocus() override;
  // Forgets the entity and the graph.
  void OnClose() override;

  // "Selection": the edited entity's name ("Editing", a drop target for entities), the
  // validation message, "Load" and "Save" (off while playing), the script-reload hint.
  void DrawSelection();
  // "Blackboard Keys" of the loaded graph's blackboard: type combo, name, value; "+" adds a key.
  void DrawBlackboardKeys();
  // "C# Task Nodes": the task folder's path, a refresh button and a button per entry (".meta"
  // files left out) that adds a "CSharp" node running that script.
  void DrawTaskNodes();
  // The node editor with the loaded graph's nodes and links and the node-creation pop-up.
  void DrawNodeGraph();
  // One node: title, pins, reflected fields; tasks in their own title colours.
  void DrawNode(AI::IBTNode& node);

  // Reads the edited entity's blackboard and tree files again and shows the tree; logs
  // name + "'s AI has been loaded". Nothing unless the entity is in the current scene with an
  // AIBTree naming both files.
  void LoadTree(const std::string& name);
  // Writes the loaded tree and blackboard over their files; logs name + "'s AI has been saved"
  // when both were written, an error otherwise. The same guard as LoadTree.
  void SaveTree(const std::string& name);
  // Replaces `entry`'s value by the default of the combo's item `index` (false, char 0, 0, 0.0,
  // ""); any other index leaves it as it is.
  static void SetKeyDefault(AI::BlackboardKey& entry, int index);

  // LastStop: the edited entity's files are read again (so the stored tree shows, not its play
  // state). Returns false.
  static bool OnLastStop(void* context, LastStop event);
  // ReloadScript: the hint to press Load shows until Load is pressed. Returns false.
  static bool OnReloadScript(void* context, ReloadScript event);
  // FirstPlay: the loaded tree and blackboard are written (SaveTree), since the stop that ends
  // play reads them back from their files. Returns false.
  static bool OnFirstPlay(void* context, FirstPlay event);

  AI::BTGraph* graph = nullptr;  // the graph of the loaded tree resource; null when none is loaded
  std::unordered_map<i64, std::pair<i32, i32>> linkTable;  // link id -> (parent ID, child ID), every draw
  bool applyPositions = false;          // the next graph draw moves the nodes to their POSX, POSY
  std::string taskFolder = kDefaultTaskFolder;     // the folder whose scripts become task buttons
  PopupList nodeCreation{"ImNodeAINodeCreation"};  // the empty canvas's pop-up: one entry per kind
  std::vector<std::string> compositeNames;  // the loaded tree catalogue's kinds
  std::vector<std::string> decoratorNames;
  std::vector<std::string> taskNames;
  u64 entity = 0;                // the edited entity; 0 for none
  bool scriptsReloaded = false;  // the scripts were rebuilt since the last Load
  std::vector<const char*> messages;  // the red validation messages the last DrawSelection showed

private:
  // One entry of the task folder: its path (the engine's form) and file stem.
  struct TaskEntry {
    std::string path;
    std::string stem;
  };

  // The edited entity's name when it exists in the editor's world, else empty.
  std::string EntityName() const;
  // Whether the edited entity exists in the editor's world.
  bool EntityExists() const;
  // The edited entity's tree and blackboard resources: false unless it is in the current scene
  // with an AIBTree whose two handles name resources of those kinds.
  bool EntityFiles(std::shared_ptr<AIBTreeJson>* tree, std::shared_ptr<AIBboardJson>* board) const;
  // No graph shown: the graph pointer and the link table emptied.
  void Forget();
  // A link completed in the graph: `childId` under `parentId` through BTGraph::Link (which
  // refuses cycles); a self link and a link that exists already change nothing. The child
  // leaves its previous parent, and a decorator's previous child its parent reference.
  void LinkNodes(i32 parentId, i32 childId);
  // Whether play runs.
  bool Playing() const;
  // Lists the task folder again when asked (`refresh`), when its path changed, or when the
  // folder itself changed since it was last listed (looked at every kTaskFolderCheckSeconds).
  void RefreshTaskEntries(bool refresh);
  // Adds a "CSharp" node for the task folder's entry `entry`, at (50, 100) of the canvas.
  void AddTaskNode(const TaskEntry& entry);
  // Adds a node of kind `name` where the pop-up was opened.
  void AddNodeFromPopup(const std::string& name);

  std::vector<TaskEntry> m_TaskEntries;  // the task folder's entries, as last listed
  std::string m_ListedFolder;            // the path they were listed for
  bool m_Listed = false;                 // the folder was listed at least once
  std::filesystem::file_time_type m_ListedTime{};  // the folder's write time when listed
  double m_CheckedAt = 0.0;              // ImGui's time when the folder was last looked at
  Core::Event::Subscriptions m_Subscriptions;  // LastStop, ReloadScript, FirstPlay
};

// Whether the current scene of `scenes` lists at least one sub-scene and `entity` exists in the
// scene manager's world.
bool IsEntityInCurrentScene(SceneManager* scenes, u64 entity);

}  // namespace Quor::Editor
