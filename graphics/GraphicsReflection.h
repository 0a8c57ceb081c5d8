// The reflection registrations of the render components. Registrations are explicit calls made
// at start-up (and by tests), never static initialisers, which the linker drops from static
// libraries.
#pragma once

namespace Quor {

// Registers the core types, the resource types (the handles the mesh renderer holds) and every
// render component with its enumerations (MeshRenderer, Camera, Light, Line, ParticleEmitter), and
// RenderSettings; later calls do nothing.
void RegisterGraphicsReflection();

}  // namespace Quor
