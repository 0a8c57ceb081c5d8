// The node base and the child bookkeeping of composites and decorators.
#include "ai/bt/BTNode.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "ai/bt/BTJson.h"
#include "ai/bt/BTNodeArena.h"

namespace Quor::AI {

// --- IBTNode ---

IBTNode::IBTNode(std::string kindName) : name(std::move(kindName)) {}

IBTNode::~IBTNode() = default;

// Compares IDs alone, so two nodes that both still have kNoID count as the same node.
bool IBTNode::IsSame(const IBTNode& other) const { return other.ID == ID; }

void IBTNode::SortChildren() {}

void IBTNode::WriteJson(Core::JsonArchive& archive) const {
  archive.WriteInt("ID", ID);
  Core::JsonWriter& w = archive.GetWriter();
  w.Key("NAME");
  w.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  archive.WriteInt("POSX", POSX);
  archive.WriteInt("POSY", POSY);
}

void IBTNode::ReadJson(Core::JsonArchive& /*archive*/, const rapidjson::Value& object) {
  // Built from the name alone, because the ID is not read yet and Describe would print the old
  // one.
  const std::string owner = fmt::format("Node \"{0}\"", name);
  ID = BTJson::ReadInt(object, "ID", 0, owner);
  POSX = BTJson::ReadInt(object, "POSX", 0, owner);
  POSY = BTJson::ReadInt(object, "POSY", 0, owner);
}

int IBTNode::Tick(int lastStatus, BTNodeRef& next, u64 entity, f32 dt) {
  BTMove move;
  const int result = Decide(lastStatus, move, entity, dt);
  switch (move.kind) {
    case BTMove::Stay:
      break;
    case BTMove::Up:
      next = parent;
      break;
    case BTMove::Down:
      // A null link means the index has no child slot, such as child 2 of a composite with two
      // children. The walk then ends, just as it does when the slot exists but its reference is
      // empty.
      if (const BTNodeRef* link = ChildLink(move.child)) {
        next = *link;
      } else {
        next.reset();
      }
      break;
    case BTMove::End:
      next.reset();
      break;
  }
  return result;
}

int IBTNode::Decide(int /*lastStatus*/, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  move.kind = BTMove::Stay;
  return IDLE;
}

std::shared_ptr<IBTNode> IBTNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& /*arena*/) const {
  return CloneNew();
}

// Kinds without child slots keep this, so a Down move from one of them empties next.
const BTNodeRef* IBTNode::ChildLink(std::size_t /*index*/) const { return nullptr; }

int IBTNode::Ascend(int result, BTNodeRef& next) const {
  next = parent;
  return result;
}

std::string IBTNode::Describe() const { return fmt::format("Node \"{0}\" (ID {1})", name, ID); }

void IBTNode::WriteLink(Core::JsonArchive& archive, const IBTNode& to) const {
  Core::JsonWriter& w = archive.GetWriter();
  w.StartObject();
  archive.WriteInt("S", ID);
  archive.WriteInt("E", to.ID);
  w.EndObject();
}

// --- IComposite ---

void IComposite::SortChildren() {
  // Raised even when the order turns out unchanged. The counter is shared by the nodes of all
  // trees, so a change in one tree is seen by the walks of the others too.
  ++linkEpoch;
  // Lock every child once; an expired child sorts as if its POSY were above every other.
  struct Entry {
    BTNodeRef ref;
    bool alive;
    i32 posy;
  };
  std::vector<Entry> entries;
  entries.reserve(children.size());
  for (BTNodeRef& c : children) {
    const std::shared_ptr<IBTNode> node = c.lock();
    // The POSY and the alive flag are copied here, so the comparison below works on fixed values
    // and locks nothing. The 0 of an expired child is never compared.
    entries.push_back({std::move(c), node != nullptr, node != nullptr ? node->POSY : 0});
  }
  // Two expired entries compare as equal, which keeps this a valid ordering. Children with POSY 5,
  // expired, -2, 5 become -2, 5, 5, expired, and the two fives keep their earlier order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (!a.alive) return false;
    if (!b.alive) return true;
    return a.posy < b.posy;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) children[i] = std::move(entries[i].ref);
}

void IComposite::AddChild(const BTNodeRef& child) {
  const std::shared_ptr<IBTNode> added = child.lock();
  if (added == nullptr) return;  // a reference to nothing would only end walks that reach it
  for (const BTNodeRef& c : children) {
    const std::shared_ptr<IBTNode> existing = c.lock();
    // The ID decides, not the address: a second node that is still unnumbered is dropped here
    // while an unnumbered child is in the list. Number nodes before linking them.
    if (existing != nullptr && existing->IsSame(*added)) return;
  }
  children.push_back(child);
  SortChildren();  // counts as a link change
}

void IComposite::RemoveChild(i32 id) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    const std::shared_ptr<IBTNode> node = it->lock();
    if (node != nullptr && node->ID == id) {
      ++linkEpoch;
      children.erase(it);
      // Leaves at once, since erase has made the iterator invalid. AddChild lets in no second live
      // child with this ID.
      return;
    }
  }
}

void IComposite::RemoveChild(const BTNodeRef& node) {
  // The lock keeps the node alive during the call. The match is by ID, so a different node object
  // with the same ID would remove the child as well.
  if (const std::shared_ptr<IBTNode> n = node.lock()) RemoveChild(n->ID);
}

std::vector<BTNodeRef> IComposite::GetChildren() const { return children; }

const BTNodeRef* IComposite::ChildLink(std::size_t index) const {
  // Points into the vector itself, so the result must not be kept across a call that adds, removes
  // or sorts children.
  return index < children.size() ? &children[index] : nullptr;
}

void IComposite::WriteLinks(Core::JsonArchive& archive) const {
  for (const BTNodeRef& c : children) {
    if (const std::shared_ptr<IBTNode> node = c.lock()) WriteLink(archive, *node);
  }
}

// --- IDecorator ---

void IDecorator::AddChild(const BTNodeRef& newChild) {
  ++linkEpoch;
  // Clears only the upward link and does not set it to this decorator. While it stays empty, an Up
  // move from the child ends the walk.
  if (const std::shared_ptr<IBTNode> node = newChild.lock()) node->parent.reset();
  child = newChild;
}

void IDecorator::RemoveChild(i32 id) {
  const std::shared_ptr<IBTNode> node = child.lock();
  // An expired child matches no ID: the reference stays as it is and linkEpoch does not move.
  if (node != nullptr && node->ID == id) {
    ++linkEpoch;
    child.reset();
  }
}

void IDecorator::RemoveChild(const BTNodeRef& node) {
  if (const std::shared_ptr<IBTNode> n = node.lock()) RemoveChild(n->ID);
}

std::vector<BTNodeRef> IDecorator::GetChildren() const {
  if (child.expired()) return {};
  return {child};
}

// Hands out the slot even when it is empty; Tick then copies an empty reference into next.
const BTNodeRef* IDecorator::ChildLink(std::size_t index) const { return index == 0 ? &child : nullptr; }

void IDecorator::WriteLinks(Core::JsonArchive& archive) const {
  if (const std::shared_ptr<IBTNode> node = child.lock()) WriteLink(archive, *node);
}

int IDecorator::Descend(BTNodeRef& next) const {
  next = child;
  return RUNNING;
}

}  // namespace Quor::AI
