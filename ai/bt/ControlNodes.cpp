// Ticks and file keys of the composite and decorator nodes (the steps themselves are in
// ai/bt/BTSteps.h).
#include "ai/bt/ControlNodes.h"

#include <chrono>
#include <random>

#include "ai/bt/BTJson.h"
#include "ai/bt/BTNodeArena.h"
#include "ai/bt/BTSteps.h"

namespace Quor::AI {

// --- SelectorNode ---

SelectorNode::SelectorNode() : IComposite("Selector") {}

// The step gets the node itself because its place among the children stays in `cursor` between
// ticks; the choice needs neither entity nor time.
int SelectorNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Selector(*this, lastStatus, move);
}

// Passes nothing of this node on: the clone starts with cursor 0, and whoever wants a full copy
// must carry the rest over.
std::shared_ptr<IBTNode> SelectorNode::CloneNew() const { return std::make_shared<SelectorNode>(); }

// Like CloneNew, but made through `arena`. The override is needed because a caller holding an
// IBTNode cannot name the concrete type.
std::shared_ptr<IBTNode> SelectorNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<SelectorNode>(arena);
}

// --- SequenceNode ---

SequenceNode::SequenceNode() : IComposite("Sequence") {}

int SequenceNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Sequence(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> SequenceNode::CloneNew() const { return std::make_shared<SequenceNode>(); }

std::shared_ptr<IBTNode> SequenceNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<SequenceNode>(arena);
}

// --- RootNode ---

RootNode::RootNode() : IDecorator("Root") {}

int RootNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Root(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> RootNode::CloneNew() const { return std::make_shared<RootNode>(); }

std::shared_ptr<IBTNode> RootNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<RootNode>(arena);
}

// --- InverterNode ---

InverterNode::InverterNode() : IDecorator("Inverter") {}

int InverterNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Inverter(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> InverterNode::CloneNew() const { return std::make_shared<InverterNode>(); }

std::shared_ptr<IBTNode> InverterNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<InverterNode>(arena);
}

// --- WaitNode ---

WaitNode::WaitNode() : IDecorator("Wait") {}

// Hands dt on, since waiting is measured in tick time. With WaitTime 0.25 and dt 0.1, elapsed
// reads about 0.1, 0.2, 0.3, so the third tick is the first to pass the limit.
int WaitNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 dt) {
  return Steps::Wait(*this, lastStatus, move, dt);
}

std::shared_ptr<IBTNode> WaitNode::CloneNew() const { return std::make_shared<WaitNode>(); }

std::shared_ptr<IBTNode> WaitNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<WaitNode>(arena);
}

// `elapsed` and `done` are left out as they belong to a running wait; a node read from a file
// keeps its own values for them.
void WaitNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.GetWriter().Key("WaitTime");
  // Widening f32 to double is exact, so the number narrows back to the same f32.
  archive.GetWriter().Double(static_cast<double>(WaitTime));
}

void WaitNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  WaitTime = BTJson::ReadFloat(object, "WaitTime", 0.0f, Describe());
}

// --- RepeaterNode ---

RepeaterNode::RepeaterNode() : IDecorator("Repeater") {}

// `remaining` carries the count across ticks: with count 3 it is 2 during the first run, then 1,
// then 0 in the last.
int RepeaterNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Repeater(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> RepeaterNode::CloneNew() const { return std::make_shared<RepeaterNode>(); }

std::shared_ptr<IBTNode> RepeaterNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<RepeaterNode>(arena);
}

void RepeaterNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.WriteUint("count", count);
  Core::JsonWriter& w = archive.GetWriter();
  w.Key("forever");
  w.Bool(forever);
  w.Key("tillfail");
  w.Bool(tillfail);
}

void RepeaterNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  const std::string owner = Describe();
  // Reset before the lookup, so a missing key or a value of the wrong kind gives 0 and not the
  // member default of 1.
  count = 0;
  if (const rapidjson::Value* v = BTJson::Find(object, "count")) {
    // Any integer: its low 16 bits.
    if (v->IsInt64()) {
      // Going through u64 makes negative values wrap in a defined way: -1 gives 65535, and 65537
      // gives 1.
      count = static_cast<u16>(static_cast<u64>(v->GetInt64()) & 0xFFFFu);
    } else if (v->IsUint64()) {
      // Reached only by integers above the signed 64-bit maximum, which fail IsInt64.
      count = static_cast<u16>(v->GetUint64() & 0xFFFFu);
    } else {
      // A string or a number with a fraction lands here; count stays 0 and reading goes on.
      BTJson::WarnKind(owner, "count", "an integer");
    }
  }
  forever = BTJson::ReadBool(object, "forever", false, owner);
  // The fallback is the current value, not false as for `forever`, so a file without the key
  // leaves the flag as it was.
  tillfail = BTJson::ReadBool(object, "tillfail", tillfail, owner);
}

// --- ChanceNode ---

ChanceNode::ChanceNode() : IDecorator("Chance") {}

int ChanceNode::Roll() {
  // Initialised at a thread's first roll and kept afterwards. Being thread_local, it needs no lock
  // when trees tick on several threads.
  thread_local std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
      std::random_device{}() ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())));
  // Both bounds are included, giving 100 equally likely values, so one point of `percentage` is
  // worth exactly one of them.
  return std::uniform_int_distribution<int>(0, 99)(generator);
}

int ChanceNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Chance(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> ChanceNode::CloneNew() const { return std::make_shared<ChanceNode>(); }

std::shared_ptr<IBTNode> ChanceNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<ChanceNode>(arena);
}

void ChanceNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.WriteInt("Chance", percentage);
}

void ChanceNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  // A missing key gives 0, so the child never runs, whereas a node made in code starts at 100. The
  // file key differs from the member's name.
  percentage = BTJson::ReadInt(object, "Chance", 0, Describe());
}

// --- ForceSuccessNode ---

ForceSuccessNode::ForceSuccessNode() : IDecorator("ForceSuccess") {}

int ForceSuccessNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::ForceSuccess(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> ForceSuccessNode::CloneNew() const { return std::make_shared<ForceSuccessNode>(); }

std::shared_ptr<IBTNode> ForceSuccessNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<ForceSuccessNode>(arena);
}

}  // namespace Quor::AI
