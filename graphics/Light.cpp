// The Light component's copies and setters.
#include "graphics/Light.h"

#include <algorithm>

namespace Quor {

// Copies lights and changes their settings so that each route through these functions raises
// `dirty`, even when the value set equals the one held, because nothing is compared first. The
// fields are public, so a direct write leaves the flag alone. Both copy functions list the fields
// by hand: a field added to Light must be added to each of them, or copies miss it.
Light::Light(const Light& other)
    : IsActive(other.IsActive),
      Type(other.Type),
      Color(other.Color),
      Intensity(other.Intensity),
      Direction(other.Direction),
      CutOff(other.CutOff),
      OuterCutOff(other.OuterCutOff),
      Radius(other.Radius),
      CreateShadow(other.CreateShadow),
      LockDirectionToCurrent(other.LockDirectionToCurrent),
      LockedDirection(other.LockedDirection) {
  // The source's flag is not looked at; ComponentOps<Quor::Light>::Relocate, which builds through
  // this constructor, puts it back afterwards.
  dirty = true;
}

Light& Light::operator=(const Light& other) {
  IsActive = other.IsActive;
  Type = other.Type;
  Color = other.Color;
  Intensity = other.Intensity;
  Direction = other.Direction;
  CutOff = other.CutOff;
  OuterCutOff = other.OuterCutOff;
  Radius = other.Radius;
  CreateShadow = other.CreateShadow;
  LockDirectionToCurrent = other.LockDirectionToCurrent;
  LockedDirection = other.LockedDirection;
  dirty = true;
  return *this;
}

void Light::SetIsActive(bool value) {
  IsActive = value;
  dirty = true;
}

void Light::SetType(Vantor::LightType value) {
  Type = value;
  dirty = true;
}

void Light::SetColor(const Color4& value) {
  Color = value;
  dirty = true;
}

void Light::SetIntensity(f32 value) {
  // -2 is stored as 0 and 3.5 stays 3.5; there is no upper limit.
  Intensity = std::max(value, 0.0f);
  dirty = true;
}

void Light::SetDirection(const Vec3& value) {
  Direction = value;
  dirty = true;
}

void Light::SetCutOff(f32 value) {
  CutOff = value;
  dirty = true;
}

void Light::SetOuterCutOff(f32 value) {
  OuterCutOff = value;
  dirty = true;
}

void Light::SetRadius(f32 value) {
  Radius = value;
  dirty = true;
}

void Light::SetCreateShadow(bool value) {
  CreateShadow = value;
  dirty = true;
}

void Light::SetLockDirectionToCurrent(bool value) {
  LockDirectionToCurrent = value;
  dirty = true;
}

void Light::SetLockedDirection(const Vec3& value) {
  LockedDirection = value;
  dirty = true;
}

}  // namespace Quor
