// What the UI system's three source files share: the queries it walks and two helpers for its
// quads. Internal to the ui folder.
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "graphics/GeometryInstance.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "graphics/Texture.h"
#include "scene/Transform.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace Quor {

// The rows of the frame's loops and of the stacking: entity, Transform and one UI component,
// outside the standard exclusions.
template <typename T>
using UIRows = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, T>, Zolt::Tags<>, Zolt::StandardExclusions>;
using ElementRows = UIRows<UIElement>;
using TextRows = UIRows<UIText>;
using ButtonRows = UIRows<UIButton>;
using CheckboxRows = UIRows<UICheckbox>;
using SliderRows = UIRows<UISlider>;

// The same rows without any exclusion (the play-start uploads).
template <typename T>
using AllUIRows = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, T>, Zolt::Tags<>, Zolt::NoExclusions>;
using AllElementRows = AllUIRows<UIElement>;
using AllButtonRows = AllUIRows<UIButton>;
using AllCheckboxRows = AllUIRows<UICheckbox>;
using AllSliderRows = AllUIRows<UISlider>;

// Every entity with T, with or without Transform, hidden or not (the records at shutdown).
template <typename T>
using AllOfType = Zolt::Query<Zolt::Components<const Zolt::Entity, T>, Zolt::Tags<>, Zolt::NoExclusions>;

// The controls alone, outside the standard exclusions (the reset of the stacking flags).
template <typename T>
using ControlRows = Zolt::Query<Zolt::Components<T>, Zolt::Tags<>, Zolt::StandardExclusions>;

// Sets the quad's model matrix to `world` (the renderer's column-major form): what
// Vantor::SetInstanceTransform does with the identity offset, for an instance already found.
inline void PlaceQuad(Vantor::GeometryInstance& instance, const Core::Math::Mat4x4& world) {
  instance.renderInfo.modelMatrix = Core::Math::Transposed(world);
}

// The quad's root-node matrix for a drawn texture: with lockRatio, diag(aspect, 1, 1, 1) of the
// registry entry holding GL texture `glId`; otherwise (or without such an entry) the identity.
inline Core::Math::Mat4x4 LockRatioMatrix(bool lockRatio, i32 glId) {
  Core::Math::Mat4x4 m = Core::Math::Mat4x4::Identity();
  if (!lockRatio) return m;
  const i32 key = Vantor::FindTextureKeyByGLId(static_cast<u32>(glId));
  const auto entry = Vantor::textureRegistry.find(key);
  if (entry != Vantor::textureRegistry.end() && entry->second.aspect > 0.0f) m.m[0] = entry->second.aspect;
  return m;
}

}  // namespace Quor
