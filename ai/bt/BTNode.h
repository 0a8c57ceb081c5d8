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
// Nodes are held by shared pointers (the tree's node list owns them); every reference from one
// node to another (parent, children) is weak. Nodes live on the main thread only.
//
// File form: every node object of a tree file starts with "ID", "NAME", "POSX", "POSY"; a kind
// adds its own keys after them. Links are written apart, one {"S": parent ID, "E": child ID} per
// live child (WriteLinks).
#pragma once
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

class IBTNode {
public:
  // The ID of a node the tree has not numbered yet.
  static constexpr i32 kNoID = -1;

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
  virtual int Tick(int lastStatus, BTNodeRef& next, u64 entity, f32 dt) = 0;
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
  void WriteLinks(Core::JsonArchive& archive) const override;

protected:
  // Descends: next := the child reference, even when empty (the walk then ends); returns RUNNING.
  int Descend(BTNodeRef& next) const;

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
