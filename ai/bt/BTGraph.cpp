// The behaviour tree: its edits, its walk and its file form.
#include "ai/bt/BTGraph.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include <rttr/type>

#include "ai/bt/BTJson.h"
#include "ai/bt/BTSteps.h"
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
  std::shared_ptr<IBTNode> node = catalogue.CreateNode(name, Arena());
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
  ++IBTNode::linkEpoch;  // a binding fills the walk's table afresh
}

namespace {

// Whether a reference names the node `node` holds (or both nothing), without locking it.
bool SameNode(const BTNodeRef& a, const std::shared_ptr<IBTNode>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}
// Whether two references name the same node (or both nothing), without locking either.
bool SameRef(const BTNodeRef& a, const BTNodeRef& b) { return !a.owner_before(b) && !b.owner_before(a); }

}  // namespace

const std::shared_ptr<BTNodeArena>& BTGraph::Arena() {
  if (m_Arena == nullptr) m_Arena = std::make_shared<BTNodeArena>();
  return m_Arena;
}

void BTGraph::FillWalkLinks() {
  m_WalkCurrent = kNoEntry;
  m_WalkNext = kNoEntry;
  m_CurrentSeen.reset();
  m_NextSeen.reset();
  m_Scratch.reset();
  m_WalkForeign = false;
  if (IBTNode::linkEpoch == 0) ++IBTNode::linkEpoch;  // a filled table never has epoch 0
  m_WalkEpoch = IBTNode::linkEpoch;
  m_WalkNodeCount = nodes.size();
  m_WalkNodeData = nodes.data();
  // A fresh table in the arena (the previous one's place is taken again when it is as large).
  m_Walk.reset();
  m_WalkChildren.reset();
  m_WalkEntries = nullptr;
  m_WalkChildEntries = nullptr;
  m_WalkSpan = nullptr;
  m_WalkLines = 0;
  m_WalkReady = nodes.size() < kNoEntry;
  if (!m_WalkReady) return;
  ArenaVector<WalkEntry>& table = m_Walk.emplace(BTArenaAllocator<WalkEntry>(Arena()));
  ArenaVector<u16>& children = m_WalkChildren.emplace(BTArenaAllocator<u16>(Arena()));
  table.resize(nodes.size());
  std::unordered_map<const IBTNode*, u16> entries;
  entries.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) entries.emplace(nodes[i].get(), static_cast<u16>(i));
  // A link to a node of the tree becomes its entry, an empty or expired link none; a link to a
  // node the tree does not own leaves the tree to the weak walk.
  const auto resolve = [this, &entries](const BTNodeRef& link) -> u16 {
    const std::shared_ptr<IBTNode> target = link.lock();
    if (target == nullptr) return kNoEntry;
    const auto it = entries.find(target.get());
    if (it == entries.end()) {
      m_WalkReady = false;
      return kNoEntry;
    }
    return it->second;
  };
  std::vector<u16> links;
  const rttr::type task = rttr::type::get<ITask>();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    IBTNode& node = *nodes[i];
    WalkEntry& entry = table[i];
    entry.node = &node;
    entry.kind = KindOf(node);
    if (entry.kind == kTicks) m_WalkForeign = true;
    entry.yields = node.name == "Wait" || node.name == "Repeater" || rttr::type::get(node).is_derived_from(task);
    entry.parent = resolve(node.parent);
    links.clear();
    for (std::size_t c = 0;; ++c) {
      const BTNodeRef* link = node.ChildLink(c);
      if (link == nullptr) break;
      links.push_back(resolve(*link));
    }
    if (children.size() + links.size() >= kNoEntry) {
      m_WalkReady = false;  // more child links than the table can number
      break;
    }
    entry.firstChild = static_cast<u16>(children.size());
    entry.childCount = static_cast<u16>(links.size());
    children.insert(children.end(), links.begin(), links.end());
  }
  m_WalkEntries = table.data();
  m_WalkChildEntries = children.data();
  // The lines to prefetch: the table, the child entries, and every node but the root (the walk
  // is there only when it starts or ends) with the counts before it (allocate_shared puts them
  // just before the node; a decorator's step reads its child's). Only the lines within 64 of
  // the table's: the arena's nodes; a node made elsewhere is left out.
  constexpr std::uintptr_t kLine = 64;
  constexpr std::uintptr_t kCounts = 32;
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(table.data()) / kLine * kLine;
  const std::uintptr_t first = base >= 32 * kLine ? base - 32 * kLine : 0;
  u64 lines = 0;
  const auto take = [first, &lines](const void* p, std::uintptr_t bytes) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    for (std::uintptr_t line = at / kLine * kLine; line < at + bytes; line += kLine) {
      if (line >= first && line - first < 64 * kLine) lines |= u64{1} << ((line - first) / kLine);
    }
  };
  take(table.data(), table.size() * sizeof(WalkEntry));
  if (!children.empty()) take(children.data(), children.size() * sizeof(u16));
  for (const WalkEntry& entry : table) {
    if (entry.kind == kRoot) continue;
    take(reinterpret_cast<const char*>(entry.node) - kCounts, kCounts + SizeOf(entry.kind));
  }
  m_WalkSpan = reinterpret_cast<const char*>(first);
  m_WalkLines = lines;
}

std::size_t BTGraph::SizeOf(WalkKind kind) {
  switch (kind) {
    case kSelector: return sizeof(SelectorNode);
    case kSequence: return sizeof(SequenceNode);
    case kRoot: return sizeof(RootNode);
    case kInverter: return sizeof(InverterNode);
    case kWait: return sizeof(WaitNode);
    case kRepeater: return sizeof(RepeaterNode);
    case kChance: return sizeof(ChanceNode);
    case kForceSuccess: return sizeof(ForceSuccessNode);
    case kConditional: return sizeof(ConditionalNode);
    case kConditionalLoop: return sizeof(ConditionalLoopNode);
    default: return sizeof(ITask);
  }
}

BTGraph::WalkKind BTGraph::KindOf(const IBTNode& node) {
  if (!node.Decides()) return kTicks;
  // The built-in kinds are final classes: the exact type tells the kind.
  const std::type_info& type = typeid(node);
  if (type == typeid(SequenceNode)) return kSequence;
  if (type == typeid(SelectorNode)) return kSelector;
  if (type == typeid(RootNode)) return kRoot;
  if (type == typeid(InverterNode)) return kInverter;
  if (type == typeid(WaitNode)) return kWait;
  if (type == typeid(RepeaterNode)) return kRepeater;
  if (type == typeid(ChanceNode)) return kChance;
  if (type == typeid(ForceSuccessNode)) return kForceSuccess;
  if (type == typeid(ConditionalNode)) return kConditional;
  if (type == typeid(ConditionalLoopNode)) return kConditionalLoop;
  return kDecides;
}

u16 BTGraph::EntryOf(const BTNodeRef& ref) const {
  const std::shared_ptr<IBTNode> node = ref.lock();
  if (node == nullptr) return kNoEntry;
  for (std::size_t i = 0; i < m_WalkNodeCount; ++i) {
    if (m_WalkEntries[i].node == node.get()) return static_cast<u16>(i);
  }
  return kNoEntry;
}

void BTGraph::LeaveRunState(u16 at, u16 after) {
  // A tree that yields at the same place every step leaves the references as they are (and
  // does not look at them: the ones it wrote last are still there).
  if (at != m_WalkCurrent || !SameRef(current, m_CurrentSeen)) {
    current = nodes[at];
    m_CurrentSeen = current;
    m_WalkCurrent = at;
  }
  if (after != m_WalkNext || !SameRef(next, m_NextSeen)) {
    if (after != kNoEntry) {
      next = nodes[after];
    } else {
      next.reset();
    }
    m_NextSeen = next;
    m_WalkNext = after;
  }
}

void BTGraph::WarnStall(const IBTNode& node) {
  if (m_StallWarned) return;
  m_StallWarned = true;
  Core::Log::App()->warn("Behaviour tree of entity {0}: node \"{1}\" (ID {2}) returned {3} without moving on; "
                         "the step ends there",
                         entity, node.name, node.ID, lastStatus);
}

void BTGraph::WarnCap() {
  if (m_CapWarned) return;
  m_CapWarned = true;
  Core::Log::App()->warn("Behaviour tree of entity {0}: {1} node ticks in one step without a yield; the step "
                         "ends and the walk goes on in the next one",
                         entity, kMaxTicksPerStep);
}

bool BTGraph::StepEnds(const IBTNode& node, const IBTNode* after, int& ticks, int& stays) {
  // A node that stays without RUNNING is ticked once more at once (a task finishing or
  // entering anew); a second time in a row it would stay for ever: the step ends here.
  if (after == &node && lastStatus != RUNNING) {
    if (++stays >= 2) {
      WarnStall(node);
      return true;
    }
  } else {
    stays = 0;
  }
  if (++ticks >= kMaxTicksPerStep) {
    WarnCap();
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
  u16 at = m_WalkNext;
  if (at == kNoEntry || !SameRef(next, m_NextSeen)) {
    at = EntryOf(next);
    if (at == kNoEntry) {
      WalkByReferences(dt, 0, 0);
      return;
    }
  }
  const WalkEntry* const table = m_WalkEntries;
  const u16* const childEntries = m_WalkChildEntries;
  int ticks = 0;
  int stays = 0;
  int status = lastStatus;
  for (;;) {
    const WalkEntry& entry = table[at];
    IBTNode* const node = entry.node;
    u16 after = at;
    if (entry.kind != kTicks) {
      BTMove move;
      switch (entry.kind) {
        case kSequence: status = Steps::Sequence(static_cast<SequenceNode&>(*node), status, move); break;
        case kSelector: status = Steps::Selector(static_cast<SelectorNode&>(*node), status, move); break;
        case kRoot: status = Steps::Root(static_cast<RootNode&>(*node), status, move); break;
        case kInverter: status = Steps::Inverter(static_cast<InverterNode&>(*node), status, move); break;
        case kWait: status = Steps::Wait(static_cast<WaitNode&>(*node), status, move, dt); break;
        case kRepeater: status = Steps::Repeater(static_cast<RepeaterNode&>(*node), status, move); break;
        case kChance: status = Steps::Chance(static_cast<ChanceNode&>(*node), status, move); break;
        case kForceSuccess: status = Steps::ForceSuccess(static_cast<ForceSuccessNode&>(*node), status, move); break;
        case kConditional: status = Steps::Conditional(static_cast<ConditionalNode&>(*node), status, move); break;
        case kConditionalLoop:
          status = Steps::ConditionalLoop(static_cast<ConditionalLoopNode&>(*node), status, move);
          break;
        default: {
          // Kept apart so that `move` itself never leaves the walk and stays in registers.
          BTMove decided;
          status = node->Decide(status, decided, entity, dt);
          move = decided;
          break;
        }
      }
      lastStatus = status;
      switch (move.kind) {
        case BTMove::Stay:
          break;
        case BTMove::Up:
          after = entry.parent;
          break;
        case BTMove::Down:
          after = move.child < entry.childCount ? childEntries[entry.firstChild + move.child] : kNoEntry;
          break;
        case BTMove::End:
          after = kNoEntry;
          break;
      }
    } else {
      // A kind with a Tick of its own (a script, a game's leaf) may do anything: it is held
      // while it runs, and its next is read back through the weak reference.
      const std::shared_ptr<IBTNode> held = nodes[at];
      m_Scratch = held;
      lastStatus = status = held->Tick(status, m_Scratch, entity, dt);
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
      // The walk's table is as it was: find next among the entries the tick most likely moved
      // to before searching.
      if (SameNode(m_Scratch, held)) {
        after = at;
      } else if (entry.parent != kNoEntry && SameNode(m_Scratch, nodes[entry.parent])) {
        after = entry.parent;
      } else if (m_Scratch.expired()) {
        after = kNoEntry;
      } else {
        after = EntryOf(m_Scratch);
        if (after == kNoEntry) {
          // Next names a node outside the tree: the rest of the step walks the weak references.
          ++tickCount;
          current = held;
          next = m_Scratch;
          const std::shared_ptr<IBTNode> moved = next.lock();
          if (ShouldYield(lastStatus)) return;
          if (StepEnds(*held, moved.get(), ticks, stays)) return;
          WalkByReferences(dt, ticks, stays);
          return;
        }
      }
    }
    ++tickCount;
    if (after == kNoEntry) {
      LeaveRunState(at, kNoEntry);
      running = false;
      return;
    }
    if (status == RUNNING && entry.yields) {
      LeaveRunState(at, after);
      return;
    }
    if (after == at && status != RUNNING) {
      if (++stays >= 2) {
        WarnStall(*node);
        LeaveRunState(at, after);
        return;
      }
    } else {
      stays = 0;
    }
    if (++ticks >= kMaxTicksPerStep) {
      WarnCap();
      LeaveRunState(at, after);
      return;
    }
    at = after;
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
  const rapidjson::Value* nodeList = ArrayMember(document, "Nodes");
  // The nodes read come from a fresh arena (the old one, when nothing of it is left, starts
  // again), its first block sized for the file's nodes.
  constexpr std::size_t kBytesPerNode = 320;
  constexpr std::size_t kMostFirstBlock = std::size_t{1} << 20;
  const std::size_t count = nodeList != nullptr ? nodeList->Size() : 0;
  const std::size_t firstBlock = std::min(kMostFirstBlock, std::max<std::size_t>(count, 1) * kBytesPerNode);
  if (m_Arena == nullptr || m_Arena.use_count() != 1 || !m_Arena->Reset(firstBlock)) {
    m_Arena = std::make_shared<BTNodeArena>(firstBlock);
  }

  std::unordered_set<i32> ids;
  std::vector<std::shared_ptr<IBTNode>> renumber;  // nodes whose ID an earlier node holds
  if (const rapidjson::Value* list = nodeList) {
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
      const rapidjson::Value& element = (*list)[i];
      if (!element.IsObject()) {
        Core::NoteNotTaken("{0}: element {1} of \"Nodes\" is {2}, not an object; skipped", kOwner, i,
                           Core::JsonKindName(element));
        continue;
      }
      const std::string name = BTJson::ReadString(element, "NAME", std::string(), kOwner);
      std::shared_ptr<IBTNode> node = catalogue.CreateNode(name, m_Arena);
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
