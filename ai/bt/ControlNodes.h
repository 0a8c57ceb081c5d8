// The control-flow nodes of a behaviour tree: the composites SelectorNode and SequenceNode, and
// the decorators RootNode, InverterNode, WaitNode, RepeaterNode, ChanceNode and ForceSuccessNode.
// Each follows the tick protocol of ai/bt/BTNode.h; "descend" and "ascend" below mean what they
// mean there. Every node returns to IDLE when it ascends, so it starts afresh at its next entry.
//
// Reflected names (RegisterBTReflection): "AI_SelectorNode", "AI_SequenceNode", "AI_RootNode",
// "AI_InverterNode", "AI_WaitNode" ("WaitTime"), "AI_RepeaterNode" ("count", "forever"),
// "AI_ChanceNode" ("percentage"), "AI_ForceSuccessNode".
// File keys after the base keys: Wait "WaitTime"; Repeater "count", "forever", "tillfail";
// Chance "Chance" (the percentage).
#pragma once
#include <cstddef>

#include "ai/bt/BTNode.h"

namespace Quor::AI {

// Tries its children in order until one does not fail: SUCCESS at the first child that does
// not fail, FAILURE when all fail. Without children: IDLE, next unchanged.
class SelectorNode final : public IComposite {
public:
  std::size_t cursor = 0;  // position of the next child to try; set at each entry

  SelectorNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;

  RTTR_ENABLE(IComposite)
};

// Runs its children in order while they succeed: FAILURE at the first result other than
// SUCCESS, SUCCESS when all succeed. Without children: IDLE, next unchanged.
class SequenceNode final : public IComposite {
public:
  std::size_t cursor = 0;  // position of the next child to run; set at each entry

  SequenceNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;

  RTTR_ENABLE(IComposite)
};

// Where every walk starts: descends into its child (an empty child ends the walk at once); when
// the child ascends it ends the walk (next := empty) and returns the child's result.
class RootNode final : public IDecorator {
public:
  RootNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;

  RTTR_ENABLE(IDecorator)
};

// Runs its child and ascends with SUCCESS when it failed, FAILURE otherwise. Without a child
// the walk ends when it descends.
class InverterNode final : public IDecorator {
public:
  InverterNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;

  RTTR_ENABLE(IDecorator)
};

// Waits until more than WaitTime seconds have passed, counting the entry tick's dt, then runs
// its child once and passes its result on. Both comparisons are strict: with dt 0 it waits for
// ever. Without a child the walk ends when it descends.
class WaitNode final : public IDecorator {
public:
  f32 elapsed = 0.0f;   // seconds since entry, the entry tick's dt included
  bool done = false;    // the child has been entered
  f32 WaitTime = 0.0f;  // seconds to wait

  WaitNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;
  // Base keys, then "WaitTime" (a number).
  void WriteJson(Core::JsonArchive& archive) const override;
  // Base keys, then "WaitTime" (any number; absent: 0).
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) override;

  RTTR_ENABLE(IDecorator)
};

// Runs its child `count` times (SUCCESS and FAILURE count alike), then ascends with SUCCESS;
// with `forever` without end; with `tillfail` it ascends with FAILURE at the child's first
// failure. With count 0 and not forever the child never runs: the entry returns RUNNING without
// descending and the next tick ascends with SUCCESS. Without a child: IDLE, next unchanged.
class RepeaterNode final : public IDecorator {
public:
  u16 remaining = 0;      // further runs after the current one
  u16 count = 1;          // runs per entry
  bool forever = false;   // run without end (until a failure with tillfail)
  bool tillfail = false;  // a failing child ends the node with FAILURE (file only, not reflected)

  RepeaterNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;
  // Base keys, then "count" (unsigned), "forever", "tillfail".
  void WriteJson(Core::JsonArchive& archive) const override;
  // Base keys, then "count" (its low 16 bits; absent: 0), "forever" (absent: false) and, only
  // when present, "tillfail".
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) override;

  RTTR_ENABLE(IDecorator)
};

// Runs its child with a probability of `percentage` per cent (always for 100 or more, never for
// 0 or less) and passes its result on; otherwise ascends at once with FAILURE and stays IDLE.
// Without a child: IDLE, next unchanged.
class ChanceNode final : public IDecorator {
public:
  i32 percentage = 100;  // chance of running the child, per cent

  ChanceNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;
  // Base keys, then "Chance" (the percentage).
  void WriteJson(Core::JsonArchive& archive) const override;
  // Base keys, then "Chance" (absent: 0).
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) override;

  // The roll of one entry, 0 to 99, from the AI's own generator (seeded once per thread, so
  // nodes made in the same second do not replay one sequence and the C library's rand() is left
  // to its other users).
  static int Roll();

  RTTR_ENABLE(IDecorator)
};

// Runs its child and ascends with SUCCESS whatever it returned. Without a child: IDLE, next
// unchanged.
class ForceSuccessNode final : public IDecorator {
public:
  ForceSuccessNode();
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;

  RTTR_ENABLE(IDecorator)
};

}  // namespace Quor::AI
