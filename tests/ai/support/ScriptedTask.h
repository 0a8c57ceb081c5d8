// Test helpers for behaviour-tree nodes: a task leaf whose results are scripted, a small walker
// that ticks nodes the way a tree's walk does, and the wiring of parent and child links.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ai/bt/BTNode.h"

namespace Support {

// A leaf that returns its scripted results one per tick (the last one repeats once the script
// is used up). RUNNING stays on the task; any other result ascends and leaves the task IDLE.
class ScriptedTask final : public Quor::AI::ITask {
public:
  std::vector<int> script;  // results of successive ticks
  int ticks = 0;            // ticks so far
  int entries = 0;          // ticks that started the task from IDLE
  // When set, every tick of this task and of its clones appends "name@entity:result" (a task
  // kind registered in the catalogue shows what the trees' clones did).
  std::shared_ptr<std::vector<std::string>> record;

  // A task named `label` (its name field) with the results `results`.
  ScriptedTask(std::string label, std::vector<int> results);
  int Tick(int lastStatus, Quor::AI::BTNodeRef& next, u64 entity, f32 dt) override;
  // A fresh task with the same name, script and record.
  std::shared_ptr<Quor::AI::IBTNode> CloneNew() const override;
};

// Makes a scripted task.
std::shared_ptr<ScriptedTask> Task(std::string label, std::vector<int> results);

// Links `child` under `parent` as a tree does: AddChild, then the child's parent reference.
void Attach(const std::shared_ptr<Quor::AI::IBTNode>& parent, const std::shared_ptr<Quor::AI::IBTNode>& child);

// Ticks nodes from `next` on like a tree walk, until a tick leaves next on the node it ticked
// (the node stays: a step would end there) or next can no longer be locked.
struct Walker {
  Quor::AI::BTNodeRef next;              // node to tick next
  int last = Quor::AI::RUNNING;          // status handed to the next tick (a parent descended)
  std::vector<std::string> trace;        // "name:result" of every tick, in order

  explicit Walker(const std::shared_ptr<Quor::AI::IBTNode>& start) : next(start) {}
  // One step at `dt`; at most `maxTicks` ticks. Returns the last status.
  int Step(f32 dt = 0.0f, int maxTicks = 1000);
  // Whether the walk has left its start node upward (or ended).
  bool Done() const { return next.expired(); }
};

}  // namespace Support
