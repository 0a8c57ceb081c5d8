// The C# calls of Quor.AIBTree (scripting/cs/AIBTree.cs): the component's Active flag and the
// variables of its blackboard, read and written by name. AI lies above scripting, so it installs
// them itself (InstallAIBTreeScriptCalls, called by the engine's InstallScriptCalls).
//
// The blackboard is the one of the component's ".bb" resource (AIBboardJson::blackboard): the
// same object for every entity naming that file and for the conditions of its bound trees. A
// variable is the first key of that name. A setter stores a value of its own type, which becomes
// the key's type; a getter on a key of another type gives the zero value with a warning (once
// per entity, call and name). A missing variable gives the zero value and the warning
// `Blackboard: Variable name "<name>" does not exist`. The null wrapper, a gone entity or
// component, and a handle naming no blackboard resource give the zero value silently.
#pragma once

namespace Quor {

// Installs RegisterAIBTreeScriptCalls as the AIBTree class's registration.
void InstallAIBTreeScriptCalls();
// Registers the twelve calls in their order.
void RegisterAIBTreeScriptCalls();

}  // namespace Quor
