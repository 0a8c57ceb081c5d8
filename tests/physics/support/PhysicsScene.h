// The physics tests' scene: a temporary project folder (the physics world reads and writes its
// "Assets/Config/Collision.ini" there), a world with the engine's type table, a physics world
// over it, entities with a Transform and a Rigidbody made in one call, and a recorder of the six
// contact events; and the same scene driven by a physics system with the scene manager's play
// flags and a fixed step of its own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/Math.h"
#include "core/Types.h"
#include "ecs/EcsContext.h"
#include "physics/PhysicsSystem.h"
#include "physics/PhysicsWorld.h"
#include "physics/Rigidbody.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"

class btCollisionObject;
class btRigidBody;

namespace PhysicsTest {

using Core::Math::Vec3;

// A temporary project folder that is the working folder while it lives.
class ProjectFolder {
public:
  ProjectFolder();
  ~ProjectFolder();
  ProjectFolder(const ProjectFolder&) = delete;
  ProjectFolder& operator=(const ProjectFolder&) = delete;

  std::filesystem::path root;      // the project folder (holds "Assets/Config")
  std::filesystem::path previous;  // the working folder before
};

// What a test entity is made with.
struct BodySpec {
  Vec3 position{0.0f, 0.0f, 0.0f};                        // world position
  Quor::ColliderShape shape = Quor::ColliderShape::Box;   // collider
  Vec3 size{0.5f, 0.5f, 0.5f};                            // box half extents
  f32 radius = 0.5f;                                      // sphere and capsule radius
  f32 mass = 1.0f;                                        // 0: static
  bool trigger = false;                                   // a trigger object
  bool active = true;                                     // Is Active
  u8 layer = 0;                                           // the entity's Layer
};

// Records the contact events while it lives, one line each: "CollisionEnter 3 5".
class ContactRecorder {
public:
  ContactRecorder();
  ~ContactRecorder();
  ContactRecorder(const ContactRecorder&) = delete;
  ContactRecorder& operator=(const ContactRecorder&) = delete;

  // The lines so far, then forgets them.
  std::vector<std::string> Take();

  std::vector<std::string> lines;  // in publishing order
};

// The fixture; its helpers are public so that tables of cases can take it as an argument.
class PhysicsScene : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  // A new entity with a Transform at `spec.position` and a Rigidbody from `spec`, no body yet.
  u64 Entity(const BodySpec& spec);
  // The same, with its body made by the physics world (trigger or rigid body).
  u64 Body(const BodySpec& spec);
  // Makes the entity's body from its Transform, Rigidbody and Layer.
  void Make(u64 id);
  // The entity's components (null when it has none).
  Quor::Rigidbody* RigidbodyOf(u64 id);
  Quor::Transform* TransformOf(u64 id);
  // The entity's live rigid body (null when it has none).
  btRigidBody* RigidOf(u64 id);
  // Moves the entity's body to `position` (rotation kept), as the transform sync does.
  void Teleport(u64 id, const Vec3& position);
  // The world origin of the entity's body.
  Vec3 BodyOrigin(u64 id);
  // `steps` steps of 1/60 s, each followed by the event dispatch.
  void Steps(int steps);

  std::unique_ptr<ProjectFolder> folder;
  std::unique_ptr<Zolt::EcsContext> context;  // owns the world
  Zolt::World* world = nullptr;               // the world under test
  std::unique_ptr<PhysicsWorld> physics;      // over `world`
};

// The scene with a physics system over it (subscribed from SetUp to TearDown), running: the scene
// manager is not paused unless a test says so.
class SystemScene : public PhysicsScene {
public:
  void SetUp() override;
  void TearDown() override;

  // Play start and stop as the scene manager publishes them.
  void Play();
  void Stop();
  // `steps` fixed steps of the system.
  void Updates(int steps);
  // Whether the entity's body is in the dynamics world.
  bool InWorld(u64 id);

  SceneManager scenes;                          // its paused and stepping flags
  f32 fixedStep = 1.0f / 60.0f;                 // the engine's fixed step
  std::unique_ptr<Quor::PhysicsSystem> system;  // over the scene
};

}  // namespace PhysicsTest
