// Registration of the behaviour-tree node classes with RTTR.
#include "ai/bt/BTReflection.h"

#include <memory>
#include <mutex>

#include <rttr/registration>

#include "ai/AIBTree.h"
#include "ai/bt/Blackboard.h"
#include "ai/bt/BTNode.h"
#include "ai/bt/CSharpTask.h"
#include "ai/bt/Conditions.h"
#include "ai/bt/ControlNodes.h"
#include "scripting/MonoInstance.h"

namespace Quor::AI {

// Registers the behaviour-tree node types with RTTR, so that code holding only a type name can
// create nodes and reach their properties. The whole list runs inside one call_once: a concurrent
// caller waits until it is done and later calls return at once, while an exception leaves the flag
// unset and the next call runs the list again. The base types come first, without constructors,
// then the concrete nodes, whose constructors hand back a std::shared_ptr.
void RegisterBTReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    registration::class_<IBTNode>("AI_IBTNode");
    registration::class_<ITask>("AI_ITask");
    registration::class_<IComposite>("AI_IComposite");
    registration::class_<IDecorator>("AI_IDecorator");

    registration::class_<SelectorNode>("AI_SelectorNode").constructor<>()(policy::ctor::as_std_shared_ptr);
    registration::class_<SequenceNode>("AI_SequenceNode").constructor<>()(policy::ctor::as_std_shared_ptr);
    registration::class_<RootNode>("AI_RootNode").constructor<>()(policy::ctor::as_std_shared_ptr);
    registration::class_<InverterNode>("AI_InverterNode").constructor<>()(policy::ctor::as_std_shared_ptr);
    registration::class_<WaitNode>("AI_WaitNode")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("WaitTime", &WaitNode::WaitTime);
    registration::class_<RepeaterNode>("AI_RepeaterNode")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("count", &RepeaterNode::count)
        .property("forever", &RepeaterNode::forever);
    registration::class_<ChanceNode>("AI_ChanceNode")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("percentage", &ChanceNode::percentage);
    registration::class_<ForceSuccessNode>("AI_ForceSuccessNode").constructor<>()(policy::ctor::as_std_shared_ptr);

    // No default constructor is registered here: creating this node by name takes a
    // std::weak_ptr<Blackboard> argument, and RTTR returns an invalid variant when the arguments
    // do not fit.
    registration::class_<ConditionalNode>("AI_ConditionalNode")
        .constructor<std::weak_ptr<Blackboard>>()(policy::ctor::as_std_shared_ptr)
        .property("condition", &ConditionalNode::condition);
    registration::class_<ConditionalLoopNode>("AI_ConditionalLoopNode")
        .constructor<std::weak_ptr<Blackboard>>()(policy::ctor::as_std_shared_ptr)
        .property("condition", &ConditionalLoopNode::condition);

    MonoWrapper::RegisterScriptValueReflection();
    // Setting scriptTask runs SetScriptTask instead of writing the bare field, since a new handle
    // must also rebuild or drop the object in Instance.
    registration::class_<CSharpTask>("AI_CSharpTask")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("scriptTask", &CSharpTask::GetScriptTask, &CSharpTask::SetScriptTask)
        .property("Instance", &CSharpTask::Instance);

    RegisterAIBTreeReflection();
  });
}

}  // namespace Quor::AI
