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
// The walk runs over plain pointers: before a step it fills its table of the nodes (one entry
// per node of the list: the node, its parent and children as entries of the same table, whether
// the kind yields, and how it steps: Tick, Decide, or for a built-in kind its step of
// ai/bt/BTSteps.h called directly) when a link changed since (IBTNode::linkEpoch) or the node
// list did, and then moves from entry to entry without locking a weak reference; `current` and
// `next` are written back once at the end of the step (and not at all when unchanged). The weak
// references stay what the tree is made of. A tree whose links reach a node it does not own, and
// every step after a tick that changed the tree's links, walk through the weak references
// instead (the same walk, only slower).
//
// Memory: the nodes the tree makes (AddNode, ReadJson) come from an arena of its own
// (ai/bt/BTNodeArena.h), so a tree's nodes lie together; each read starts a fresh one. The node
// list holds ordinary shared pointers either way.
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
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "ai/bt/BTNode.h"
#include "ai/bt/BTNodeArena.h"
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

  // Where a step of this tree reads memory, for a caller that walks many trees and prefetches
  // the next ones' while it walks this one: the line of `entity`, the graph's walk fields from
  // `fields` to `fieldsEnd`, and the lines of the walk's table and nodes (bit i of `lines`: the
  // 64 bytes at `span` + 64 i; none before the table is filled).
  struct WalkMemory {
    const void* entity;
    const char* fields;
    const char* fieldsEnd;
    const char* span;
    u64 lines;
  };
  WalkMemory Memory() const {
    return {&entity, reinterpret_cast<const char*>(&nodes), reinterpret_cast<const char*>(&m_NextSeen + 1), m_WalkSpan,
            m_WalkLines};
  }

  // Whether a walk now runs only the tree's own built-in steps (every node steps through
  // Decide, and the walk links are current): no script or other code can run during it.
  bool WalksOwnStepsOnly() const { return m_WalkReady && !m_WalkForeign && WalkLinksCurrent(); }

  // Writes "UID", "Nodes" and "Links" into the object the caller has opened.
  void WriteJson(Core::JsonArchive& archive) const;
  // Replaces the nodes and links by those of `document` (the file's root object); the counter
  // follows (see the file note). The run state, entity and blackboard are not touched.
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& document);

  // The first node with ID `id`, or null.
  std::shared_ptr<IBTNode> FindNode(i32 id) const;

private:
  // One node in the walk's table (see the file note), 16 bytes; the entries and their child
  // entries live in the tree's arena, next to its nodes.
  // How the walk steps a node: through its Tick, through its Decide, or (a built-in kind,
  // known by its exact class) through that kind's step in ai/bt/BTSteps.h.
  enum WalkKind : u8 {
    kTicks,
    kDecides,
    kSelector,
    kSequence,
    kRoot,
    kInverter,
    kWait,
    kRepeater,
    kChance,
    kForceSuccess,
    kConditional,
    kConditionalLoop,
  };
  struct WalkEntry {
    IBTNode* node = nullptr;  // nodes[i] of the entry i
    u16 parent = 0;           // the parent's entry, kNoEntry when none (or not of this tree)
    u16 firstChild = 0;       // where the child entries start in m_WalkChildren
    u16 childCount = 0;       // the child links, in order
    WalkKind kind = kTicks;   // how the walk steps it
    bool yields = false;      // RUNNING from this node ends the step (ShouldYield)
  };
  // The walk kind of `node`.
  static WalkKind KindOf(const IBTNode& node);
  // The size of a node of `kind` (a guess for the kinds that are not built in).
  static std::size_t SizeOf(WalkKind kind);
  // No entry; also the bound on the table's entries and child entries (a larger tree walks the
  // weak references).
  static constexpr u16 kNoEntry = 0xFFFFu;
  template <class T>
  using ArenaVector = std::vector<T, BTArenaAllocator<T>>;

  // Fills the walk's table (see the file note); m_WalkReady says whether it may be used.
  void FillWalkLinks();
  // Whether the walk's table was filled for the tree as it is now.
  bool WalkLinksCurrent() const {
    return m_WalkEpoch == IBTNode::linkEpoch && m_WalkNodeCount == nodes.size() && m_WalkNodeData == nodes.data() &&
           m_WalkEpoch != 0;
  }
  // The entry of the node `ref` names, when it is a node of the table; kNoEntry otherwise.
  u16 EntryOf(const BTNodeRef& ref) const;
  // The walk through the weak references from `next` on, with `ticks` and `stays` so far in
  // this step.
  void WalkByReferences(f32 dt, int ticks, int stays);
  // Ends a step whose last tick was of entry `at`, leaving next on entry `after` (or nothing).
  void LeaveRunState(u16 at, u16 after);
  // Whether the tick of `node` that returned lastStatus and left next on `after` ends the step
  // (the stall and the tick cap, with their warnings); counts into `ticks` and `stays`.
  bool StepEnds(const IBTNode& node, const IBTNode* after, int& ticks, int& stays);
  // The warnings of StepEnds, once per read each.
  void WarnStall(const IBTNode& node);
  void WarnCap();
  // Whether `target` can be reached from `from` going down child links.
  bool Reaches(const std::shared_ptr<IBTNode>& from, const IBTNode* target) const;
  // The counter's value, moved past every ID the tree holds; the counter then grows by one.
  i32 TakeID();
  // The arena new nodes are made in (made on first use).
  const std::shared_ptr<BTNodeArena>& Arena();

  bool m_StallWarned = false;  // the stalled-node warning was logged since the last read
  bool m_CapWarned = false;    // the tick-cap warning was logged since the last read
  // The walk's table and what it was filled for: the link epoch and node list, whether every
  // link of the tree stays within the tree's own nodes, whether some node has a Tick of its own
  // (it does not decide). The entries the last step's end left `current` and `next` on, with
  // the references it wrote there (so a step can tell without locking that nobody moved them).
  bool m_WalkReady = false;
  bool m_WalkForeign = false;
  u16 m_WalkCurrent = kNoEntry;
  u16 m_WalkNext = kNoEntry;
  u64 m_WalkEpoch = 0;
  std::size_t m_WalkNodeCount = 0;
  const void* m_WalkNodeData = nullptr;
  const WalkEntry* m_WalkEntries = nullptr;  // m_Walk's data
  const u16* m_WalkChildEntries = nullptr;   // m_WalkChildren's data
  // The lines a step reads of the table and the nodes (see Memory; the arena keeps a tree's
  // nodes together, so they fit one short range).
  const char* m_WalkSpan = nullptr;
  u64 m_WalkLines = 0;
  BTNodeRef m_CurrentSeen;
  BTNodeRef m_NextSeen;
  std::optional<ArenaVector<WalkEntry>> m_Walk;  // entry i is nodes[i]
  std::optional<ArenaVector<u16>> m_WalkChildren;  // the entries' child entries, each entry's in a row
  BTNodeRef m_Scratch;  // `next` for the Tick of a kind that does not step through Decide
  std::shared_ptr<BTNodeArena> m_Arena;  // where AddNode and ReadJson make nodes
};

}  // namespace Quor::AI
