// Test helpers for the archetype storage.
#include "tests/ecs/support/StorageFixture.h"

#include "ecs/World.h"

namespace ZoltTest {

// Drives archetype storage row by row, below the world operations, and keeps the pieces it builds
// alive for the test. MakeArchetype pairs an entry with an archetype, both owned by the fixture;
// CreateEntity fills a row and ties it to the entity table; MarkDestroyed finds the row again
// through that table. LiveIds and LiveNames then read back what is live. The counter spans it all,
// from zero in SetUp to the check in TearDown.
std::atomic<int> g_LiveValues{0};

Zolt::ComponentTypeDescriptor& BlobDescriptor() {
  static Zolt::ComponentTypeDescriptor d =
      Zolt::MakeDescriptor<Blob>(0xb10b, "Blob", Zolt::TypeKind::Component);
  return d;
}
Zolt::ComponentTypeDescriptor& CountedDescriptor() {
  static Zolt::ComponentTypeDescriptor d =
      Zolt::MakeDescriptor<Counted>(0xc0c0, "Counted", Zolt::TypeKind::Component);
  return d;
}
Zolt::ComponentTypeDescriptor& Wide472Descriptor() {
  static Zolt::ComponentTypeDescriptor d =
      Zolt::MakeDescriptor<Wide472>(0x472, "Wide472", Zolt::TypeKind::Component);
  return d;
}
Zolt::ComponentTypeDescriptor& Page4096Descriptor() {
  static Zolt::ComponentTypeDescriptor d =
      Zolt::MakeDescriptor<Page4096>(0x4096, "Page4096", Zolt::TypeKind::Component);
  return d;
}

void StorageFixture::SetUp() {
  g_LiveValues = 0;
  context = std::make_unique<Zolt::EcsContext>();
  world = context->ActiveWorld();
}

void StorageFixture::TearDown() {
  // Archetypes go first: they were initialised with raw pointers to their entries and to the
  // context's world, so both must still exist. The count is read last, when the storage is gone.
  archetypes.clear();
  entries.clear();
  context.reset();
  EXPECT_EQ(g_LiveValues, 0) << "every constructed value is destroyed exactly once";
}

Zolt::Archetype* StorageFixture::MakeArchetype(Zolt::DescriptorList components) {
  components.insert(components.begin(), &Zolt::DescriptorOf<Zolt::Entity>());
  auto entry = std::make_unique<Zolt::ArchetypeEntry>();
  entry->components = std::move(components);
  auto archetype = std::make_unique<Zolt::Archetype>(context.get(), world, &world->entityManager);
  entry->archetype = archetype.get();
  // Init receives the entry's raw address; moving the unique_ptr below passes on ownership and
  // leaves the object where it is.
  EXPECT_TRUE(archetype->Init(entry.get()));
  entries.push_back(std::move(entry));
  archetypes.push_back(std::move(archetype));
  return archetypes.back().get();
}

u32 StorageFixture::CreateEntity(Zolt::Archetype* archetype, u64 id, const std::string& name) {
  const u32 row = archetype->storage.AllocateRow();
  EXPECT_NE(row, Zolt::kInvalidRow);
  // EXPECT does not stop the test, so a refused row must return here before it is used as an
  // index.
  if (row == Zolt::kInvalidRow) return row;
  Zolt::Entity& e = archetype->storage.EntityAt(row);
  e.id = id;
  e.Name = name;
  Zolt::EntityLocation* location =
      world->entityManager.entityTable.Insert(id, archetype, static_cast<i32>(row));
  EXPECT_NE(location, nullptr);
  e.SetLocation(location);
  // Comes last, so the row turns live with its id, name and location already set.
  archetype->storage.MakeRowsLive();
  return row;
}

void StorageFixture::MarkDestroyed(u64 id) {
  Zolt::EntityLocation* location = world->entityManager.entityTable.Find(id);
  ASSERT_NE(location, nullptr);
  Zolt::Archetype* a = location->archetype;
  a->storage.EntityAt(static_cast<u32>(location->row)).SetDestroyed();
  EXPECT_TRUE(a->storage.MarkRowDeleted(static_cast<u32>(location->row)));
  a->destroyedIds.push_back(id);
}

std::vector<u64> StorageFixture::LiveIds(Zolt::Archetype* archetype) {
  std::vector<u64> ids;
  for (u32 r = 0; r < archetype->storage.Live(); ++r)
    ids.push_back(archetype->storage.EntityAt(r).id);
  return ids;
}

std::vector<std::string> StorageFixture::LiveNames(Zolt::Archetype* archetype) {
  std::vector<std::string> names;
  for (u32 r = 0; r < archetype->storage.Live(); ++r) {
    names.push_back(archetype->storage.EntityAt(r).Name);
  }
  return names;
}

}  // namespace ZoltTest
