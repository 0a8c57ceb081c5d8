// The rows and reflected names of the animation resource classes.
#include "animation/AnimationResourceTypes.h"

#include <mutex>

#include <rttr/registration>

#include "animation/Animation.h"
#include "animation/AnimationController.h"

const ResourceTypeEntry kAnimationResourceType{".modelanim", "ModelAnim", false, 1, &MakeResource<Animation>};
const ResourceTypeEntry kAnimationControllerResourceType{".animcon", "AnimationController", false, 1,
                                                         &MakeResource<AnimationController>};

void RegisterAnimationResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Animation>("ModelAnim");
    rttr::registration::class_<AnimationController>("AnimationController");
  });
}
