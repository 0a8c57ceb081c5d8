// What the debug display draws for components above the renderer: physics' Rigidbody colliders
// and the AI's waypoint graphs. The renderer's DebugDrawSystem cannot see those components, so
// the engine, which composes every subsystem, hands it these hooks when it builds the frame group.
#pragma once
#include "core/Types.h"
#include "graphics/DebugDrawSystem.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

// The hooks of the engine's debug display: all four filled.
DebugDrawHooks EngineDebugDrawHooks();

// The collider of `entity` from its Rigidbody's "Collider Type", "Center", "Size", "Radius" and
// "Height", with its Transform's world matrix and Scale; false when it has no Rigidbody or no
// Transform (a body of type None counts as drawn: it draws nothing and gets no gizmo).
bool DrawRigidbodyCollider(Zolt::World& world, u64 entity);
// The collider of every enabled entity with Transform and Rigidbody.
void DrawAllRigidbodyColliders(Zolt::World& world);
// The waypoint graph of `entity`'s AIWaypoints; false when it has none.
bool DrawEntityWaypoints(Zolt::World& world, u64 entity);
// The waypoint graph of every enabled entity with AIWaypoints.
void DrawAllWaypoints(Zolt::World& world);

}  // namespace Quor
