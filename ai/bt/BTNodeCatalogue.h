// Quor::AI::BTNodeCatalogue: one prototype node of every kind a behaviour tree can hold, found by
// its name (the kind's catalogue key, also its "NAME" in tree files). New nodes are clones of a
// prototype (CloneNew: the kind's defaults, never the prototype's current values). Every tree
// owns one catalogue; the editor adds nodes through it and a tree file is read through it.
//
//   composites  Selector, Sequence
//   decorators  Root, Chance, ForceSuccess, Repeater, Wait, Inverter, then (once the tree's
//               blackboard is known) Conditional, ConditionalLoop, bound to that blackboard
//   tasks       CSharp, then the task kinds registered with RegisterTaskKind
//
// Nothing checks for duplicates: filling twice without emptying doubles every prototype, and the
// first one of a name answers. Users empty the three lists themselves before a refill.
//
// RegisterTaskKind adds a task kind of C++ (a game's own leaf, a test's scripted leaf) to every
// catalogue filled after it. Main thread only.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "ai/bt/BTNode.h"

namespace Quor::AI {

class Blackboard;

class BTNodeCatalogue {
public:
  // The kinds' names, one list per prototype list, in list order.
  struct NodeNames {
    std::vector<std::string_view> composites;
    std::vector<std::string_view> decorators;  // "Root" left out: a tree has one root
    std::vector<std::string_view> tasks;
  };

  std::vector<std::shared_ptr<IBTNode>> composites;  // composite prototypes
  std::vector<std::shared_ptr<IBTNode>> decorators;  // decorator prototypes
  std::vector<std::shared_ptr<IBTNode>> tasks;       // task prototypes

  // Appends the prototypes that need no blackboard (the lists above, without the conditionals).
  void AddDefaultNodes();
  // Appends a ConditionalNode and a ConditionalLoopNode reading `blackboard`.
  void AddBlackboardNodes(const std::weak_ptr<Blackboard>& blackboard);
  // Empties the three lists.
  void Clear();
  // A new node of the kind named exactly `name` (composites, then decorators, then tasks, first
  // match); null when no prototype has that name.
  std::shared_ptr<IBTNode> CreateNode(std::string_view name) const;
  // The same, made in `arena` where the kind supports it (IBTNode::CloneNewIn).
  std::shared_ptr<IBTNode> CreateNode(std::string_view name, const std::shared_ptr<BTNodeArena>& arena) const;
  // The names of the prototypes; they refer to the prototypes' own names and stay valid while
  // the catalogue is left unchanged.
  NodeNames GetNodeNames() const;

  // Adds a task kind whose prototype is `prototype` (its name is the key) to every catalogue that
  // AddDefaultNodes fills from now on; a kind of the same name registered before is replaced.
  static void RegisterTaskKind(std::shared_ptr<IBTNode> prototype);
  // Removes the registered task kind named `name`; nothing when there is none.
  static void UnregisterTaskKind(std::string_view name);

private:
  // The first prototype named `name` (composites, decorators, tasks), or null.
  const IBTNode* Find(std::string_view name) const;
};

}  // namespace Quor::AI
