// The behaviour tree: its edits, its walk and its file form.
#include "ai/bt/BTGraph.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include <rttr/type>

#include "ai/bt/BTJson.h"
#include "ai/bt/ControlNodes.h"
#include "core/Log.h"
#include "core/UserFile.h"

namespace Quor::AI {

namespace {

constexpr const char* kOwner = "Behaviour tree";

// The array member `key` of `document`; null (noted when present but of another kind) otherwise.
const rapidjson::Value* ArrayMember(const rapidjson::Value& document, const char* key) {
  const rapidjson::Value* member = BTJson::Find(document, key);
  if (member == nullptr) return nullptr;
  if (!member->IsArray()) {
    Core::NoteNotTaken("\"{0}\" is {1}, not an array; read as empty", key, Core::JsonKindName(*member));
    return nullptr;
  }
  return member;
}

}  // namespace

BTGraph::BTGraph() {
  root = std::make_shared<RootNode>();
  root->ID = TakeID();
  nodes.push_back(root);
  catalogue.AddDefaultNodes();
}

i32 BTGraph::TakeID() {
  // Past every ID the tree holds, even after another tree's read lowered the counter.
  for (const std::shared_ptr<IBTNode>& node : nodes) {
    if (node->ID >= nextID && node->ID < std::numeric_limits<i32>::max()) nextID = node->ID + 1;
  }
  return nextID++;
}

std::shared_ptr<IBTNode> BTGraph::FindNode(i32 id) const {
  for (const std::shared_ptr<IBTNode>& node : nodes) {
    if (node->ID == id) return node;
  }
  return nullptr;
}

BTNodeRef BTGraph::AddNode(std::string_view name) {
  std::shared_ptr<IBTNode> node = catalogue.CreateNode(name);
  if (node == nullptr) return {};
  node->ID = TakeID();
  nodes.push_back(node);
  ++IBTNode::linkEpoch;
  return node;
}

void BTGraph::RemoveNode(i32 id) {
  const auto it = std::find_if(nodes.begin(), nodes.end(),
                               [id](const std::shared_ptr<IBTNode>& node) { return node->ID == id; });
  if (it == nodes.end()) return;
  const std::shared_ptr<IBTNode> node = *it;
  if (const std::shared_ptr<IBTNode> parent = node->parent.lock()) parent->RemoveChild(BTNodeRef(node));
  for (const BTNodeRef& ref : node->GetChildren()) {
    if (const std::shared_ptr<IBTNode> child = ref.lock()) child->parent.reset();
  }
  nodes.erase(it);
  ++IBTNode::linkEpoch;
  if (node == root) root.reset();
}

bool BTGraph::Reaches(const std::shared_ptr<IBTNode>& from, const IBTNode* target) const {
  // Depth first over child links; each node is visited once, so a damaged graph still ends.
  std::vector<std::shared_ptr<IBTNode>> stack{from};
  std::unordered_set<const IBTNode*> seen{from.get()};
  while (!stack.empty()) {
    const std::shared_ptr<IBTNode> node = std::move(stack.back());
    stack.pop_back();
    if (node.get() == target) return true;
    for (const BTNodeRef& ref : node->GetChildren()) {
      std::shared_ptr<IBTNode> child = ref.lock();
      if (child != nullptr && seen.insert(child.get()).second) stack.push_back(std::move(child));
    }
  }
  return false;
}

bool BTGraph::Link(i32 parentId, i32 childId) {
  std::shared_ptr<IBTNode> parent;
  std::shared_ptr<IBTNode> child;
  for (const std::shared_ptr<IBTNode>& node : nodes) {
    if (node->ID == parentId) {
      parent = node;
    } else if (node->ID == childId) {
      child = node;
    }
    if (parent != nullptr && child != nullptr) break;
  }
  if (parent == nullptr || child == nullptr) return false;
  if (Reaches(child, parent.get())) {
    Core::NoteNotTaken("{0}: linking node {1} under node {2} would close a cycle; the link is not made", kOwner,
                       childId, parentId);
    return false;
  }
  parent->AddChild(child);
  if (const std::shared_ptr<IBTNode> previous = child->parent.lock()) previous->RemoveChild(BTNodeRef(child));
  child->parent = parent;
  ++IBTNode::linkEpoch;
  return true;
}

void BTGraph::Unlink(i32 parentId, i32 childId) {
  if (parentId == childId) {
    Core::Log::App()->warn("Cannot unlink to yourself");
    return;
  }
  std::shared_ptr<IBTNode> parent;
  std::shared_ptr<IBTNode> child;
  for (const std::shared_ptr<IBTNode>& node : nodes) {
    if (node->ID == parentId) {
      parent = node;
    } else if (node->ID == childId) {
      child = node;
    }
    if (parent != nullptr && child != nullptr) break;
  }
  if (parent == nullptr || child == nullptr) return;
  parent->RemoveChild(BTNodeRef(child));
  child->parent.reset();
  ++IBTNode::linkEpoch;
}

bool BTGraph::ShouldYield(int status) const {
  if (status != RUNNING) return false;
  const std::shared_ptr<IBTNode> node = current.lock();
  if (node == nullptr) return false;
  if (node->name == "Wait" || node->name == "Repeater") return true;
  return rttr::type::get(*node).is_derived_from(rttr::type::get<ITask>());
}

void BTGraph::Start(u64 entityId) {
  entity = entityId;
  running = true;
  next = root;
  ++IBTNode::linkEpoch;  // a binding fills the walk links afresh
}

namespace {

// Whether two references name the same node (or both nothing), without locking either.
bool SameNode(const BTNodeRef& a, const BTNodeRef& b) { return !a.owner_before(b) && !b.owner_before(a); }

}  // namespace

bool BTGraph::WalkLinksCurrent() const {
  return m_WalkStamp != 0 && m_WalkEpoch == IBTNode::linkEpoch && m_WalkNodeCount == nodes.size() &&
         m_WalkNodeData == nodes.data();
}

bool BTGraph::WalksOwnStepsOnly() const { return m_WalkReady && !m_WalkForeign && WalkLinksCurrent(); }

void BTGraph::FillWalkLinks() {
  m_WalkNext = nullptr;
  m_WalkForeign = false;
  m_WalkEpoch = IBTNode::linkEpoch;
  m_WalkNodeCount = nodes.size();
  m_WalkNodeData = nodes.data();
  m_WalkStamp = ++s_LastStamp;
  m_WalkReady = true;
  for (const std::shared_ptr<IBTNode>& node : nodes) node->walk.stamp = m_WalkStamp;
  // A link to a node of the tree becomes its pointer, an empty or expired link null; a link to
  // a node the tree does not own leaves the tree to the weak walk.
  const auto resolve = [this](const BTNodeRef& link) -> IBTNode* {
    const std::shared_ptr<IBTNode> target = link.lock();
    if (target == nullptr) return nullptr;
    if (target->walk.stamp != m_WalkStamp) m_WalkReady = false;
    return target.get();
  };
  const rttr::type task = rttr::type::get<ITask>();
  for (const std::shared_ptr<IBTNode>& node : nodes) {
    BTWalkLinks& walk = node->walk;
    walk.self = node;
    walk.decides = node->Decides();
    if (!walk.decides) m_WalkForeign = true;
    walk.yields = node->name == "Wait" || node->name == "Repeater" || rttr::type::get(*node).is_derived_from(task);
    walk.parent = resolve(node->parent);
    walk.children.clear();
    for (std::size_t i = 0;; ++i) {
      const BTNodeRef* link = node->ChildLink(i);
      if (link == nullptr) break;
      walk.children.push_back(resolve(*link));
    }
  }
}

void BTGraph::LeaveRunState(IBTNode& node, IBTNode* after) {
  // A tree that yields at the same place every step leaves the references as they are.
  if (!SameNode(current, node.walk.self)) current = node.walk.self;
  m_WalkNext = after;
  if (after != nullptr) {
    if (!SameNode(next, after->walk.self)) next = after->walk.self;
  } else {
    next.reset();
  }
}

bool BTGraph::StepEnds(const IBTNode& node, const IBTNode* after, int& ticks, int& stays) {
  // A node that stays without RUNNING is ticked once more at once (a task finishing or
  // entering anew); a second time in a row it would stay for ever: the step ends here.
  if (after == &node && lastStatus != RUNNING) {
    if (++stays >= 2) {
      if (!m_StallWarned) {
        m_StallWarned = true;
        Core::Log::App()->warn("Behaviour tree of entity {0}: node \"{1}\" (ID {2}) returned {3} without moving on; "
                               "the step ends there",
                               entity, node.name, node.ID, lastStatus);
      }
      return true;
    }
  } else {
    stays = 0;
  }
  if (++ticks >= kMaxTicksPerStep) {
    if (!m_CapWarned) {
      m_CapWarned = true;
      Core::Log::App()->warn("Behaviour tree of entity {0}: {1} node ticks in one step without a yield; the step "
                             "ends and the walk goes on in the next one",
                             entity, kMaxTicksPerStep);
    }
    return true;
  }
  return false;
}

void BTGraph::Tick(f32 dt) {
  if (!running) return;
  if (!WalkLinksCurrent()) FillWalkLinks();
  if (!m_WalkReady) {
    WalkByReferences(dt, 0, 0);
    return;
  }
  // Where the last step left next, unless `next` was set since; otherwise found by locking it.
  IBTNode* node = m_WalkNext;
  if (node == nullptr || !SameNode(next, node->walk.self)) {
    const std::shared_ptr<IBTNode> start = next.lock();
    if (start == nullptr || start->walk.stamp != m_WalkStamp) {
      WalkByReferences(dt, 0, 0);
      return;
    }
    node = start.get();  // a node of the tree: the tree holds it
  }
  int ticks = 0;
  int stays = 0;
  for (;;) {
    IBTNode* after = node;
    if (node->walk.decides) {
      BTMove move;
      lastStatus = node->Decide(lastStatus, move, entity, dt);
      switch (move.kind) {
        case BTMove::Stay:
          break;
        case BTMove::Up:
          after = node->walk.parent;
          break;
        case BTMove::Down:
          after = move.child < node->walk.children.size() ? node->walk.children[move.child] : nullptr;
          break;
        case BTMove::End:
          after = nullptr;
          break;
      }
    } else {
      // A kind with a Tick of its own (a script, a game's leaf) may do anything: it is held
      // while it runs, and its next is read back through the weak reference.
      const std::shared_ptr<IBTNode> held = node->walk.self.lock();
      m_Scratch = node->walk.self;
      lastStatus = node->Tick(lastStatus, m_Scratch, entity, dt);
      if (!WalkLinksCurrent()) {
        // The tick changed the tree: the rest of the step walks the weak references.
        ++tickCount;
        current = held;
        next = m_Scratch;
        const std::shared_ptr<IBTNode> moved = next.lock();
        if (moved == nullptr) {
          running = false;
          return;
        }
        if (ShouldYield(lastStatus)) return;
        if (StepEnds(*held, moved.get(), ticks, stays)) return;
        WalkByReferences(dt, ticks, stays);
        return;
      }
      if (!SameNode(m_Scratch, node->walk.self)) {
        const std::shared_ptr<IBTNode> moved = m_Scratch.lock();
        after = moved.get();
        if (moved != nullptr && moved->walk.stamp != m_WalkStamp) {
          // Next names a node outside the tree: the rest of the step walks the weak references.
          ++tickCount;
          current = held;
          next = m_Scratch;
          if (ShouldYield(lastStatus)) return;
          if (StepEnds(*held, after, ticks, stays)) return;
          WalkByReferences(dt, ticks, stays);
          return;
        }
      }
    }
    ++tickCount;
    if (after == nullptr) {
      LeaveRunState(*node, nullptr);
      running = false;
      return;
    }
    if (lastStatus == RUNNING && node->walk.yields) {
      LeaveRunState(*node, after);
      return;
    }
    if (StepEnds(*node, after, ticks, stays)) {
      LeaveRunState(*node, after);
      return;
    }
    node = after;
  }
}

void BTGraph::WalkByReferences(f32 dt, int ticks, int stays) {
  for (;;) {
    current = next;
    const std::shared_ptr<IBTNode> node = current.lock();
    if (node == nullptr) {
      running = false;
      return;
    }
    lastStatus = node->Tick(lastStatus, next, entity, dt);
    ++tickCount;
    const std::shared_ptr<IBTNode> after = next.lock();
    if (after == nullptr) {
      running = false;
      return;
    }
    if (ShouldYield(lastStatus)) return;
    if (StepEnds(*node, after.get(), ticks, stays)) return;
  }
}

void BTGraph::WriteJson(Core::JsonArchive& archive) const {
  Core::JsonWriter& w = archive.GetWriter();
  archive.WriteInt("UID", nextID);
  w.Key("Nodes");
  w.StartArray();
  for (const std::shared_ptr<IBTNode>& node : nodes) {
    w.StartObject();
    node->WriteJson(archive);
    w.EndObject();
  }
  w.EndArray();
  w.Key("Links");
  w.StartArray();
  for (const std::shared_ptr<IBTNode>& node : nodes) node->WriteLinks(archive);
  w.EndArray();
}

void BTGraph::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& document) {
  ++IBTNode::linkEpoch;
  nodes.clear();
  root.reset();
  m_StallWarned = false;
  m_CapWarned = false;
  const i32 uid = BTJson::ReadInt(document, "UID", 0, kOwner);

  std::unordered_set<i32> ids;
  std::vector<std::shared_ptr<IBTNode>> renumber;  // nodes whose ID an earlier node holds
  if (const rapidjson::Value* list = ArrayMember(document, "Nodes")) {
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
      const rapidjson::Value& element = (*list)[i];
      if (!element.IsObject()) {
        Core::NoteNotTaken("{0}: element {1} of \"Nodes\" is {2}, not an object; skipped", kOwner, i,
                           Core::JsonKindName(element));
        continue;
      }
      const std::string name = BTJson::ReadString(element, "NAME", std::string(), kOwner);
      std::shared_ptr<IBTNode> node = catalogue.CreateNode(name);
      if (node == nullptr) {
        Core::NoteNotTaken("{0}: element {1} of \"Nodes\" is of the unknown kind \"{2}\"; it is skipped with its "
                           "links",
                           kOwner, i, name);
        continue;
      }
      node->ReadJson(archive, element);
      if (!ids.insert(node->ID).second) renumber.push_back(node);
      nodes.push_back(std::move(node));
    }
  }
  i32 largest = -1;
  for (const i32 id : ids) largest = std::max(largest, id);
  for (const std::shared_ptr<IBTNode>& node : renumber) {
    const i32 old = node->ID;
    i32 id = largest < std::numeric_limits<i32>::max() ? largest + 1 : 0;
    while (ids.count(id) != 0) ++id;
    ids.insert(id);
    largest = std::max(largest, id);
    node->ID = id;
    Core::NoteNotTaken("{0}: node ID {1} appears twice; the later \"{2}\" becomes ID {3} (the file's links to {1} "
                       "name the first)",
                       kOwner, old, node->name, node->ID);
  }

  if (const rapidjson::Value* list = ArrayMember(document, "Links")) {
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
      const rapidjson::Value& element = (*list)[i];
      const rapidjson::Value* s = BTJson::Find(element, "S");
      const rapidjson::Value* e = BTJson::Find(element, "E");
      if (!element.IsObject() || s == nullptr || e == nullptr || !s->IsInt() || !e->IsInt()) {
        Core::NoteNotTaken("{0}: element {1} of \"Links\" is not {{\"S\": ID, \"E\": ID}}; skipped", kOwner, i);
        continue;
      }
      Link(s->GetInt(), e->GetInt());
    }
  }

  if (!nodes.empty()) root = std::dynamic_pointer_cast<RootNode>(nodes.front());
  ++IBTNode::linkEpoch;
  // The counter never falls below an ID this tree holds.
  nextID = largest < 0 || largest == std::numeric_limits<i32>::max() ? uid : std::max(uid, largest + 1);
}

}  // namespace Quor::AI
