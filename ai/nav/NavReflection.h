// The reflection of the navigation components: "AIWaypoints", "AIGrid" and "AIAgent". One
// explicit call at start-up (and by the navigation tests); later calls do nothing.
#pragma once

namespace Quor::AI {

void RegisterNavReflection();

}  // namespace Quor::AI
