// Test helpers for the world operations and queries: small component types of the tests' own
// (with descriptors and hashes of their own), a type table that registers them in place of the
// other subsystems' types, a fixture with a registered world, hierarchy links set by hand, and a
// recorder that writes down every world event together with what it reads at that moment.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ecs/ComponentFamily.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "scene/Children.h"
#include "scene/Parent.h"

namespace ZoltTest {

// A position.
struct Position {
  float x = 0.0f;  // payload
  float y = 0.0f;  // payload
  float z = 0.0f;  // payload
};

// A short text: kept inside the string object, so it only survives a row move through a real
// move of the value.
struct Label {
  std::string text = "label";  // payload
};

// A velocity.
struct Velocity {
  float dx = 1.0f;  // payload
  float dy = 0.0f;  // payload
  float dz = 0.0f;  // payload
};

// A number.
struct Health {
  int value = 100;  // payload
};

// Components that fill the rest of the test type table (ids 8 to 25): Filler8 ... Filler25.
#define ZOLT_TEST_FILLER(N) \
  struct Filler##N {        \
    int value = N; /* payload */ \
  };
ZOLT_TEST_FILLER(8)
ZOLT_TEST_FILLER(9)
ZOLT_TEST_FILLER(10)
ZOLT_TEST_FILLER(11)
ZOLT_TEST_FILLER(12)
ZOLT_TEST_FILLER(13)
ZOLT_TEST_FILLER(14)
ZOLT_TEST_FILLER(15)
ZOLT_TEST_FILLER(16)
ZOLT_TEST_FILLER(17)
ZOLT_TEST_FILLER(18)
ZOLT_TEST_FILLER(19)
ZOLT_TEST_FILLER(20)
ZOLT_TEST_FILLER(21)
ZOLT_TEST_FILLER(22)
ZOLT_TEST_FILLER(23)
ZOLT_TEST_FILLER(24)
ZOLT_TEST_FILLER(25)
#undef ZOLT_TEST_FILLER

// Registers the test type table in `context`: Parent, Children and PrefabInstance at their
// ids, Position, Label, Velocity, Health at 4 to 7, Filler8 to Filler25, then the six tags.
void RegisterTestTypes(Zolt::EcsContext& context);

}  // namespace ZoltTest

namespace Zolt {
template <>
inline ComponentTypeDescriptor g_Descriptor<ZoltTest::Position> =
    MakeDescriptor<ZoltTest::Position>(0x7e57000000000004ull, "Position", TypeKind::Component);
template <>
inline ComponentTypeDescriptor g_Descriptor<ZoltTest::Label> =
    MakeDescriptor<ZoltTest::Label>(0x7e57000000000005ull, "Label", TypeKind::Component);
template <>
inline ComponentTypeDescriptor g_Descriptor<ZoltTest::Velocity> =
    MakeDescriptor<ZoltTest::Velocity>(0x7e57000000000006ull, "Velocity", TypeKind::Component);
template <>
inline ComponentTypeDescriptor g_Descriptor<ZoltTest::Health> =
    MakeDescriptor<ZoltTest::Health>(0x7e57000000000007ull, "Health", TypeKind::Component);
#define ZOLT_TEST_FILLER(N)                                                       \
  template <>                                                                     \
  inline ComponentTypeDescriptor g_Descriptor<ZoltTest::Filler##N> =              \
      MakeDescriptor<ZoltTest::Filler##N>(0x7e57000000000000ull + N, "Filler" #N, \
                                          TypeKind::Component);
ZOLT_TEST_FILLER(8)
ZOLT_TEST_FILLER(9)
ZOLT_TEST_FILLER(10)
ZOLT_TEST_FILLER(11)
ZOLT_TEST_FILLER(12)
ZOLT_TEST_FILLER(13)
ZOLT_TEST_FILLER(14)
ZOLT_TEST_FILLER(15)
ZOLT_TEST_FILLER(16)
ZOLT_TEST_FILLER(17)
ZOLT_TEST_FILLER(18)
ZOLT_TEST_FILLER(19)
ZOLT_TEST_FILLER(20)
ZOLT_TEST_FILLER(21)
ZOLT_TEST_FILLER(22)
ZOLT_TEST_FILLER(23)
ZOLT_TEST_FILLER(24)
ZOLT_TEST_FILLER(25)
#undef ZOLT_TEST_FILLER
}  // namespace Zolt

namespace ZoltTest {

// A world with the test types registered and the scene library's hierarchy hooks installed.
class WorldFixture : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  // Creates an entity in the base archetype (failing the test when refused) with `name`.
  u64 Create(u64 id, const std::string& name = "Entity");
  // Makes `child` (without a parent) the first child of `parent`, by the links only.
  void Attach(u64 parent, u64 child);
  // The children of `parent` in list order, checking every back link on the way.
  std::vector<u64> ChildrenOf(u64 parent);
  // The archetype of entity `id` (null when it does not exist).
  Zolt::Archetype* ArchetypeOf(u64 id);

  std::unique_ptr<Zolt::EcsContext> context;  // owns the world
  Zolt::World* world = nullptr;               // the world under test
  Zolt::EntityManager* entities = nullptr;    // its entity data
};

// Writes down every world event of the watched types, in order, as text:
//   "created 5 name=Entity"       EntityCreated (with the name the entity has at that moment)
//   "destroyed 5"                 EntityDestroyed
//   "+Position 5 x=0"             ComponentAdded (with the value read at that moment, or
//   "-Label 5 text=label"         ComponentRemoved  "missing" when the entity has none; tags
//   "+Disabled 5"                                   and other types only say "missing")
class EventRecorder {
public:
  explicit EventRecorder(Zolt::World* world);
  ~EventRecorder();
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // The events of entity `id` only.
  std::vector<std::string> Of(u64 id) const;

  std::vector<std::string> events;  // every event, in publication order

private:
  template <typename T>
  void Watch(const char* name);
  static bool OnCreated(void* context, Zolt::EntityCreated e);
  static bool OnDestroyed(void* context, Zolt::EntityDestroyed e);

  struct Subscription;
  Zolt::World* m_World = nullptr;                       // the world whose values are read
  std::vector<std::unique_ptr<Subscription>> m_Watches;  // undone by the destructor
};

}  // namespace ZoltTest
