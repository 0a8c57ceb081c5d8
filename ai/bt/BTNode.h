// The behaviour-tree node model: node status, the node base IBTNode and its three kinds, the
// composites (IComposite: an ordered list of children), the decorators (IDecorator: at most one
// child) and the tasks (ITask: leaves).
//
// A tree is never evaluated by one recursive call. Its walk (the tree's graph) ticks one node at
// a time; each Tick returns a status and names in `next` the node to tick after it:
//   descend  next := a child, return RUNNING;
//   ascend   next := the parent (empty for the top node: the walk ends), return the result;
//   stay     next unchanged: the same node is ticked again, now or in the next step;
//   end      next := empty (only the root does this).
// A tick never calls another node's Tick. `lastStatus` is what the tick before it returned; a node
// reads it only while it is RUNNING, as the result of the child it descended into.
//
// A kind writes its step once, either as Tick (moving `next` itself) or as Decide (naming the
// move: stay, up to the parent, down to its child at an index, end). The built-in kinds use
// Decide: the tree's walk then moves over the table of plain pointers it keeps for its own nodes
// (ai/bt/BTGraph.h) instead of locking weak references at every tick.
// Tick and Decide of one kind always give the same step.
//
// Nodes are held by shared pointers (the tree's node list owns them); every reference from one
// node to another (parent, children) is weak. A tree makes its nodes in an arena of its own
// (CloneNewIn) so they lie together in memory; they are ordinary shared pointers all the same.
// Nodes live on the main thread only.
//
// File form: every node object of a tree file starts with "ID", "NAME", "POSX", "POSY"; a kind
// adds its own keys after them. Links are written apart, one {"S": parent ID, "E": child ID} per
// live child (WriteLinks).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rttr/rttr_enable.h>

#include "core/JsonArchive.h"
#include "core/Types.h"

namespace Quor::AI {

// A node's run state, and what a tick returns.
enum BTStatus : i32 {
  IDLE = 0,     // stored: not entered (the next tick starts the node); returned: no result
  SUCCESS = 1,  // returned: the node succeeded (stored only by a task between two ticks)
  FAILURE = 2,  // returned: the node failed (stored only by a task between two ticks)
  RUNNING = 3,  // stored: entered, waiting for a child, for time or for a script; returned: go on at next
};

class IBTNode;
// A weak reference to a node: every link between nodes is one.
using BTNodeRef = std::weak_ptr<IBTNode>;

// Where one tick sends the walk (IBTNode::Decide).
struct BTMove {
  enum Kind : u8 {
    Stay,  // next unchanged: the same node again
    Up,    // next := the parent
    Down,  // next := the child at `child` (a decorator's only child is 0)
    End,   // next := empty
  };
  Kind kind = Stay;  // the move
  u32 child = 0;     // the child's index for Down
};

class BTNodeArena;

class IBTNode {
public:
  // The ID of a node the tree has not numbered yet.
  static constexpr i32 kNoID = -1;
  // Grows at every link change made through the nodes' and the trees' own functions; a tree's
  // walk refills its table of the links when it moved (ai/bt/BTGraph.h). Main thread only.
  static inline u64 linkEpoch = 0;

  std::string name;        // the kind's display name, also its catalogue key ("Wait", "Selector", ...)
  i32 ID = kNoID;          // identity within the tree; set by the tree or read from the file
  i32 POSX = 0;            // place in the editor's node graph
  i32 POSY = 0;            // place in the editor's node graph; orders a composite's children
  BTStatus status = IDLE;  // run state; survives between steps
  BTNodeRef parent;        // empty for the root and for unlinked nodes

  // A node of the kind named `kindName`, at 0, 0, IDLE, without links or ID.
  explicit IBTNode(std::string kindName);
  virtual ~IBTNode();
  IBTNode(const IBTNode&) = delete;
  IBTNode& operator=(const IBTNode&) = delete;

  // True when `other` has this node's ID.
  virtual bool IsSame(const IBTNode& other) const;
  // Composites order their children by POSY; other nodes do nothing.
  virtual void SortChildren();
  // One step of the node (see the file note); `entity` and `dt` (seconds) pass through unchanged.
  // By default: Decide, then `next` moved as it says.
  virtual int Tick(int lastStatus, BTNodeRef& next, u64 entity, f32 dt);
  // The same step as a move (see the file note). By default: IDLE, Stay (a kind that writes
  // Tick instead never has it called while Decides is false).
  virtual int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt);
  // Whether the kind writes its step as Decide (the walk then calls Decide rather than Tick).
  virtual bool Decides() const { return false; }
  // The child link at `index` (a decorator's child is 0), or null.
  virtual const BTNodeRef* ChildLink(std::size_t index) const;
  // Adds (composite) or sets (decorator) a child.
  virtual void AddChild(const BTNodeRef& child) = 0;
  // Removes the child whose ID is `id`.
  virtual void RemoveChild(i32 id) = 0;
  // Removes `node` when it still exists (by its ID); otherwise nothing.
  virtual void RemoveChild(const BTNodeRef& node) = 0;
  // A copy of the children (a composite's list includes expired entries).
  virtual std::vector<BTNodeRef> GetChildren() const = 0;
  // A new node of the same class with its class's defaults; nothing of this node is copied
  // (the conditional nodes pass on their blackboard).
  virtual std::shared_ptr<IBTNode> CloneNew() const = 0;
  // The same new node, made in `arena` (ai/bt/BTNodeArena.h) when the kind supports it; by
  // default CloneNew. The node is the same either way; only where its memory lies differs.
  virtual std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const;
  // Writes "ID", "NAME", "POSX", "POSY" into the object the caller has opened; kinds add theirs.
  virtual void WriteJson(Core::JsonArchive& archive) const;
  // Reads "ID", "POSX", "POSY" from one element of a file's "Nodes" (absent or of another kind:
  // 0). "NAME" chose the kind before the node was made, so the node keeps its kind's name.
  virtual void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object);
  // Writes one {"S", "E"} object per live child into the array the caller has opened.
  virtual void WriteLinks(Core::JsonArchive& archive) const = 0;

protected:
  // Ascends: next := the parent reference; returns `result`.
  int Ascend(int result, BTNodeRef& next) const;
  // Ascends as a move; returns `result`.
  static int Up(int result, BTMove& move) {
    move.kind = BTMove::Up;
    return result;
  }
  // Descends into the child at `index` as a move; returns RUNNING.
  static int Down(BTMove& move, u32 index) {
    move.kind = BTMove::Down;
    move.child = index;
    return RUNNING;
  }
  // How warnings about this node name it: Node "Wait" (ID 3).
  std::string Describe() const;
  // Writes one link object {"S": this node's ID, "E": child's ID}.
  void WriteLink(Core::JsonArchive& archive, const IBTNode& child) const;

  RTTR_ENABLE()
};

// A node with an ordered list of children, sorted by ascending POSY and never holding two live
// children with the same ID.
class IComposite : public IBTNode {
public:
  std::vector<BTNodeRef> children;  // in POSY order (stable), expired entries last

  using IBTNode::IBTNode;

  // Stable sort by POSY (signed); children that cannot be locked go last.
  void SortChildren() override;
  // Appends `child` and sorts, unless a live child has its ID or it cannot be locked.
  void AddChild(const BTNodeRef& child) override;
  // Erases the first live child with that ID; the others keep their order.
  void RemoveChild(i32 id) override;
  void RemoveChild(const BTNodeRef& node) override;
  std::vector<BTNodeRef> GetChildren() const override;
  const BTNodeRef* ChildLink(std::size_t index) const override;
  void WriteLinks(Core::JsonArchive& archive) const override;

  RTTR_ENABLE(IBTNode)
};

// A node with at most one child.
class IDecorator : public IBTNode {
public:
  BTNodeRef child;  // empty at construction

  using IBTNode::IBTNode;

  // Whether the child reference can be locked.
  bool HasChild() const { return !child.expired(); }
  // Empties the new child's parent reference, then replaces the child (the previous child's
  // parent reference is left as it is).
  void AddChild(const BTNodeRef& newChild) override;
  // Empties the child when it is alive and has that ID.
  void RemoveChild(i32 id) override;
  void RemoveChild(const BTNodeRef& node) override;
  // The child when it can be locked, else nothing.
  std::vector<BTNodeRef> GetChildren() const override;
  // Index 0: the child reference (even when empty).
  const BTNodeRef* ChildLink(std::size_t index) const override;
  void WriteLinks(Core::JsonArchive& archive) const override;

protected:
  // Descends: next := the child reference, even when empty (the walk then ends); returns RUNNING.
  int Descend(BTNodeRef& next) const;
  // Descends into the child as a move (an empty child ends the walk); returns RUNNING.
  static int Down(BTMove& move) { return IBTNode::Down(move, 0); }

  RTTR_ENABLE(IBTNode)
};

// A leaf. Every task shares the child operations here: adding and removing ignore their
// argument, there are no children and no links.
class ITask : public IBTNode {
public:
  using IBTNode::IBTNode;

  void AddChild(const BTNodeRef&) override {}
  void RemoveChild(i32) override {}
  void RemoveChild(const BTNodeRef&) override {}
  std::vector<BTNodeRef> GetChildren() const override { return {}; }
  void WriteLinks(Core::JsonArchive&) const override {}

  RTTR_ENABLE(IBTNode)
};

}  // namespace Quor::AI
