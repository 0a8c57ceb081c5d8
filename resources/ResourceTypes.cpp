// The twelve rows of the resource type table and their factories.
#include "resources/ResourceTypes.h"

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "animation/Animation.h"
#include "animation/AnimationController.h"
#include "audio/Audio.h"
#include "resources/Font.h"
#include "resources/Model.h"
#include "resources/Texture.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"
#include "scripting/CSharpScript.h"

namespace {

// A factory: one allocation for the object and its control block, base fields at their
// construction values.
template <typename T>
std::shared_ptr<Resource> Make() {
  return std::make_shared<T>();
}

constexpr std::array<ResourceTypeEntry, kResourceTypeCount> kTable = {{
    {".subscene", "Subscene", true, 1, &Make<Subscene>},
    {".scene", "Scene", true, 1, &Make<Scene>},
    {".prefab", "Prefab", true, 1, &Make<Prefab>},
    {".model", "Model", false, 1, &Make<Model>},
    {".tex", "Texture", false, 1, &Make<Texture>},
    {".cs", "CSharpScripts", false, 1, &Make<CSharpScript>},
    {".ogg", "Audio", false, 1, &Make<Audio>},
    {".ttf", "Font", false, 1, &Make<Font>},
    {".modelanim", "ModelAnim", false, 1, &Make<Animation>},
    {".animcon", "AnimationController", false, 1, &Make<AnimationController>},
    {".bt", "AIBehaviorTree", true, 1, &Make<AIBTreeJson>},
    {".bb", "AIBlackboard", true, 1, &Make<AIBboardJson>},
}};

}  // namespace

const std::array<ResourceTypeEntry, kResourceTypeCount>& ResourceTypeTable() { return kTable; }
