// PhysicsWorld, the engine's rigid-body simulation. STUB: a stand-in until the physics
// subsystem replaces this file, keeping the name and the calls the engine makes: it has no
// dynamics world yet, only the collision settings and their file, "Assets/Config/Collision.ini",
// read when it is built and written by SaveSettings (at engine shutdown and by the destructor),
// so a project's gravity and collision matrix survive a run unchanged.
//
// The file is one JSON object: "Gravity" ({"x", "y", "z"}) then "CollisionMatrix"
// ({"Matrix": [{"Key": layer, "Value": [layers]}]}, the layer pairs that do not collide, under
// the smaller layer, keys ascending).
#pragma once
#include <map>
#include <set>

#include "core/Math.h"
#include "core/Types.h"

// The settings file of the physics world.
inline constexpr const char* kCollisionSettingsFile = "Assets/Config/Collision.ini";

namespace Physics {

// World gravity, reflected as "CollisionSettings" with the one property "Gravity".
struct CollisionSettings {
  Core::Math::Vec3 Gravity{0.0f, -9.81f, 0.0f};  // world units per second squared
};

// The layer pairs that do not collide: the smaller layer -> the larger layers.
struct CollisionMatrix {
  std::map<u8, std::set<u8>> Matrix;  // empty: every layer collides with every layer
};

}  // namespace Physics

class PhysicsWorld {
public:
  // Reads "Collision.ini" when it exists with Core::ReadUserFile (what cannot be read keeps its
  // default and is noted, so the first save keeps the file as a backup).
  PhysicsWorld();
  // Clear, then SaveSettings: the file is written once more at program exit.
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Gives the dynamics world its gravity (the engine passes settings.Gravity at start-up).
  void SetGravity(const Core::Math::Vec3& gravity) { dynamicsGravity = gravity; }
  // Removes every collision object and forgets the contact pairs: nothing to remove yet.
  void Clear() {}
  // Writes "Collision.ini" with Core::SaveUserFile (a file not read whole is kept as a backup
  // first; a failed write keeps the old file, logged).
  void SaveSettings() const;

  Physics::CollisionSettings settings;  // gravity as read from the file
  Physics::CollisionMatrix matrix;      // collision matrix as read from the file
  Core::Math::Vec3 dynamicsGravity{0.0f, -9.81f, 0.0f};  // the gravity the simulation would use
};
