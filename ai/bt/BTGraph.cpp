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
}

void BTGraph::Tick(f32 dt) {
  if (!running) return;
  int ticks = 0;
  int stays = 0;  // ticks in a row that left next on the ticked node without RUNNING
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
    // A node that stays without RUNNING is ticked once more at once (a task finishing or
    // entering anew); a second time in a row it would stay for ever: the step ends here.
    if (after == node && lastStatus != RUNNING) {
      if (++stays >= 2) {
        if (!m_StallWarned) {
          m_StallWarned = true;
          Core::Log::App()->warn("Behaviour tree of entity {0}: node \"{1}\" (ID {2}) returned {3} without moving on; "
                                 "the step ends there",
                                 entity, node->name, node->ID, lastStatus);
        }
        return;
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
      return;
    }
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
  // The counter never falls below an ID this tree holds.
  nextID = largest < 0 || largest == std::numeric_limits<i32>::max() ? uid : std::max(uid, largest + 1);
}

}  // namespace Quor::AI
