// Scripted task leaf and test walker.
#include "ScriptedTask.h"

#include <algorithm>
#include <utility>

namespace Support {

using namespace Quor::AI;

// Scripted leaves and the walker meet in next: a RUNNING result leaves it untouched, which ends
// Walker::Step, while any other result goes through Ascend, whose status the walker hands to the
// next tick.
ScriptedTask::ScriptedTask(std::string label, std::vector<int> results)
    : ITask(std::move(label)), script(std::move(results)) {}

int ScriptedTask::Tick(int /*lastStatus*/, BTNodeRef& next, u64 entity, f32 /*dt*/) {
  if (status == IDLE) ++entries;
  // With the script {RUNNING, SUCCESS} and ticks at 5, the index is min(5, 1) = 1, so SUCCESS
  // repeats; an empty script is tested first, as size() - 1 would wrap round.
  const int result = script.empty() ? SUCCESS : script[std::min<std::size_t>(ticks, script.size() - 1)];
  ++ticks;
  if (record != nullptr) record->push_back(name + "@" + std::to_string(entity) + ":" + std::to_string(result));
  if (result == RUNNING) {
    status = RUNNING;
    return RUNNING;
  }
  status = IDLE;
  return Ascend(result, next);
}

std::shared_ptr<IBTNode> ScriptedTask::CloneNew() const {
  auto clone = std::make_shared<ScriptedTask>(name, script);
  clone->record = record;
  return clone;
}

std::shared_ptr<ScriptedTask> Task(std::string label, std::vector<int> results) {
  return std::make_shared<ScriptedTask>(std::move(label), std::move(results));
}

void Attach(const std::shared_ptr<IBTNode>& parent, const std::shared_ptr<IBTNode>& child) {
  parent->AddChild(child);
  child->parent = parent;
}

int Walker::Step(f32 dt, int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    // The locked pointer keeps the node alive while Tick changes next.
    const std::shared_ptr<IBTNode> node = next.lock();
    if (node == nullptr) break;
    last = node->Tick(last, next, 0, dt);
    trace.push_back(node->name + ":" + std::to_string(last));
    if (next.lock() == node) break;
  }
  return last;
}

}  // namespace Support
