// Quor::Editor::NodeGraph: the node-graph widget the behaviour-tree editor draws its trees with.
// STUB: only its start and stop exist, called by the ImGui layer; the behaviour-tree editor's
// node graph replaces this file, keeping the name.
#pragma once

namespace Quor::Editor::NodeGraph {

// Starts the node graph's default editor context. Nothing yet.
void Init();
// Frees it. Nothing yet.
void Shutdown();

}  // namespace Quor::Editor::NodeGraph
