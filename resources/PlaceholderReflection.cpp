// Reflected names of the placeholder resource classes (the type names of the type table).
#include <rttr/registration>

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "animation/Animation.h"
#include "animation/AnimationController.h"
#include "audio/Audio.h"
#include "scripting/CSharpScript.h"

// Called once by RegisterResourceReflection.
void RegisterPlaceholderResourceReflection() {
  rttr::registration::class_<CSharpScript>("CSharpScripts");
  rttr::registration::class_<Audio>("Audio");
  rttr::registration::class_<Animation>("ModelAnim");
  rttr::registration::class_<AnimationController>("AnimationController");
  rttr::registration::class_<AIBTreeJson>("AIBehaviorTree");
  rttr::registration::class_<AIBboardJson>("AIBlackboard");
}
