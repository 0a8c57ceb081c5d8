// Ticks and file keys of the composite and decorator nodes.
#include "ai/bt/ControlNodes.h"

#include <chrono>
#include <random>

#include "ai/bt/BTJson.h"

namespace Quor::AI {

// --- SelectorNode ---

SelectorNode::SelectorNode() : IComposite("Selector") {}

int SelectorNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (children.empty()) return IDLE;
  if (status == IDLE) {
    status = RUNNING;
    cursor = 0;
  } else if (lastStatus != FAILURE) {
    status = IDLE;
    return Up(SUCCESS, move);
  } else if (cursor >= children.size()) {
    status = IDLE;
    return Up(FAILURE, move);
  }
  return IBTNode::Down(move, static_cast<u32>(cursor++));
}

std::shared_ptr<IBTNode> SelectorNode::CloneNew() const { return std::make_shared<SelectorNode>(); }

// --- SequenceNode ---

SequenceNode::SequenceNode() : IComposite("Sequence") {}

int SequenceNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (children.empty()) return IDLE;
  if (status == IDLE) {
    status = RUNNING;
    cursor = 0;
  } else if (lastStatus != SUCCESS) {
    status = IDLE;
    return Up(FAILURE, move);
  } else if (cursor >= children.size()) {
    status = IDLE;
    return Up(SUCCESS, move);
  }
  return IBTNode::Down(move, static_cast<u32>(cursor++));
}

std::shared_ptr<IBTNode> SequenceNode::CloneNew() const { return std::make_shared<SequenceNode>(); }

// --- RootNode ---

RootNode::RootNode() : IDecorator("Root") {}

int RootNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (status == IDLE) {
    status = RUNNING;
    return Down(move);
  }
  status = IDLE;
  move.kind = BTMove::End;
  return lastStatus;
}

std::shared_ptr<IBTNode> RootNode::CloneNew() const { return std::make_shared<RootNode>(); }

// --- InverterNode ---

InverterNode::InverterNode() : IDecorator("Inverter") {}

int InverterNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (status == IDLE) {
    status = RUNNING;
    return Down(move);
  }
  status = IDLE;
  return Up(lastStatus == FAILURE ? SUCCESS : FAILURE, move);
}

std::shared_ptr<IBTNode> InverterNode::CloneNew() const { return std::make_shared<InverterNode>(); }

// --- WaitNode ---

WaitNode::WaitNode() : IDecorator("Wait") {}

int WaitNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 dt) {
  if (status == IDLE) {
    status = RUNNING;
    elapsed = dt;
    done = dt > WaitTime;
    if (done) Down(move);
    return RUNNING;
  }
  elapsed += dt;
  if (done) {
    status = IDLE;
    return Up(lastStatus, move);
  }
  if (elapsed > WaitTime) {
    done = true;
    return Down(move);
  }
  return RUNNING;
}

std::shared_ptr<IBTNode> WaitNode::CloneNew() const { return std::make_shared<WaitNode>(); }

void WaitNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.GetWriter().Key("WaitTime");
  archive.GetWriter().Double(static_cast<double>(WaitTime));
}

void WaitNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  WaitTime = BTJson::ReadFloat(object, "WaitTime", 0.0f, Describe());
}

// --- RepeaterNode ---

RepeaterNode::RepeaterNode() : IDecorator("Repeater") {}

int RepeaterNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (!HasChild()) return IDLE;
  if (status == IDLE) {
    remaining = count;
    status = RUNNING;
    if (!forever) {
      if (count == 0) return RUNNING;  // the child never runs; the next tick ascends
      remaining = static_cast<u16>(count - 1);
    }
    return Down(move);
  }
  if (tillfail && lastStatus == FAILURE) {
    status = IDLE;
    return Up(FAILURE, move);
  }
  if (!forever) {
    if (remaining == 0) {
      status = IDLE;
      return Up(SUCCESS, move);
    }
    --remaining;
  }
  return Down(move);
}

std::shared_ptr<IBTNode> RepeaterNode::CloneNew() const { return std::make_shared<RepeaterNode>(); }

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
  count = 0;
  if (const rapidjson::Value* v = BTJson::Find(object, "count")) {
    // Any integer: its low 16 bits.
    if (v->IsInt64()) {
      count = static_cast<u16>(static_cast<u64>(v->GetInt64()) & 0xFFFFu);
    } else if (v->IsUint64()) {
      count = static_cast<u16>(v->GetUint64() & 0xFFFFu);
    } else {
      BTJson::WarnKind(owner, "count", "an integer");
    }
  }
  forever = BTJson::ReadBool(object, "forever", false, owner);
  tillfail = BTJson::ReadBool(object, "tillfail", tillfail, owner);
}

// --- ChanceNode ---

ChanceNode::ChanceNode() : IDecorator("Chance") {}

int ChanceNode::Roll() {
  thread_local std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
      std::random_device{}() ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())));
  return std::uniform_int_distribution<int>(0, 99)(generator);
}

int ChanceNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (!HasChild()) return IDLE;
  if (status == IDLE) {
    if (Roll() >= percentage) return Up(FAILURE, move);
    status = RUNNING;
    return Down(move);
  }
  status = IDLE;
  return Up(lastStatus, move);
}

std::shared_ptr<IBTNode> ChanceNode::CloneNew() const { return std::make_shared<ChanceNode>(); }

void ChanceNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.WriteInt("Chance", percentage);
}

void ChanceNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  percentage = BTJson::ReadInt(object, "Chance", 0, Describe());
}

// --- ForceSuccessNode ---

ForceSuccessNode::ForceSuccessNode() : IDecorator("ForceSuccess") {}

int ForceSuccessNode::Decide(int /*lastStatus*/, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  if (!HasChild()) return IDLE;
  if (status == IDLE) {
    status = RUNNING;
    return Down(move);
  }
  status = IDLE;
  return Up(SUCCESS, move);
}

std::shared_ptr<IBTNode> ForceSuccessNode::CloneNew() const { return std::make_shared<ForceSuccessNode>(); }

}  // namespace Quor::AI
