// Quor::Light: the component that makes an entity a light source (type id 17, serialized and
// reflected as "Light"): ambient, directional, point or spot, with colour, intensity, spot cone
// angles, range and a shadow switch.
//
// The light system copies it every frame into the renderer's light record of the entity
// (RenderLight), taking the position and, for directional and spot lights, the direction from
// the entity's Transform; the direction it used is written back into Direction, which is
// therefore an output: the inspector shows it read-only, and a value read from a file is
// replaced on the first frame.
//
// Setters store the value and set `dirty`; only Intensity is clamped (at 0 from below). Copies
// copy every field and set `dirty`.
#pragma once
#include <new>

#include "core/Math.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "graphics/RenderEnums.h"

namespace Quor {

struct Light {
  using Vec3 = Core::Math::Vec3;

  bool dirty = false;                                  // raised by the setters and copies; the light system clears it
  bool IsActive = true;                                // the light is enabled in the renderer
  Vantor::LightType Type = Vantor::LightType::POINT;  // kind of light
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};             // light colour
  f32 Intensity = 1.0f;                                // brightness factor, 0 or more
  Vec3 Direction{-1.0f, -1.0f, -1.0f};                 // direction the renderer used last frame (light system)
  f32 CutOff = 12.5f;                                  // inner cone angle of a spot light, degrees
  f32 OuterCutOff = 15.0f;                             // outer cone angle of a spot light, degrees
  f32 Radius = 10.0f;                                  // range of a point or spot light
  bool CreateShadow = false;                           // the light casts shadows
  bool LockDirectionToCurrent = false;                 // a directional light uses LockedDirection
  Vec3 LockedDirection{0.0f, 0.0f, 0.0f};              // the direction used while locked

  // The defaults above; `dirty` clear.
  Light() = default;
  // Copies every field and sets `dirty`.
  Light(const Light& other);
  // Copies every field and sets `dirty`.
  Light& operator=(const Light& other);

  // --- Getters (the reflected properties read through these) ---

  bool GetIsActive() const { return IsActive; }
  Vantor::LightType GetType() const { return Type; }
  const Color4& GetColor() const { return Color; }
  f32 GetIntensity() const { return Intensity; }
  const Vec3& GetDirection() const { return Direction; }
  f32 GetCutOff() const { return CutOff; }
  f32 GetOuterCutOff() const { return OuterCutOff; }
  f32 GetRadius() const { return Radius; }
  bool GetCreateShadow() const { return CreateShadow; }
  bool GetLockDirectionToCurrent() const { return LockDirectionToCurrent; }
  const Vec3& GetLockedDirection() const { return LockedDirection; }

  // --- Setters: each stores the value and sets `dirty` ---

  void SetIsActive(bool value);
  void SetType(Vantor::LightType value);
  void SetColor(const Color4& value);
  // Stores the larger of the value and 0.
  void SetIntensity(f32 value);
  void SetDirection(const Vec3& value);
  void SetCutOff(f32 value);
  void SetOuterCutOff(f32 value);
  void SetRadius(f32 value);
  void SetCreateShadow(bool value);
  void SetLockDirectionToCurrent(bool value);
  void SetLockedDirection(const Vec3& value);
};

// Registers Light with the reflection ("Light", eleven properties, "Direction" read-only in the
// inspector) and the enumeration "LightType"; later calls do nothing.
void RegisterLightReflection();

}  // namespace Quor

namespace Zolt {

// Copy and move of a Light are both its copy assignment (so every archetype move marks it
// dirty); a row moved within its archetype by compaction keeps `dirty` as it was.
template <>
struct ComponentOps<Quor::Light> : DefaultComponentOps<Quor::Light> {
  static constexpr bool kMoveIsCopy = true;
  static void Relocate(void* source, void* storage) {
    auto* from = static_cast<Quor::Light*>(source);
    auto* to = ::new (storage) Quor::Light(*from);
    to->dirty = from->dirty;
    from->~Light();
  }
};

}  // namespace Zolt
