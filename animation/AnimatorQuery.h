// The query both animation systems walk: entities with an Animator and a MeshRenderer, without
// the standard exclusions (disabled entities, disabled sub-scenes, prefab masters).
#pragma once
#include "animation/Animator.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "graphics/MeshRenderer.h"

namespace Quor {

using AnimatorQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, const MeshRenderer, Animator>, Zolt::Tags<>,
                                  Zolt::StandardExclusions>;

}  // namespace Quor
