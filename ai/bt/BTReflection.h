// The behaviour-tree node classes in the reflection library (RTTR), registered by one explicit
// call at start-up (the engine's registration and the AI test main call it).
//
// "AI_IBTNode", "AI_ITask", "AI_IComposite", "AI_IDecorator" (no properties); the control nodes
// "AI_SelectorNode", "AI_SequenceNode", "AI_RootNode", "AI_InverterNode", "AI_WaitNode"
// ("WaitTime"), "AI_RepeaterNode" ("count", "forever"), "AI_ChanceNode" ("percentage"),
// "AI_ForceSuccessNode", each with a default constructor that returns a shared pointer; and the
// conditional nodes "AI_ConditionalNode", "AI_ConditionalLoopNode" ("condition"), whose
// constructor takes the blackboard (a std::weak_ptr<Blackboard>); the C# task "AI_CSharpTask"
// ("scriptTask" through CSharpTask::SetScriptTask, "Instance"); and the component "AIBTree"
// (Quor::RegisterAIBTreeReflection). The tree walk asks the reflection library whether a node's
// dynamic type derives from ITask.
#pragma once

namespace Quor::AI {

// Registers the node classes once; later calls do nothing.
void RegisterBTReflection();

}  // namespace Quor::AI
