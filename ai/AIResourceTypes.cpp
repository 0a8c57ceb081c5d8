// The rows and reflected names of the artificial intelligence resource classes.
#include "ai/AIResourceTypes.h"

#include <mutex>

#include <rttr/registration>

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"

// The `extern` declarations in the included header give these constants external linkage; a
// namespace-scope const would otherwise be private to this source.
const ResourceTypeEntry kAIBTreeResourceType{".bt", "AIBehaviorTree", true, 1, &MakeResource<AIBTreeJson>};
const ResourceTypeEntry kAIBboardResourceType{".bb", "AIBlackboard", true, 1, &MakeResource<AIBboardJson>};

void RegisterAIResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    // The as_std_shared_ptr policy makes objects created through reflection arrive in a
    // std::shared_ptr.
    registration::class_<AIBTreeJson>("AIBehaviorTree").constructor<>()(policy::ctor::as_std_shared_ptr);
    registration::class_<AIBboardJson>("AIBlackboard").constructor<>()(policy::ctor::as_std_shared_ptr);
  });
}
