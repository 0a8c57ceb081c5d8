// Component access by entity id: through the entity table to the archetype's column.
#include "ecs/World.h"

#include <gtest/gtest.h>

#include "ecs/Entity.h"
#include "tests/ecs/support/StorageFixture.h"

namespace {

using ZoltTest::StorageFixture;

TEST_F(StorageFixture, GetComponentFindsTheValueAtTheEntitysCurrentRow) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::BlobDescriptor()});
  CreateEntity(a, 1, "first");
  CreateEntity(a, 2, "second");
  // Value takes the column first and the row second. The Blob sits in column 1, and entity 2,
  // created second, holds row 1.
  auto* blob = static_cast<ZoltTest::Blob*>(a->storage.Value(1, 1));
  blob->text = "mine";
  EXPECT_EQ(Zolt::World::GetComponent<Zolt::Entity>(world, 2)->Name, "second");
  EXPECT_EQ(world->GetComponentData(2, ZoltTest::BlobDescriptor().typeHash), blob);

  MarkDestroyed(1);
  a->Flush();  // entity 2 moves to row 0
  // The lookup is repeated because blob still holds the address of row 1, which entity 2 left when
  // the flush closed the gap. A component pointer must not be kept across a Flush.
  auto* moved =
      static_cast<ZoltTest::Blob*>(world->GetComponentData(2, ZoltTest::BlobDescriptor().typeHash));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved, a->storage.Value(1, 0));
  EXPECT_EQ(moved->text, "mine");
}

TEST_F(StorageFixture, GetComponentOfAMissingEntityOrTypeIsNull) {
  Zolt::Archetype* a = MakeArchetype({});
  CreateEntity(a, 5, "plain");
  EXPECT_EQ(Zolt::World::GetComponent<Zolt::Entity>(world, 6), nullptr);
  EXPECT_EQ(Zolt::World::GetComponent<Zolt::PrefabInstance>(world, 5), nullptr);
  MarkDestroyed(5);
  // MarkDestroyed only marks the entity, and the flush takes its row away, so the null is checked
  // after it.
  a->Flush();
  EXPECT_EQ(Zolt::World::GetComponent<Zolt::Entity>(world, 5), nullptr);
}

}  // namespace
