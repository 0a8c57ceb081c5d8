// The navigation tests' scene: a temporary project folder (the physics world keeps its
// "Collision.ini" there), a world with the engine's type table, a physics world and a physics
// system over it, the spatial tree that blocks line of sight, a scene manager's play flags, and
// the path finder with its link. Helpers make waypoint parents with children, grids and agents.
#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ai/nav/AIPathFinder.h"
#include "core/Math.h"
#include "core/Types.h"
#include "ecs/EcsContext.h"
#include "physics/PhysicsSystem.h"
#include "physics/PhysicsWorld.h"
#include "scene/DATManager.h"
#include "scene/SceneManager.h"

namespace NavTest {

using Core::Math::Vec3;

class NavScene : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  // A new entity with a Transform at `position`.
  u64 Entity(const Vec3& position);
  // A new entity with AIWaypoints (Generate set) whose children stand at `points`.
  u64 Waypoints(const std::vector<Vec3>& points);
  // A new entity with an AIGrid (the default 10 x 10 grid at the origin).
  u64 GridEntity();
  // A new agent at `position`: a weightless unit sphere Rigidbody and an AIAgent whose
  // PathFinding names `target`.
  u64 Agent(const Vec3& position, u64 target);
  // An obstacle box for line of sight, centred at `centre`.
  void Obstacle(const Vec3& centre, const Vec3& halfExtents);

  // Play start as the scene manager publishes it (playing, not paused).
  void Play();
  // `steps` fixed steps: physics first, then the path finder, as in the fixed-step group.
  void Steps(int steps);

  template <typename T>
  T* Get(u64 id) {
    return Zolt::World::HasComponent<T>(world, id) ? Zolt::World::GetComponent<T>(world, id) : nullptr;
  }
  // The agent's velocity as its Rigidbody reports it (live body, else stored).
  Vec3 VelocityOf(u64 id);

  std::filesystem::path root;                   // the project folder
  std::filesystem::path previous;               // the working folder before
  std::unique_ptr<Zolt::EcsContext> context;    // owns the world
  Zolt::World* world = nullptr;
  std::unique_ptr<PhysicsWorld> physics;
  SceneManager scenes;                          // its play flags
  f32 fixedStep = 1.0f / 60.0f;
  Quor::DATManager tree;                        // line-of-sight obstacles
  std::unique_ptr<Quor::PhysicsSystem> physicsSystem;
  std::unique_ptr<Quor::AIPathFinder> pathFinder;
  u64 nextObstacle = 9000;                      // ids of obstacle boxes
};

}  // namespace NavTest
