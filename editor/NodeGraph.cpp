// The node graph's start and stop (stand-in).
#include "editor/NodeGraph.h"

namespace Quor::Editor::NodeGraph {

void Init() {}
void Shutdown() {}

}  // namespace Quor::Editor::NodeGraph
