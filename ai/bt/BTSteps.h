// The steps of the built-in node kinds, one inline function each. A kind's Decide is its step;
// a tree's walk (ai/bt/BTGraph.cpp) calls the step of a built-in node directly, so the common
// kinds cost no virtual call and their moves never go through memory. One place for each
// kind's logic: the kind's Decide and the walk call the same function.
//
// Each takes the node, the status the tick before it returned, and the move to fill (ai/bt/
// BTNode.h); it returns the tick's status. `dt` is in seconds.
#pragma once
#include "ai/bt/Conditions.h"
#include "ai/bt/ControlNodes.h"

namespace Quor::AI::Steps {

// Ascends with `result`.
inline int Up(int result, BTMove& move) {
  move.kind = BTMove::Up;
  return result;
}
// Descends into the child at `index`; RUNNING.
inline int Down(BTMove& move, u32 index = 0) {
  move.kind = BTMove::Down;
  move.child = index;
  return RUNNING;
}

inline int Selector(SelectorNode& node, int lastStatus, BTMove& move) {
  if (node.children.empty()) return IDLE;
  if (node.status == IDLE) {
    node.status = RUNNING;
    node.cursor = 0;
  } else if (lastStatus != FAILURE) {
    node.status = IDLE;
    return Up(SUCCESS, move);
  } else if (node.cursor >= node.children.size()) {
    node.status = IDLE;
    return Up(FAILURE, move);
  }
  return Down(move, static_cast<u32>(node.cursor++));
}

inline int Sequence(SequenceNode& node, int lastStatus, BTMove& move) {
  if (node.children.empty()) return IDLE;
  if (node.status == IDLE) {
    node.status = RUNNING;
    node.cursor = 0;
  } else if (lastStatus != SUCCESS) {
    node.status = IDLE;
    return Up(FAILURE, move);
  } else if (node.cursor >= node.children.size()) {
    node.status = IDLE;
    return Up(SUCCESS, move);
  }
  return Down(move, static_cast<u32>(node.cursor++));
}

inline int Root(RootNode& node, int lastStatus, BTMove& move) {
  if (node.status == IDLE) {
    node.status = RUNNING;
    return Down(move);
  }
  node.status = IDLE;
  move.kind = BTMove::End;
  return lastStatus;
}

inline int Inverter(InverterNode& node, int lastStatus, BTMove& move) {
  if (node.status == IDLE) {
    node.status = RUNNING;
    return Down(move);
  }
  node.status = IDLE;
  return Up(lastStatus == FAILURE ? SUCCESS : FAILURE, move);
}

inline int Wait(WaitNode& node, int lastStatus, BTMove& move, f32 dt) {
  if (node.status == IDLE) {
    node.status = RUNNING;
    node.elapsed = dt;
    node.done = dt > node.WaitTime;
    if (node.done) Down(move);
    return RUNNING;
  }
  node.elapsed += dt;
  if (node.done) {
    node.status = IDLE;
    return Up(lastStatus, move);
  }
  if (node.elapsed > node.WaitTime) {
    node.done = true;
    return Down(move);
  }
  return RUNNING;
}

inline int Repeater(RepeaterNode& node, int lastStatus, BTMove& move) {
  if (!node.HasChild()) return IDLE;
  if (node.status == IDLE) {
    node.remaining = node.count;
    node.status = RUNNING;
    if (!node.forever) {
      if (node.count == 0) return RUNNING;  // the child never runs; the next tick ascends
      node.remaining = static_cast<u16>(node.count - 1);
    }
    return Down(move);
  }
  if (node.tillfail && lastStatus == FAILURE) {
    node.status = IDLE;
    return Up(FAILURE, move);
  }
  if (!node.forever) {
    if (node.remaining == 0) {
      node.status = IDLE;
      return Up(SUCCESS, move);
    }
    --node.remaining;
  }
  return Down(move);
}

inline int Chance(ChanceNode& node, int lastStatus, BTMove& move) {
  if (!node.HasChild()) return IDLE;
  if (node.status == IDLE) {
    if (ChanceNode::Roll() >= node.percentage) return Up(FAILURE, move);
    node.status = RUNNING;
    return Down(move);
  }
  node.status = IDLE;
  return Up(lastStatus, move);
}

inline int ForceSuccess(ForceSuccessNode& node, int /*lastStatus*/, BTMove& move) {
  if (!node.HasChild()) return IDLE;
  if (node.status == IDLE) {
    node.status = RUNNING;
    return Down(move);
  }
  node.status = IDLE;
  return Up(SUCCESS, move);
}

inline int Conditional(ConditionalNode& node, int lastStatus, BTMove& move) {
  if (!node.HasChild()) return IDLE;
  if (node.status == IDLE) {
    SplitCondition(node.condition, node.parts);
    if (!node.Holds()) return Up(FAILURE, move);
    node.status = RUNNING;
    return Down(move);
  }
  node.status = IDLE;
  return Up(lastStatus, move);
}

inline int ConditionalLoop(ConditionalLoopNode& node, int lastStatus, BTMove& move) {
  if (!node.HasChild()) return IDLE;
  if (node.status == IDLE) {
    SplitCondition(node.condition, node.parts);
    node.runCounter = 1;
    if (node.limit != 0 && node.Holds()) {
      node.status = RUNNING;
      return Down(move);
    }
    return Up(FAILURE, move);
  }
  if (lastStatus == SUCCESS) {
    const bool holds = node.Holds();
    const u16 runs = node.runCounter;
    node.runCounter = static_cast<u16>(runs + 1);
    if (runs < node.limit && holds) return Down(move);
    node.status = IDLE;
    return Up(runs >= node.limit ? FAILURE : SUCCESS, move);
  }
  // The child failed (or returned no result).
  node.status = IDLE;
  return Up(FAILURE, move);
}

}  // namespace Quor::AI::Steps
