// SEAM (render systems): Quor::CameraSystem, Quor::LightSystem and Quor::RenderSystem are being
// built in graphics/. Until they land the system groups list these stand-ins, with the same
// names and display names ("CameraSystem", "LightSystem", "RenderSystem") and the same call
// points. When the real systems are merged: include graphics/CameraSystem.h, LightSystem.h and
// RenderSystem.h in engine/SystemGroups.cpp instead, build them there with what they take, and
// delete this file.
#pragma once
#include "ecs/System.h"

namespace Quor {

// STUB: fills no camera records yet.
class CameraSystem final : public Zolt::System {
public:
  void Update() override {}
};

// STUB: fills no light records yet.
class LightSystem final : public Zolt::System {
public:
  void Update() override {}
};

// STUB: submits no geometry yet; each frame it only clears the window to the renderer's
// background colour when the renderer has a context, so the window shows a defined picture.
class RenderSystem final : public Zolt::System {
public:
  void Update() override;
};

}  // namespace Quor
