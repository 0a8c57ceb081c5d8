// The animator's start, its parameter look-up and its reflection.
#include "animation/Animator.h"

#include <mutex>
#include <string>

#include <rttr/registration>

#include "animation/AnimationResourceTypes.h"
#include "core/Reflection.h"

namespace Quor {

// Gives an animator its starting state and its own parameter copy, and looks parameters up in that
// copy. HasParameter and FindParameter call Start first, so a failed start is simply retried at
// the next look-up until the controller is loaded. Once started is set, a changed Controller
// handle no longer refreshes the state or the copy.
bool Animator::Start() {
  if (started) return true;
  const std::shared_ptr<AnimationController> controller = AnimationController::FromHandle(Controller);
  if (!controller) return false;
  currentState = controller->StartingState;
  nextState.clear();
  stateTime = 0.0f;
  nextStateTime = 0.0f;
  parameters = controller->Parameters;
  started = true;
  return true;
}

bool Animator::HasParameter(const std::string& name) { return FindParameter(name) != nullptr; }

// The pointer refers to an entry inside the parameters map, so it holds only until that entry is
// erased or the map is replaced.
AnimationParameter* Animator::FindParameter(const std::string& name) {
  Start();
  const auto found = parameters.find(name);
  return found != parameters.end() ? &found->second : nullptr;
}

void RegisterAnimationReflection() {
  RegisterAnimationResourceReflection();
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    registration::class_<Animator>("Animator")(
        metadata(Core::METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x87\xBC Animator")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Controller", &Animator::Controller);
  });
}

}  // namespace Quor
