// Registers the navigation components with their properties, in the order of their JSON form.
#include "ai/nav/NavReflection.h"

#include <mutex>
#include <string>
#include <vector>

#include <rttr/registration>

#include "ai/nav/AIAgent.h"
#include "ai/nav/AIGrid.h"
#include "ai/nav/AIWaypoints.h"
#include "core/Reflection.h"

namespace Quor::AI {

// Each chain registers a default constructor whose policy makes reflection hand out new components
// in a std::shared_ptr, then the properties; a metadata group applies to the class or property
// just before it.
void RegisterNavReflection() {
  static std::once_flag once;
  // A thread that arrives while another is registering waits here until that finishes, so it
  // returns with all three classes in place.
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    // Generate is marked to stay out of the saved form; Connections is only marked read-only, so
    // it keeps its setter and stays in.
    registration::class_<AIWaypoints>("AIWaypoints")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x85\x8E AIWaypoints")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &AIWaypoints::GetActive, &AIWaypoints::SetActive)
        .property("Generate", &AIWaypoints::Generate)(metadata(METADATA_TYPE::NO_SERIALIZE, true))
        .property("Connections", &AIWaypoints::GetConnections, &AIWaypoints::SetConnections)(
            metadata(METADATA_TYPE::READ_ONLY, true));
    registration::class_<AIGrid>("AIGrid")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &AIGrid::GetActive, &AIGrid::SetActive);
    // Destination carries both marks, unlike Speed, Radius and PathFinding, which carry neither.
    registration::class_<AIAgent>("AIAgent")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &AIAgent::GetActive, &AIAgent::SetActive)
        .property("Destination", &AIAgent::GetDestination, &AIAgent::SetDestination)(
            metadata(METADATA_TYPE::READ_ONLY, true), metadata(METADATA_TYPE::NO_SERIALIZE, true))
        .property("Speed", &AIAgent::GetSpeed, &AIAgent::SetSpeed)
        .property("Radius", &AIAgent::GetRadius, &AIAgent::SetRadius)
        .property("PathFinding", &AIAgent::GetPathFinding, &AIAgent::SetPathFinding);
  });
}

}  // namespace Quor::AI
