// The composition of the resource type table from the subsystems' rows.
#include "engine/ResourceTypeTable.h"

#include "ai/AIResourceTypes.h"
#include "animation/AnimationResourceTypes.h"
#include "audio/AudioResourceTypes.h"
#include "resources/ResourceManager.h"
#include "scene/SceneResourceTypes.h"
#include "scripting/ScriptingResourceTypes.h"

// Gathers the resource type rows of the subsystems into one fixed array, built on the first call,
// which RegisterResourceTypes walks to hand each row to a resource manager.
const std::array<const ResourceTypeEntry*, kResourceTypeCount>& ResourceTypeTable() {
  // Holds addresses, not copies. Keep kResourceTypeCount equal to the number of rows: a shorter
  // list would leave null entries, which the registration loop dereferences.
  static const std::array<const ResourceTypeEntry*, kResourceTypeCount> table = {
      &kSubsceneResourceType, &kSceneResourceType,     &kPrefabResourceType,
      &kModelResourceType,    &kTextureResourceType,   &kCSharpScriptResourceType,
      &kAudioResourceType,    &kFontResourceType,      &kAnimationResourceType,
      &kAnimationControllerResourceType, &kAIBTreeResourceType, &kAIBboardResourceType,
  };
  return table;
}

void RegisterResourceTypes(ResourceManager& manager) {
  for (const ResourceTypeEntry* row : ResourceTypeTable()) manager.RegisterType(*row);
}
