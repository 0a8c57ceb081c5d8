// Quor::AI::CSharpTask ("CSharp", reflected "AI_CSharpTask"): the behaviour-tree leaf whose work
// is done by a C# object. It names a ".cs" file of the project (scriptTask) and keeps one object
// of that file's class with its saved public field values (Instance). The object's class derives
// from Quor.MonoBehaviour, whose overridable AIEnter, AIUpdate and AIExit it calls:
//
//   entry (IDLE)          a new Quor.GameObj whose "_id" is the tree's entity goes into the
//                         object's "_gameObj"; AIEnter(); status RUNNING, returns RUNNING (the
//                         walk ends the step here)
//   RUNNING               AIUpdate(dt): its result is the status and is returned, next stays
//                         (RUNNING ends the step; 0 enters again at once; 1 or 2 finish)
//   SUCCESS or FAILURE    AIExit(status); status IDLE; ascends with the status
//
// An AIUpdate result outside 0 to 3, and a C# exception thrown by AIEnter or AIUpdate, count as
// FAILURE (one warning per node); the task then finishes at its next tick. Without a valid object
// (no script, a class the scripts lack, an object of an older build) no C# runs: the task goes
// between RUNNING and IDLE for ever and never finishes.
//
// File keys after the base keys: "scriptTask" (the ".cs" GUID, 0 for none) and "monoinstance"
// (class name and saved field values). After a read the class name is the file's, not the
// script's file name. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "ai/bt/BTNode.h"
#include "resources/ResourceHandle.h"
#include "scripting/MonoInstance.h"

namespace Quor::AI {

class CSharpTask final : public ITask {
public:
  ResourceHandle scriptTask{".cs"};    // the C# source file whose class the task runs
  MonoWrapper::MonoInstance Instance;  // the C# object, its class name and its saved field values

  CSharpTask();

  // The setter of "scriptTask": the handle is copied; a handle naming a registered script gives
  // the class name (the file's stem) and a new object of that class; one that names no
  // registered resource drops the object and keeps the class name.
  void SetScriptTask(const ResourceHandle& handle);
  const ResourceHandle& GetScriptTask() const { return scriptTask; }

  int Tick(int lastStatus, BTNodeRef& next, u64 entity, f32 dt) override;
  // A task without a script.
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;
  // Base keys, "scriptTask", "monoinstance" (the live field values read first).
  void WriteJson(Core::JsonArchive& archive) const override;
  // Base keys, "scriptTask" (kind-checked: absent or not an unsigned 64-bit integer reads as 0),
  // "monoinstance"; then the object is made again.
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) override;

  RTTR_ENABLE(ITask)

private:
  // Logs `what` about this task, the first time only.
  void WarnOnce(const std::string& what);

  bool m_Warned = false;  // a bad result or a C# exception has been logged for this node
  // The arguments of AIUpdate and AIExit (the runtime reads them through pointers during the call).
  f32 m_Dt = 0.0f;
  i32 m_Final = 0;
};

}  // namespace Quor::AI
