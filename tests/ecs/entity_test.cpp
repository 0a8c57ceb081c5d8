// The world's own components and the per-type families: Entity's defaults, its copy (a clone's)
// and move (a changing row's) operations, relocation with short strings, the tag descriptors,
// one event channel per type, and the reflection of Entity and PrefabInstance.
#include "ecs/Entity.h"

#include <gtest/gtest.h>

#include <rttr/type>
#include <string>
#include <type_traits>
#include <vector>

#include "core/JsonArchive.h"
#include "core/Reflection.h"
#include "ecs/EntityTable.h"
#include "ecs/Tags.h"

namespace {

using Zolt::DescriptorOf;
using Zolt::Entity;

// A value in raw storage, destroyed by the test through the descriptor.
struct alignas(Entity) EntityStorage {
  // Only bytes with Entity's size and alignment: declaring one runs no Entity constructor and
  // leaving scope runs no destructor, so each test pairs Construct with Destruct by hand.
  unsigned char bytes[sizeof(Entity)];
};

// The location is stored as a plain integer, so tests can pass made-up values such as 0x1000. Such
// an entity must never have its Location() dereferenced.
Entity MakeEntity(u64 id, const char* name, const char* tag, u8 layer, std::uintptr_t location) {
  Entity e;
  e.id = id;
  e.Name = name;
  e.Tag = tag;
  e.Layer = layer;
  e.location = location;
  return e;
}

TEST(EntityComponent, ANewValueIsNamedEntityTaggedDefaultOnLayerZero) {
  EntityStorage storage;
  const auto& d = DescriptorOf<Entity>();
  d.Construct(&storage);
  const auto& e = *reinterpret_cast<Entity*>(&storage);
  EXPECT_EQ(e.id, 0u);
  EXPECT_EQ(e.Name, "Entity");
  EXPECT_EQ(e.Tag, "Default");
  EXPECT_EQ(e.Layer, 0u);
  EXPECT_EQ(e.Location(), nullptr);
  EXPECT_FALSE(e.IsDestroyed());
  // The storage will not destroy the strings inside it, so the descriptor has to before the bytes
  // go out of scope.
  d.Destruct(&storage);
}

TEST(EntityComponent, CopyTakesNameTagAndLayerAndKeepsTheDestinationsIdentity) {
  Entity source = MakeEntity(11, "Source", "Enemy", 3, 0x1000);
  // Every field differs from the source's, so each expectation below shows which side the value
  // came from.
  Entity clone = MakeEntity(22, "Entity", "Default", 0, 0x2000);
  // The source comes first and the destination second, the reverse of memcpy; Relocate and
  // MoveAssign take the same order.
  DescriptorOf<Entity>().CopyAssign(&source, &clone);
  EXPECT_EQ(clone.Name, "Source");
  EXPECT_EQ(clone.Tag, "Enemy");
  EXPECT_EQ(clone.Layer, 3u);
  EXPECT_EQ(clone.id, 22u);
  EXPECT_EQ(clone.location, 0x2000u);
  EXPECT_EQ(source.Name, "Source") << "the source is unchanged";
}

TEST(EntityComponent, MoveCarriesTheIdentityToTheNewRow) {
  // The location is 0x1000 | 1 = 0x1001, a pointer value with the destroyed bit set. A move must
  // carry the whole word, so a row that changes place keeps its flag as well as its record.
  Entity source = MakeEntity(11, "Mover", "Player", 5, 0x1000 | 1);
  Entity destination;
  const auto& d = DescriptorOf<Entity>();
  EXPECT_NE(d.MoveAssign, d.CopyAssign) << "Entity's copy and move differ";
  d.MoveAssign(&source, &destination);
  EXPECT_EQ(destination.Name, "Mover");
  EXPECT_EQ(destination.Tag, "Player");
  EXPECT_EQ(destination.Layer, 5u);
  EXPECT_EQ(destination.id, 11u);
  EXPECT_EQ(destination.location, 0x1001u);
}

// Relocation into raw storage keeps a short name readable after the source's bytes are reused.
TEST(EntityComponent, RelocationKeepsShortStringsOfTheirOwn) {
  EntityStorage from;
  EntityStorage to;
  const auto& d = DescriptorOf<Entity>();
  d.Construct(&from);
  auto* e = reinterpret_cast<Entity*>(&from);
  // A string this short may live inside the string object itself, which then can point into its
  // own bytes. A plain byte copy would leave the moved name pointing at the old place, and reusing
  // that place would expose it.
  e->Name = "short";
  e->Tag = "tag";
  e->id = 9;
  // Relocate also ends the source's lifetime, which is why the bytes are constructed again without
  // a Destruct in between. Two values are alive at the end, one in each storage, and each is
  // destroyed once.
  d.Relocate(&from, &to);
  d.Construct(&from);  // the old place gets another value
  reinterpret_cast<Entity*>(&from)->Name = "other";
  const auto* moved = reinterpret_cast<Entity*>(&to);
  EXPECT_EQ(moved->Name, "short");
  EXPECT_EQ(moved->Tag, "tag");
  EXPECT_EQ(moved->id, 9u);
  d.Destruct(&from);
  d.Destruct(&to);
}

TEST(EntityComponent, TheDestroyedFlagIsBitZeroOfTheLocation) {
  Zolt::EntityLocation record;
  Entity e;
  // The record's address must be even, since bit zero of the same word holds the flag.
  e.SetLocation(&record);
  EXPECT_EQ(e.Location(), &record);
  EXPECT_FALSE(e.IsDestroyed());
  e.SetDestroyed();
  EXPECT_TRUE(e.IsDestroyed());
  // The pointer has to come back without the flag bit, so a destroyed entity can still find its
  // record.
  EXPECT_EQ(e.Location(), &record);
}

// Returns void because ASSERT_EQ leaves the function with a bare return on failure.
template <typename T>
void ExpectTagDescriptor(const char* name) {
  const Zolt::ComponentTypeDescriptor& d = DescriptorOf<T>();
  // Adds the tag's name to any failure below, as the same lines run for every tag.
  SCOPED_TRACE(name);
  EXPECT_STREQ(d.name, name);
  EXPECT_TRUE(d.IsTag());
  EXPECT_EQ(d.size, 0u);
  EXPECT_EQ(d.alignment, 0u);
  EXPECT_NE(d.OnAdd, nullptr);
  EXPECT_NE(d.OnRemove, nullptr);
  EXPECT_EQ(d.Construct, nullptr);
  EXPECT_EQ(d.Destruct, nullptr);
  EXPECT_EQ(d.CopyAssign, nullptr);
  EXPECT_EQ(d.MoveAssign, nullptr);
  EXPECT_EQ(d.Serialize, nullptr);
  EXPECT_EQ(d.Deserialize, nullptr);
  EXPECT_EQ(d.Relocate, nullptr);
  EXPECT_TRUE(Zolt::ComponentList<T>().empty());
  // Must stop here on a wrong size, because the next line indexes element 0.
  ASSERT_EQ(Zolt::TagList<T>().size(), 1u);
  // Compares addresses: the list has to hold the very object DescriptorOf returns, not an equal
  // copy.
  EXPECT_EQ(Zolt::TagList<T>()[0], &d);
}

TEST(TagDescriptors, HaveOnlyTheirEventOperationsAndNoStorage) {
  ExpectTagDescriptor<Zolt::Disabled>("Disabled");
  ExpectTagDescriptor<Zolt::SceneDisabled>("SceneDisabled");
  ExpectTagDescriptor<Zolt::MasterPrefab>("MasterPrefab");
  // The descriptor's name differs from the C++ type name here, so neither can be derived from the
  // other.
  ExpectTagDescriptor<Zolt::MasterPrefabChild>("PrefabChild");
  ExpectTagDescriptor<Tag_Selected>("Tag_Selected");
  ExpectTagDescriptor<Zolt::Static>("Static");
}

TEST(ComponentDescriptors, PlainTypesShareOneAssignmentAndTheEmptyDestructor) {
  const auto& d = DescriptorOf<Zolt::PrefabInstance>();
  EXPECT_EQ(d.size, sizeof(Zolt::PrefabInstance));
  EXPECT_EQ(d.alignment, alignof(Zolt::PrefabInstance));
  EXPECT_EQ(d.CopyAssign, d.MoveAssign);
  EXPECT_FALSE(Zolt::HasDestructor(d));
  EXPECT_TRUE(Zolt::HasDestructor(DescriptorOf<Entity>()));
  // The pointer is not null for a plain type, unlike a tag's, so testing Destruct against null
  // does not tell whether there is work to do; HasDestructor does.
  EXPECT_EQ(d.Destruct, &Zolt::Detail::DestructNothing);
  ASSERT_EQ(Zolt::ComponentList<Zolt::PrefabInstance>().size(), 1u);
  EXPECT_TRUE(Zolt::TagList<Zolt::PrefabInstance>().empty());
  // No id before registration; once some test of this program registered a table, its row.
  EXPECT_TRUE(d.id == Zolt::kUnregisteredId || d.id == 3u) << d.id;
}

// Records the ids an event channel delivers.
template <typename Event>
bool RecordId(void* context, Event event) {
  // The context is the vector given to Subscribe, so it must outlive the subscription.
  static_cast<std::vector<u64>*>(context)->push_back(event.entity);
  return false;
}

TEST(ComponentEvents, EachTypeAndDirectionHasItsOwnChannel) {
  std::vector<u64> addedDisabled, removedDisabled, addedStatic, addedPrefab;
  Zolt::AddedChannel<Zolt::Disabled>().Subscribe(&RecordId<Zolt::ComponentAdded<Zolt::Disabled>>,
                                                 &addedDisabled);
  Zolt::RemovedChannel<Zolt::Disabled>().Subscribe(
      &RecordId<Zolt::ComponentRemoved<Zolt::Disabled>>, &removedDisabled);
  Zolt::AddedChannel<Zolt::Static>().Subscribe(&RecordId<Zolt::ComponentAdded<Zolt::Static>>,
                                               &addedStatic);
  Zolt::AddedChannel<Zolt::PrefabInstance>().Subscribe(
      &RecordId<Zolt::ComponentAdded<Zolt::PrefabInstance>>, &addedPrefab);

  // Each call uses a different id, so a misrouted event is visible: addedDisabled must be exactly
  // {1}, and a 2, 3 or 4 in it would mean that directions or types share a channel.
  DescriptorOf<Zolt::Disabled>().OnAdd(1);
  DescriptorOf<Zolt::Disabled>().OnRemove(2);
  DescriptorOf<Zolt::Static>().OnAdd(3);
  DescriptorOf<Zolt::PrefabInstance>().OnAdd(4);
  EXPECT_EQ(addedDisabled, std::vector<u64>{1});
  EXPECT_EQ(removedDisabled, std::vector<u64>{2});
  EXPECT_EQ(addedStatic, std::vector<u64>{3});
  EXPECT_EQ(addedPrefab, std::vector<u64>{4});

  // The channels outlive this test but the vectors are locals, so a subscription left behind would
  // write through a dangling pointer on a later event. The checks above are EXPECT, not ASSERT, so
  // a failure still reaches these calls.
  Zolt::AddedChannel<Zolt::Disabled>().Unsubscribe(&RecordId<Zolt::ComponentAdded<Zolt::Disabled>>,
                                                   &addedDisabled);
  Zolt::RemovedChannel<Zolt::Disabled>().Unsubscribe(
      &RecordId<Zolt::ComponentRemoved<Zolt::Disabled>>, &removedDisabled);
  Zolt::AddedChannel<Zolt::Static>().Unsubscribe(&RecordId<Zolt::ComponentAdded<Zolt::Static>>,
                                                 &addedStatic);
  Zolt::AddedChannel<Zolt::PrefabInstance>().Unsubscribe(
      &RecordId<Zolt::ComponentAdded<Zolt::PrefabInstance>>, &addedPrefab);
}

TEST(EcsReflection, EntityShowsNameAndHidesTagAndLayer) {
  // Lookup by name works only after registration. Another test calls this too, so it has to
  // tolerate repeated calls in one process.
  Zolt::RegisterEcsReflection();
  const rttr::type t = rttr::type::get_by_name("Entity");
  ASSERT_TRUE(t.is_valid());
  std::vector<std::string> names;
  for (const rttr::property& p : t.get_properties()) names.push_back(p.get_name().to_string());
  // The comparison includes order, so reordering the registered properties fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Layer"}));
  const rttr::variant hidden = Core::METADATA_TYPE::HIDDEN;
  // A property without this metadata yields an invalid variant, so absence is tested with
  // is_valid() and presence with to_bool().
  EXPECT_FALSE(t.get_property("Name").get_metadata(hidden).is_valid());
  EXPECT_TRUE(t.get_property("Tag").get_metadata(hidden).to_bool());
  EXPECT_TRUE(t.get_property("Layer").get_metadata(hidden).to_bool());
  EXPECT_TRUE(t.create().is_valid());
  EXPECT_EQ(t, rttr::type::get<Entity>());

  const rttr::type prefab = rttr::type::get_by_name("PrefabInstance");
  ASSERT_TRUE(prefab.is_valid());
  ASSERT_EQ(prefab.get_properties().size(), 1u);
  EXPECT_EQ(prefab.get_properties().begin()->get_name().to_string(), "Entity");
}

TEST(PrefabInstanceComponent, ADataObjectWithoutItsMemberLeavesTheValueAlone) {
  Zolt::RegisterEcsReflection();
  Core::JsonArchive archive;
  // The top-level key matches the member's name but not the component's, so Deserialize finds no
  // "PrefabInstance" object and must leave both 0 and 42 as they were.
  ASSERT_TRUE(archive.LoadFromString(R"({"Entity": {"Name": "x"}})"));
  const auto& d = DescriptorOf<Zolt::PrefabInstance>();
  Zolt::PrefabInstance fresh;
  d.Deserialize(&fresh, archive, archive.GetDocument());
  EXPECT_EQ(fresh.Entity.num, 0u);
  Zolt::PrefabInstance named;
  named.Entity = 42;
  d.Deserialize(&named, archive, archive.GetDocument());
  EXPECT_EQ(named.Entity.num, 42u);

  // Now the component's own key wraps the member, and 42 is replaced by 9.
  ASSERT_TRUE(archive.LoadFromString(R"({"PrefabInstance": {"Entity": {"num": 9}}})"));
  d.Deserialize(&named, archive, archive.GetDocument());
  EXPECT_EQ(named.Entity.num, 9u);
}

struct Derived : Zolt::Component {
  // Overrides the virtual get_type() for this class; without it the call through the base
  // reference would report Component.
  RTTR_ENABLE(Zolt::Component)
};

TEST(ComponentBase, ReportsTheDynamicTypeOfADerivedComponent) {
  Derived derived;
  const Zolt::Component& base = derived;
  EXPECT_EQ(base.get_type(), rttr::type::get<Derived>());
  // Virtual functions make the copy operations non-trivial, so copying the bytes is not a valid
  // way to relocate such a type.
  EXPECT_FALSE(std::is_trivially_copyable_v<Derived>) << "such components relocate by moving";
}

}  // namespace
