// Reflection of the behaviour-tree component.
#include "ai/AIBTree.h"

#include <mutex>

#include <rttr/registration>

namespace Quor {

// std::call_once lets one caller run the registration while concurrent callers wait, and later
// calls fall straight through. `bound` and `resolved` get no property, so reflection reaches just
// the three properties, through their accessors.
void RegisterAIBTreeReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    RegisterResourceReflection();
    registration::class_<AIBTree>("AIBTree")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &AIBTree::GetActive, &AIBTree::SetActive)
        .property("BlackBoard", &AIBTree::GetBlackBoard, &AIBTree::SetBlackBoard)
        .property("BehaviorTree", &AIBTree::GetBehaviorTree, &AIBTree::SetBehaviorTree);
  });
}

}  // namespace Quor
