// RenderSettings: the renderer's settings, reflected as "Render Settings". The camera system
// hands the light settings to the renderer at start-up and every new camera's fog is made from
// the fog settings; the engine owns the settings file "Renderer.ini" and the object the
// systems read (engine/Settings.h, LoadRenderSettings and SaveRenderSettings).
#pragma once
#include "core/Math.h"
#include "core/Types.h"

// Only FogColor is non-zero by default. The reflection order of the properties is the key
// order of "Renderer.ini".
struct RenderSettings {
  bool IsFogOn = false;                     // fog on
  f32 FogMaxDist = 0.0f;                    // distance of full fog
  f32 FogMinDist = 0.0f;                    // distance where fog starts
  Color4 FogColor{1.0f, 1.0f, 1.0f, 1.0f};  // fog colour, opaque white
  bool UseLightOptimizer = false;           // skip lights outside the centre of attention
  f32 centerOfAttentionRadius = 0.0f;       // radius of the centre of attention
  bool TurnOffAllLights = false;            // draw without any light
  f32 ShadowRadius = 0.0f;                  // reach of the directional shadow
  i32 renderResolution = 0;                 // the renderer's resolution setting, taken when the file was read
};

// Registers RenderSettings as "Render Settings" with its nine properties in file order; later
// calls do nothing.
void RegisterRenderSettingsReflection();
