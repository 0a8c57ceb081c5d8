// The physics system's parallel passes: bodies spread over eight archetypes are copied to and
// from their Transforms by the workers and this thread at once, the play-start pass writes every
// joint's owner and the stop pass deletes the bodies kept outside the dynamics world. Each row
// touches only its own components and its own body; ThreadSanitizer watches the rest.
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsSystem.h"
#include "support/PhysicsScene.h"

namespace {

using PhysicsTest::BodySpec;
using PhysicsTest::Vec3;

// Starts the process scheduler's workers once; the test's thread is its main thread.
void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

class ParallelPhysicsTest : public PhysicsTest::SystemScene {
protected:
  void SetUp() override {
    StartWorkersOnce();
    SystemScene::SetUp();
  }
};

TEST_F(ParallelPhysicsTest, EveryTransformFollowsItsOwnBodyThroughParallelSyncs) {
  std::vector<u64> ids;
  for (int i = 0; i < 400; ++i) {
    BodySpec spec{{static_cast<f32>(i % 20) * 3.0f, 10.0f + static_cast<f32>(i / 20) * 3.0f, 0.0f}};
    spec.shape = static_cast<Quor::ColliderShape>(1 + i % 3);
    spec.trigger = i % 17 == 0;
    spec.active = i % 13 != 0;
    const u64 id = Entity(spec);
    RigidbodyOf(id)->Center = {0.1f * static_cast<f32>(i % 5), 0.0f, -0.2f};
    TransformOf(id)->SetEulerAngles({static_cast<f32>(i % 90), 0.0f, 10.0f});
    // Eight archetypes: two tags and a joint that does not act.
    if (i % 2 == 1) Zolt::World::AddComponent<Tag_Selected>(world, id);
    if (i % 4 >= 2) Zolt::World::AddComponent<Zolt::Static>(world, id);
    if (i % 8 >= 4) {
      Zolt::World::AddComponent<Quor::SpringJoint>(world, id);
      Zolt::World::GetComponent<Quor::SpringJoint>(world, id)->IsEnabled = false;
      Zolt::World::GetComponent<Quor::SpringJoint>(world, id)->owner = 0;
    }
    ids.push_back(id);
  }
  Play();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i % 8 >= 4) {
      ASSERT_EQ(Zolt::World::GetComponent<Quor::SpringJoint>(world, ids[i])->owner, ids[i]);
    }
  }
  for (int step = 0; step < 10; ++step) {
    // A script moves some entities between steps: their bodies must start there.
    for (std::size_t i = 0; i < ids.size(); i += 7) {
      Quor::Transform* t = TransformOf(ids[i]);
      t->SetPosition(t->Position + Vec3(0.0f, 0.0f, 1.0f));
    }
    Updates(1);
    for (const u64 id : ids) {
      Quor::Rigidbody* rb = RigidbodyOf(id);
      Quor::Transform* t = TransformOf(id);
      if (!rb->IsActive) continue;
      const Vec3 centre = t->Position + Core::Math::TransformDirection(t->GetWorldMatrix(), rb->Center);
      const Vec3 origin = BodyOrigin(id);
      ASSERT_NEAR(origin.x, centre.x, 1e-3f);
      ASSERT_NEAR(origin.y, centre.y, 1e-3f);
      ASSERT_NEAR(origin.z, centre.z, 1e-3f);
    }
  }
  Stop();
  for (const u64 id : ids) ASSERT_EQ(RigidbodyOf(id)->body, nullptr);
  EXPECT_EQ(physics->dynamicsWorld->getNumCollisionObjects(), 0);
}

}  // namespace
