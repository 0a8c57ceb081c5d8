// Ticks and file keys of the composite and decorator nodes.
#include "ai/bt/ControlNodes.h"

#include <chrono>
#include <random>

#include "ai/bt/BTJson.h"

namespace Quor::AI {

// --- SelectorNode ---

SelectorNode::SelectorNode() : IComposite("Selector") {}

int SelectorNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (children.empty()) return IDLE;
  if (status == IDLE) {
    status = RUNNING;
    cursor = 0;
  } else if (lastStatus != FAILURE) {
    status = IDLE;
    return Ascend(SUCCESS, next);
  } else if (cursor >= children.size()) {
    status = IDLE;
    return Ascend(FAILURE, next);
  }
  next = children[cursor++];
  return RUNNING;
}

std::shared_ptr<IBTNode> SelectorNode::CloneNew() const { return std::make_shared<SelectorNode>(); }

// --- SequenceNode ---

SequenceNode::SequenceNode() : IComposite("Sequence") {}

int SequenceNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (children.empty()) return IDLE;
  if (status == IDLE) {
    status = RUNNING;
    cursor = 0;
  } else if (lastStatus != SUCCESS) {
    status = IDLE;
    return Ascend(FAILURE, next);
  } else if (cursor >= children.size()) {
    status = IDLE;
    return Ascend(SUCCESS, next);
  }
  next = children[cursor++];
  return RUNNING;
}

std::shared_ptr<IBTNode> SequenceNode::CloneNew() const { return std::make_shared<SequenceNode>(); }

// --- RootNode ---

RootNode::RootNode() : IDecorator("Root") {}

int RootNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (status == IDLE) {
    status = RUNNING;
    return Descend(next);
  }
  status = IDLE;
  next.reset();
  return lastStatus;
}

std::shared_ptr<IBTNode> RootNode::CloneNew() const { return std::make_shared<RootNode>(); }

// --- InverterNode ---

InverterNode::InverterNode() : IDecorator("Inverter") {}

int InverterNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (status == IDLE) {
    status = RUNNING;
    return Descend(next);
  }
  status = IDLE;
  return Ascend(lastStatus == FAILURE ? SUCCESS : FAILURE, next);
}

std::shared_ptr<IBTNode> InverterNode::CloneNew() const { return std::make_shared<InverterNode>(); }

// --- WaitNode ---

WaitNode::WaitNode() : IDecorator("Wait") {}

int WaitNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 dt) {
  if (status == IDLE) {
    status = RUNNING;
    elapsed = dt;
    done = dt > WaitTime;
    if (done) Descend(next);
    return RUNNING;
  }
  elapsed += dt;
  if (done) {
    status = IDLE;
    return Ascend(lastStatus, next);
  }
  if (elapsed > WaitTime) {
    done = true;
    return Descend(next);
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

int RepeaterNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (!HasChild()) return IDLE;
  if (status == IDLE) {
    remaining = count;
    status = RUNNING;
    if (!forever) {
      if (count == 0) return RUNNING;  // the child never runs; the next tick ascends
      remaining = static_cast<u16>(count - 1);
    }
    return Descend(next);
  }
  if (tillfail && lastStatus == FAILURE) {
    status = IDLE;
    return Ascend(FAILURE, next);
  }
  if (!forever) {
    if (remaining == 0) {
      status = IDLE;
      return Ascend(SUCCESS, next);
    }
    --remaining;
  }
  return Descend(next);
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

int ChanceNode::Tick(int lastStatus, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (!HasChild()) return IDLE;
  if (status == IDLE) {
    if (Roll() >= percentage) return Ascend(FAILURE, next);
    status = RUNNING;
    return Descend(next);
  }
  status = IDLE;
  return Ascend(lastStatus, next);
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

int ForceSuccessNode::Tick(int /*lastStatus*/, BTNodeRef& next, u64 /*entity*/, f32 /*dt*/) {
  if (!HasChild()) return IDLE;
  if (status == IDLE) {
    status = RUNNING;
    return Descend(next);
  }
  status = IDLE;
  return Ascend(SUCCESS, next);
}

std::shared_ptr<IBTNode> ForceSuccessNode::CloneNew() const { return std::make_shared<ForceSuccessNode>(); }

}  // namespace Quor::AI
