// Quor::AI::BTGraph: one behaviour tree. It owns its nodes (the node list, whose first node is
// the root), their links, its run state and its file form (".bt"), and clones new nodes from
// its own catalogue.
//
// The walk (Tick, once per fixed step while bound): starting at `next`, tick one node at a time
// (ai/bt/BTNode.h tells how a tick names the node after it), until
//   - the walk yields (ShouldYield: the node returned RUNNING and is a task, a "Wait" or a
//     "Repeater"): the next step goes on where this one stopped;
//   - next cannot be locked (the root's child finished, or a node descended into nothing):
//     running becomes false and the tree stays idle until it is bound again;
//   - a node is ticked twice in a row without moving next and without returning RUNNING (a
//     composite without children, a conditional without a child): the step ends there, and the
//     next step ticks it again;
//   - kMaxTicksPerStep ticks have run in this step: the step ends (one warning per read).
// Every node between two yields runs within the same step.
//
// Node IDs: one process-wide counter (`nextID`), shared by every tree. A new node takes the
// counter's value, first moved past every ID the tree holds (another tree's read may have set
// it lower), and the counter grows. Writing stores the counter as "UID"; after a read the
// counter is the larger of the file's "UID" and the file's largest ID + 1. So IDs stay unique
// within each tree, and a tree written and read again gives the same text.
//
// File form (written four-space indented through the engine's JSON archive):
//   {"UID": counter, "Nodes": [{"ID", "NAME", "POSX", "POSY", kind keys...}, ...],
//    "Links": [{"S": parent ID, "E": child ID}, ...]}
// "Nodes" in node-list order (the root first), "Links" grouped by parent in node-list order and,
// within a parent, in child order. The editor's new tree:
//   {"UID": 1, "Nodes" : [{"ID": 0, "NAME" : "Root", "POSX" : 0, "POSY" : 0}] , "Links" : [] }
//
// Reading never trusts the file: a "Nodes" or "Links" that is no array reads as empty, an
// element that is no object is skipped, a node whose "NAME" no catalogue kind has is skipped
// (so are its links), a duplicate ID is renumbered, a link that would close a cycle or names a
// missing ID is not made. Each is noted as not taken (a warning naming the file), so a save over
// the file keeps the original as a backup.
//
// Main thread only.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "ai/bt/BTNode.h"
#include "ai/bt/BTNodeCatalogue.h"
#include "core/JsonArchive.h"
#include "core/Types.h"

namespace Quor::AI {

class Blackboard;
class RootNode;

class BTGraph {
public:
  // The most ticks one walk runs in one step.
  static constexpr int kMaxTicksPerStep = 100000;
  // The process-wide node ID counter: the ID the next new node takes.
  static inline i32 nextID = 0;

  u64 entity = 0;                               // the entity the tree acts for; set at binding
  BTNodeCatalogue catalogue;                    // the prototypes the tree's nodes are cloned from
  std::weak_ptr<Blackboard> blackboard;         // the tree's variables; set at binding
  std::shared_ptr<RootNode> root;               // where every walk starts; null when the file has none
  std::vector<std::shared_ptr<IBTNode>> nodes;  // every node, the root first; owns them
  BTNodeRef current;                            // the node ticked last
  BTNodeRef next;                               // the node the walk ticks next
  i32 lastStatus = 0;                           // what the last tick returned; handed to the next
  bool running = false;                         // whether Tick walks at all
  u64 tickCount = 0;                            // node ticks run by this graph so far

  // An empty tree: a new root (taking an ID from the counter), the default catalogue.
  BTGraph();

  // Adds a node of the catalogue kind `name` (unlinked, at 0, 0) with a new ID; empty when the
  // catalogue has no such kind.
  BTNodeRef AddNode(std::string_view name);
  // Removes the first node with ID `id`: its parent lets it go, its children become unlinked
  // nodes of the tree. The root is not protected. Nothing when no node has that ID.
  void RemoveNode(i32 id);
  // Makes `childId` a child of `parentId` (a composite appends it in POSY order, a decorator
  // replaces its child); then the child's previous parent lets it go and its parent reference
  // names the new parent. So linking a child again to the composite that holds it takes it out
  // of that composite, and linking to a decorator a child that a composite holds leaves it in
  // the composite's list too. Nothing when either ID names no node, when both are the same, or
  // when the link would close a cycle (a warning). True when AddChild was called.
  bool Link(i32 parentId, i32 childId);
  // Takes `childId` away from `parentId` and empties the child's parent reference. The same ID
  // twice: the warning "Cannot unlink to yourself" and nothing else.
  void Unlink(i32 parentId, i32 childId);

  // One step of the walk at `dt` seconds (see the file note).
  void Tick(f32 dt);
  // Whether the walk stops after a tick of `current` that returned `status`: RUNNING from a task,
  // a "Wait" or a "Repeater".
  bool ShouldYield(int status) const;
  // Starts a walk for `entityId` from the root: entity, running, next = root.
  void Start(u64 entityId);

  // Writes "UID", "Nodes" and "Links" into the object the caller has opened.
  void WriteJson(Core::JsonArchive& archive) const;
  // Replaces the nodes and links by those of `document` (the file's root object); the counter
  // follows (see the file note). The run state, entity and blackboard are not touched.
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& document);

  // The first node with ID `id`, or null.
  std::shared_ptr<IBTNode> FindNode(i32 id) const;

private:
  // Whether `target` can be reached from `from` going down child links.
  bool Reaches(const std::shared_ptr<IBTNode>& from, const IBTNode* target) const;
  // The counter's value, moved past every ID the tree holds; the counter then grows by one.
  i32 TakeID();

  bool m_StallWarned = false;  // the stalled-node warning was logged since the last read
  bool m_CapWarned = false;    // the tick-cap warning was logged since the last read
};

}  // namespace Quor::AI
