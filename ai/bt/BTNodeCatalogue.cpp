// The prototypes of the node kinds and the registered task kinds.
#include "ai/bt/BTNodeCatalogue.h"

#include <algorithm>
#include <utility>

#include "ai/bt/CSharpTask.h"
#include "ai/bt/Conditions.h"
#include "ai/bt/ControlNodes.h"

namespace Quor::AI {

namespace {

// The task kinds added by RegisterTaskKind, in registration order.
std::vector<std::shared_ptr<IBTNode>>& RegisteredTasks() {
  // Made on the first call, so a kind can be registered during static initialisation, whatever the
  // order of the source files.
  static std::vector<std::shared_ptr<IBTNode>> tasks;
  return tasks;
}

// The first prototype of `list` named `name`, or null.
const IBTNode* FindIn(const std::vector<std::shared_ptr<IBTNode>>& list, std::string_view name) {
  for (const std::shared_ptr<IBTNode>& node : list) {
    // Returns a plain pointer that the list still owns; it is good only while the prototype stays
    // there.
    if (node != nullptr && node->name == name) return node.get();
  }
  return nullptr;
}

}  // namespace

void BTNodeCatalogue::AddDefaultNodes() {
  composites.push_back(std::make_shared<SelectorNode>());
  composites.push_back(std::make_shared<SequenceNode>());
  decorators.push_back(std::make_shared<RootNode>());
  decorators.push_back(std::make_shared<ChanceNode>());
  decorators.push_back(std::make_shared<ForceSuccessNode>());
  decorators.push_back(std::make_shared<RepeaterNode>());
  decorators.push_back(std::make_shared<WaitNode>());
  decorators.push_back(std::make_shared<InverterNode>());
  tasks.push_back(std::make_shared<CSharpTask>());
  // Copies the pointers, so catalogues share one prototype object per registered kind. A catalogue
  // filled earlier does not see later registrations.
  for (const std::shared_ptr<IBTNode>& kind : RegisteredTasks()) tasks.push_back(kind);
}

void BTNodeCatalogue::AddBlackboardNodes(const std::weak_ptr<Blackboard>& blackboard) {
  // Calling this again without emptying the decorators leaves the earlier pair in front, and Find
  // keeps answering with the nodes bound to the earlier blackboard.
  decorators.push_back(std::make_shared<ConditionalNode>(blackboard));
  decorators.push_back(std::make_shared<ConditionalLoopNode>(blackboard));
}

void BTNodeCatalogue::Clear() {
  composites.clear();
  decorators.clear();
  // Drops only this catalogue's references; registered kinds stay in the shared list and return
  // with the next AddDefaultNodes.
  tasks.clear();
}

const IBTNode* BTNodeCatalogue::Find(std::string_view name) const {
  const IBTNode* prototype = FindIn(composites, name);
  // The order of the lists decides between equal names: a registered task called "Wait" is not
  // reached while a decorator of that name is present.
  if (prototype == nullptr) prototype = FindIn(decorators, name);
  if (prototype == nullptr) prototype = FindIn(tasks, name);
  return prototype;
}

std::shared_ptr<IBTNode> BTNodeCatalogue::CreateNode(std::string_view name) const {
  const IBTNode* prototype = Find(name);
  return prototype != nullptr ? prototype->CloneNew() : nullptr;
}

std::shared_ptr<IBTNode> BTNodeCatalogue::CreateNode(std::string_view name,
                                                     const std::shared_ptr<BTNodeArena>& arena) const {
  const IBTNode* prototype = Find(name);
  return prototype != nullptr ? prototype->CloneNewIn(arena) : nullptr;
}

BTNodeCatalogue::NodeNames BTNodeCatalogue::GetNodeNames() const {
  NodeNames names;
  for (const std::shared_ptr<IBTNode>& node : composites) names.composites.push_back(node->name);
  for (const std::shared_ptr<IBTNode>& node : decorators) {
    // Only the listing leaves it out; CreateNode still finds the prototype by this name.
    if (node->name != "Root") names.decorators.push_back(node->name);
  }
  for (const std::shared_ptr<IBTNode>& node : tasks) names.tasks.push_back(node->name);
  return names;
}

void BTNodeCatalogue::RegisterTaskKind(std::shared_ptr<IBTNode> prototype) {
  if (prototype == nullptr) return;
  // Has to run before the move below, which empties `prototype`. Holding it here also keeps the
  // name valid if the same object is already registered and gets erased. A replaced kind moves to
  // the end of the order.
  UnregisterTaskKind(prototype->name);
  RegisteredTasks().push_back(std::move(prototype));
}

void BTNodeCatalogue::UnregisterTaskKind(std::string_view name) {
  std::vector<std::shared_ptr<IBTNode>>& tasks = RegisteredTasks();
  // `name` must not refer to the name of a node that only this list owns, since that node is
  // destroyed during the removal. Catalogues already filled keep their own pointer to the kind.
  tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                             [name](const std::shared_ptr<IBTNode>& node) { return node->name == name; }),
              tasks.end());
}

}  // namespace Quor::AI
