// Entity records: the exact record of a plain entity, write-then-read round trips into a fresh
// world over a table of type sets (the scene library's Transform and hierarchy links among
// them), arrays of ids, new ids, the event order of a read, values
// that land in each entity's own row whatever the events did meanwhile, and a table of bad
// records that are skipped without touching the entities already in the world.
#include "ecs/EntityRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <rttr/registration>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/JsonArchive.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"
#include "tests/ecs/support/WorldFixture.h"
#include "tests/resources/support/LogCapture.h"

namespace {

using Zolt::Components;
using Zolt::DescriptorOf;
using Zolt::Entity;
using ZoltTest::Health;
using ZoltTest::Label;
using ZoltTest::Position;
using ZoltTest::Velocity;
using Strings = std::vector<std::string>;

// The test components with their values reflected, so that records carry them.
void RegisterTestReflection() {
  // SetUp runs for every test and again inside the loops below, while rttr keeps its registrations
  // for the whole process, so they are made once.
  static std::once_flag once;
  std::call_once(once, [] {
    using rttr::registration;
    // These strings are the member names in a record's "Data", as in "Position": {"x": 1.0};
    // renaming one would make the hand-written records below miss their values.
    registration::class_<Position>("Position")
        .property("x", &Position::x)
        .property("y", &Position::y)
        .property("z", &Position::z);
    registration::class_<Label>("Label").property("text", &Label::text);
    registration::class_<Velocity>("Velocity")
        .property("dx", &Velocity::dx)
        .property("dy", &Velocity::dy)
        .property("dz", &Velocity::dz);
    registration::class_<Health>("Health").property("value", &Health::value);
  });
}

using Visible = Zolt::Query<Components<const Entity>>;
using Everything = Zolt::Query<Components<const Entity>, Zolt::Tags<>, Zolt::NoExclusions>;

// The test type table with the scene library's Transform in place of Filler8, so that records
// carry transforms and hierarchies with the component types the engine writes.
void RegisterRecordTypes(Zolt::EcsContext& context) {
  // Entity is not listed, which is why the size is one less than the type count. The components
  // come first, the tags start at Disabled. The fixed size rejects an entry too many at compile
  // time, but one too few would leave a null pointer at the end.
  static Zolt::ComponentTypeDescriptor* const table[Zolt::kTypeCount - 1] = {
      &DescriptorOf<Quor::Parent>(),          &DescriptorOf<Quor::Children>(),
      &DescriptorOf<Zolt::PrefabInstance>(),  &DescriptorOf<Position>(),
      &DescriptorOf<Label>(),                 &DescriptorOf<Velocity>(),
      &DescriptorOf<Health>(),                &DescriptorOf<Quor::Transform>(),
      &DescriptorOf<ZoltTest::Filler9>(),     &DescriptorOf<ZoltTest::Filler10>(),
      &DescriptorOf<ZoltTest::Filler11>(),    &DescriptorOf<ZoltTest::Filler12>(),
      &DescriptorOf<ZoltTest::Filler13>(),    &DescriptorOf<ZoltTest::Filler14>(),
      &DescriptorOf<ZoltTest::Filler15>(),    &DescriptorOf<ZoltTest::Filler16>(),
      &DescriptorOf<ZoltTest::Filler17>(),    &DescriptorOf<ZoltTest::Filler18>(),
      &DescriptorOf<ZoltTest::Filler19>(),    &DescriptorOf<ZoltTest::Filler20>(),
      &DescriptorOf<ZoltTest::Filler21>(),    &DescriptorOf<ZoltTest::Filler22>(),
      &DescriptorOf<ZoltTest::Filler23>(),    &DescriptorOf<ZoltTest::Filler24>(),
      &DescriptorOf<ZoltTest::Filler25>(),    &DescriptorOf<Zolt::Disabled>(),
      &DescriptorOf<Zolt::SceneDisabled>(),   &DescriptorOf<Zolt::MasterPrefab>(),
      &DescriptorOf<Zolt::MasterPrefabChild>(), &DescriptorOf<Tag_Selected>(),
      &DescriptorOf<Zolt::Static>(),
  };
  // A fatal assertion needs a function returning void and leaves only this function, so after a
  // failure the caller still goes on with its context.
  ASSERT_TRUE(context.registry.RegisterTable(table));
}

// The children of `parent` in `world`, in list order, checking every back link on the way.
std::vector<u64> ChildrenIn(Zolt::World* world, u64 parent) {
  std::vector<u64> list;
  const Quor::Parent* p = Zolt::World::GetComponent<Quor::Parent>(world, parent);
  u64 previous = 0;
  // The walk ends at 16 children, so links that wrongly form a ring make a test fail instead of
  // hang. An entity without Parent gives an empty list. The step to the next child is at the end
  // of the body.
  for (u64 c = p != nullptr ? p->Child.num : 0; c != 0 && list.size() < 16;) {
    const Quor::Children* links = Zolt::World::GetComponent<Quor::Children>(world, c);
    EXPECT_NE(links, nullptr) << "child " << c << " has Children";
    if (links == nullptr) break;
    EXPECT_EQ(links->Parent.num, parent) << "child " << c << " names its parent";
    // For the first child this expects 0, so the front of the list is checked as well as the links
    // between siblings.
    EXPECT_EQ(links->Previous.num, previous) << "child " << c << " names its previous sibling";
    list.push_back(c);
    previous = c;
    c = links->Next.num;
  }
  return list;
}

// Hashes as a record writes them.
std::string Hash(const Zolt::ComponentTypeDescriptor& d) { return std::to_string(d.typeHash); }
template <typename T>
std::string HashOf() {
  return Hash(DescriptorOf<T>());
}

class RecordTest : public ZoltTest::WorldFixture {
public:
  void SetUp() override {
    // Replaces the fixture's own setup rather than extending it, because the type table differs.
    // The table is registered before the world is fetched, and world and entities must be set
    // again with each new context, since they point into it. The loops below call this once more
    // for each of their rows.
    context = std::make_unique<Zolt::EcsContext>();
    RegisterRecordTypes(*context);
    world = context->ActiveWorld();
    entities = &world->entityManager;
    Zolt::RegisterEcsReflection();
    Quor::RegisterSceneReflection();
    RegisterTestReflection();
  }

  // An entity named `name` with the given types.
  u64 Make(Zolt::World* in, u64 id, const std::string& name, const Zolt::DescriptorList& components,
           const Zolt::DescriptorList& tags = {}) {
    // The entity starts in the base archetype and then gets its types in the given order. If that
    // creates a new archetype, its columns are Entity followed by `components` as listed, which
    // the tests on column order rely on.
    const u64 e = in->entityManager.GetBaseArchetype()->CreateEntity(id);
    EXPECT_NE(e, 0u);
    // The pointer is used at once and not kept: adding the types moves the entity to another
    // archetype, where its name lives in another row.
    Zolt::World::GetComponent<Entity>(in, e)->Name = name;
    EXPECT_TRUE(in->entityManager.AddComponents(e, components, tags));
    return e;
  }

  // The record of entity `id` of `from`, in an object of its own.
  static std::string Write(Zolt::World* from, u64 id) {
    Core::JsonArchive out;
    // WriteEntity adds only members, so the braces around them are the caller's job.
    out.GetWriter().StartObject();
    EXPECT_TRUE(from->WriteEntity(id, out));
    out.GetWriter().EndObject();
    return out.GetString();
  }

  // Reads the record `text` into `into`; `id` gets ReadEntity's out id.
  static bool Read(Zolt::World* into, const std::string& text, u64& id) {
    Core::JsonArchive in;
    // Even the bad records below must be well-formed JSON; what ReadEntity is tested on is their
    // content.
    EXPECT_TRUE(in.LoadFromString(text)) << text;
    return into->entityManager.ReadEntity(in.GetDocument(), id);
  }

  // A new, empty world with the test types, kept in `owner`.
  static Zolt::World* NewWorld(std::unique_ptr<Zolt::EcsContext>& owner) {
    // Assigning destroys the context that `owner` held before, so a world pointer from an earlier
    // call with the same owner must not be used any longer.
    owner = std::make_unique<Zolt::EcsContext>();
    RegisterRecordTypes(*owner);
    return owner->ActiveWorld();
  }
  // A second, empty world with the test types, for reading records into.
  Zolt::World* FreshWorld() { return NewWorld(other); }

  // Live entities of `in`, disabled ones included.
  static std::size_t CountEntities(Zolt::World* in) {
    std::size_t n = 0;
    // The query without exclusions is needed here: the standard one would pass over Disabled
    // entities and make a wrongly created one invisible.
    in->entityManager.GetQuery<Everything>()->ForEach([&n](const Entity&) { ++n; });
    return n;
  }

  std::unique_ptr<Zolt::EcsContext> other;  // the world records are read into
  // Short names for the descriptors, used in the type lists below. They are public because the
  // meddlers' lambdas reach them through a RecordTest pointer.
  const Zolt::ComponentTypeDescriptor* position = &DescriptorOf<Position>();
  const Zolt::ComponentTypeDescriptor* label = &DescriptorOf<Label>();
  const Zolt::ComponentTypeDescriptor* velocity = &DescriptorOf<Velocity>();
  const Zolt::ComponentTypeDescriptor* health = &DescriptorOf<Health>();
  const Zolt::ComponentTypeDescriptor* prefab = &DescriptorOf<Zolt::PrefabInstance>();
  const Zolt::ComponentTypeDescriptor* disabled = &DescriptorOf<Zolt::Disabled>();
  const Zolt::ComponentTypeDescriptor* transform = &DescriptorOf<Quor::Transform>();
};

TEST_F(RecordTest, AnEntityWithOnlyEntityWritesTheGoldenRecord) {
  const u64 id = Create(0x1234abcdull);
  // The whole text is compared, so the order of members, the indentation and the type hash are all
  // fixed by this test. The id appears once, in decimal as EntityGUID (0x1234abcd is 305441741),
  // and not again among Entity's values.
  EXPECT_EQ(Write(world, id), R"({
    "ArchetypeSignature": {
        "Components": [
            7946355017844747147
        ],
        "Tags": []
    },
    "EntityGUID": 305441741,
    "Data": [
        {
            "Entity": {
                "Name": "Entity",
                "Tag": "Default",
                "Layer": 0
            }
        }
    ]
})");
}

TEST_F(RecordTest, TheSignatureListsComponentsInColumnOrderAndTagsInTagOrder) {
  // Both lists run against the type table, where Position comes before Label and Disabled before
  // Static. A writer that followed the table instead of the archetype would fail here.
  const u64 id = Make(world, 7, "e", {label, position}, {&DescriptorOf<Zolt::Static>(), disabled});
  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(Write(world, id)));
  const rapidjson::Value& signature = in.GetDocument()["ArchetypeSignature"];
  Strings components;
  for (const auto& h : signature["Components"].GetArray()) {
    // The hashes use the full unsigned 64-bit range, so they are read as such and compared as
    // decimal text.
    components.push_back(std::to_string(h.GetUint64()));
  }
  Strings tags;
  for (const auto& h : signature["Tags"].GetArray()) tags.push_back(std::to_string(h.GetUint64()));
  EXPECT_EQ(components, (Strings{HashOf<Entity>(), HashOf<Label>(), HashOf<Position>()}));
  EXPECT_EQ(tags, (Strings{HashOf<Zolt::Static>(), HashOf<Zolt::Disabled>()}));
  const rapidjson::Value& data = in.GetDocument()["Data"];
  ASSERT_EQ(data.Size(), 1u);
  // RapidJSON keeps members in document order, so stepping the iterator checks the order in which
  // they were written, which a lookup by name would not.
  auto member = data[0].MemberBegin();
  EXPECT_STREQ(member->name.GetString(), "Entity");
  EXPECT_STREQ((member + 1)->name.GetString(), "Label");
  EXPECT_STREQ((member + 2)->name.GetString(), "Position");
}

TEST_F(RecordTest, WritingAnEntityThatDoesNotExistWritesNothing) {
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  // The refusal must come before anything is written; a member begun and then given up would show
  // between the braces.
  EXPECT_FALSE(world->WriteEntity(404, out));
  out.GetWriter().EndObject();
  EXPECT_EQ(out.GetString(), "{}");
}

// One row of the round-trip table: builds entities in a source world and lists them in the
// order their records are read back; `check` looks at the copies further.
struct RoundTrip {
  using Ids = std::vector<u64>;
  const char* name = "";
  // The order of the returned ids matters: it decides whether a parent's record is read before or
  // after those of its children.
  std::function<Ids(RecordTest&, Zolt::World*)> build;
  // May be empty, in which case the row relies on the comparisons made for all rows.
  std::function<void(Zolt::World*, const Ids&)> check;
};

TEST_F(RecordTest, WriteThenReadIntoAFreshWorldRecreatesIdTypesColumnOrderAndValues) {
  using Ids = RoundTrip::Ids;
  const auto* stat = &DescriptorOf<Zolt::Static>();
  const auto* selected = &DescriptorOf<Tag_Selected>();
  const auto* master = &DescriptorOf<Zolt::MasterPrefab>();
  const auto* masterChild = &DescriptorOf<Zolt::MasterPrefabChild>();
  // One entity with these types, its values set by `set`.
  using Setter = std::function<void(Zolt::World*, u64)>;
  auto one = [](Zolt::DescriptorList components, Zolt::DescriptorList tags, Setter set) {
    // Captures by value, since the type lists and the setter are parameters of `one` and are gone
    // by the time the row is built. The fixed id 1001 can repeat because each row has its own
    // source and target world.
    return [=](RecordTest& t, Zolt::World* w) {
      const u64 id = t.Make(w, 1001, "source", components, tags);
      if (set) set(w, id);
      return Ids{id};
    };
  };
  auto named = [](Zolt::World* w, u64 id) {
    Entity* e = Zolt::World::GetComponent<Entity>(w, id);
    e->Name = "Crate";
    e->Tag = "Enemy";
    e->Layer = 3;
  };
  auto moved = [](Zolt::World* w, u64 id) {
    *Zolt::World::GetComponent<Position>(w, id) = {1.5f, -2.0f, 1e-3f};
  };
  // Needs both Position and Label. The two rows that differ only in column order share it, so the
  // same values must arrive through either order.
  auto labelled = [moved](Zolt::World* w, u64 id) {
    moved(w, id);
    Zolt::World::GetComponent<Label>(w, id)->text = "short";  // kept inside the string
  };
  auto keepsLabel = [](Zolt::World* w, const Ids& ids) {
    EXPECT_EQ(Zolt::World::GetComponent<Label>(w, ids[0])->text, "short");
    EXPECT_FLOAT_EQ(Zolt::World::GetComponent<Position>(w, ids[0])->z, 1e-3f);
  };
  // A local pose of its own for every entity (set after linking, so the rotation is the one
  // the Euler angles give, as reading gives it).
  auto pose = [](Zolt::World* w, u64 id, float n) {
    // The number n makes the poses differ: n = 2 gives position (2, 4, -2), scale (1, 2, 0.5) and
    // a turn of 60 degrees about y, which are the 4 and 60 the Transform row checks.
    Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(w, id);
    t->SetLocalPosition({n, 2.0f * n, -n});
    t->SetLocalScale({1.0f, n, 0.5f});
    t->SetLocalEulerAngles({0.0f, 30.0f * n, 0.0f});
  };
  // Creates the nodes without any links; the rows join them afterwards with SetParent, once all of
  // them exist.
  auto transformed = [this](Zolt::World* w, const Ids& chain) {
    for (std::size_t k = 0; k < chain.size(); ++k) {
      Make(w, chain[k], "node" + std::to_string(k), {transform});
    }
  };
  const std::vector<RoundTrip> table = {
      {"entity only", one({}, {}, named), nullptr},
      {"one component", one({position}, {}, moved), nullptr},
      {"two components", one({position, label}, {}, labelled), keepsLabel},
      {"the same two in the other order", one({label, position}, {}, labelled), keepsLabel},
      {"a tag", one({health}, {stat}, [](Zolt::World* w, u64 id) {
         Zolt::World::GetComponent<Health>(w, id)->value = -7;
       }),
       nullptr},
      {"Disabled and two more tags", one({position}, {selected, disabled, stat}, moved), nullptr},
      {"PrefabInstance", one({prefab, velocity}, {}, [](Zolt::World* w, u64 id) {
         // No entity with this id exists in either world, so the reference has to come through as
         // a plain number, neither cleared nor resolved while reading.
         Zolt::World::GetComponent<Zolt::PrefabInstance>(w, id)->Entity = 0xfeedull;
         Zolt::World::GetComponent<Velocity>(w, id)->dz = 4.25f;
       }),
       [](Zolt::World* w, const Ids& ids) {
         EXPECT_EQ(Zolt::World::GetComponent<Zolt::PrefabInstance>(w, ids[0])->Entity.num, 0xfeedu);
       }},
      {"prefab master tags", one({label}, {master, masterChild}, nullptr), nullptr},
      {"Transform", one({transform}, {}, [pose](Zolt::World* w, u64 id) { pose(w, id, 2.0f); }),
       [](Zolt::World* w, const Ids& ids) {
         const Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(w, ids[0]);
         EXPECT_FLOAT_EQ(t->LocalPosition.y, 4.0f);
         EXPECT_FLOAT_EQ(t->LocalEulerAngles.y, 60.0f);
       }},
      {"a parent with two children, the parent read first",
       [transformed, pose](RecordTest&, Zolt::World* w) {
         // With the parent read first, its record names a first child that is not in the fresh
         // world yet, and that link has to be kept until the child arrives.
         const Ids ids = {2001, 2002, 2003};
         transformed(w, ids);
         EXPECT_TRUE(Quor::Hierarchy::SetParent(*w, 2001, 2002));
         EXPECT_TRUE(Quor::Hierarchy::SetParent(*w, 2001, 2003));
         // The poses use n = 1, 2 and 3, so entity 2002 gets x = 2, the value checked below.
         for (std::size_t k = 0; k < ids.size(); ++k) pose(w, ids[k], 1.0f + k);
         return ids;
       },
       [](Zolt::World* w, const Ids&) {
         // SetParent puts the later child in front, so 2003 leads. ChildrenIn also checks each
         // Parent and Previous link on the way.
         EXPECT_EQ(ChildrenIn(w, 2001), (Ids{2003, 2002}));
         EXPECT_FALSE(Zolt::World::HasComponent<Quor::Children>(w, 2001));
         EXPECT_FLOAT_EQ(Zolt::World::GetComponent<Quor::Transform>(w, 2002)->LocalPosition.x,
                         2.0f);
       }},
      {"a chain of three, the children read first",
       [transformed, pose](RecordTest&, Zolt::World* w) {
         const Ids ids = {3001, 3002, 3003};
         transformed(w, ids);
         EXPECT_TRUE(Quor::Hierarchy::SetParent(*w, 3001, 3002));
         EXPECT_TRUE(Quor::Hierarchy::SetParent(*w, 3002, 3003));
         for (std::size_t k = 0; k < ids.size(); ++k) pose(w, ids[k], 3.0f - k);
         // Deepest first: 3003 is read while its parent 3002 is missing, and 3002 while 3001 is.
         // The middle node carries Parent and Children at once.
         return Ids{3003, 3002, 3001};
       },
       [](Zolt::World* w, const Ids&) {
         EXPECT_EQ(ChildrenIn(w, 3001), (Ids{3002}));
         EXPECT_EQ(ChildrenIn(w, 3002), (Ids{3003}));
         EXPECT_FALSE(Zolt::World::HasComponent<Quor::Parent>(w, 3003));
       }},
  };
  for (const RoundTrip& row : table) {
    SCOPED_TRACE(row.name);
    // Each source world of its own, so that each archetype has the row's column order.
    std::unique_ptr<Zolt::EcsContext> sourceOwner;
    Zolt::World* source = NewWorld(sourceOwner);
    const Ids ids = row.build(*this, source);
    std::vector<std::string> written;
    // All records are written before the first is read. The source world stays alive to the end of
    // the row, since its archetypes are compared further down.
    for (const u64 id : ids) written.push_back(Write(source, id));

    // Drops the world of the row before, so ids that repeat between rows do not count as
    // duplicates.
    Zolt::World* fresh = FreshWorld();
    for (std::size_t k = 0; k < ids.size(); ++k) {
      u64 read = 0;
      EXPECT_TRUE(Read(fresh, written[k], read));
      EXPECT_EQ(read, ids[k]);
    }
    // A loop of its own, so that linked entities are compared only after the whole family has been
    // read.
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const u64 id = ids[k];
      // Writing the copy again and comparing the text covers every value a record carries,
      // including those that no row checks by name.
      EXPECT_EQ(Write(fresh, id), written[k]) << "same types, column order and values";
      const Zolt::ArchetypeEntry& a = *source->entityManager.entityTable.Find(id)->archetype->entry;
      const Zolt::EntityLocation* copy = fresh->entityManager.entityTable.Find(id);
      ASSERT_NE(copy, nullptr);
      // Equal signatures say nothing about order, since the same types in any order share one.
      // That is why the columns are compared one by one below.
      EXPECT_EQ(copy->archetype->entry->signature, a.signature);
      ASSERT_EQ(copy->archetype->entry->components.size(), a.components.size());
      for (std::size_t c = 0; c < a.components.size(); ++c) {
        // A comparison of pointers, which works across the two worlds because both register the
        // same descriptor objects.
        EXPECT_EQ(copy->archetype->entry->components[c], a.components[c]) << "column " << c;
      }
      // Goes the way back from the row to the id, so a table entry pointing at another entity's
      // row would be caught.
      EXPECT_EQ(copy->archetype->storage.EntityAt(static_cast<u32>(copy->row)).id, id);
    }
    if (row.check) row.check(fresh, ids);
  }
}

TEST_F(RecordTest, ARecordedDisabledEntityIsHiddenFromTheStandardQueries) {
  const u64 id = Make(world, 5, "off", {position}, {disabled});
  Zolt::World* fresh = FreshWorld();
  u64 read = 0;
  ASSERT_TRUE(Read(fresh, Write(world, id), read));
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(fresh, read));
  // The standard query must count 0 and the one without exclusions 1: the entity is hidden, not
  // lost.
  std::size_t visible = 0;
  fresh->entityManager.GetQuery<Visible>()->ForEach([&visible](const Entity&) { ++visible; });
  EXPECT_EQ(visible, 0u);
  EXPECT_EQ(CountEntities(fresh), 1u);
}

TEST_F(RecordTest, AnArrayOfIdsMakesOneEntityPerIdWithItsOwnValues) {
  // Data element k belongs to id k. The second element lists its members in another order than the
  // signature, and the third has no Position, so members must be matched by name and may be
  // absent.
  const std::string text = R"({
    "ArchetypeSignature": {"Components": [)" + HashOf<Entity>() + ", " + HashOf<Position>() +
                           R"(], "Tags": [)" + HashOf<Zolt::Static>() + R"(]},
    "EntityGUID": [101, 102, 103],
    "Data": [
      {"Entity": {"Name": "a"}, "Position": {"x": 1.0}},
      {"Position": {"x": 2.0}, "Entity": {"Name": "b", "Layer": 2}},
      {"Entity": {"Name": "c"}}
    ]})";
  // Starts at a value other than 0, so the check below proves that the read itself sets it to 0.
  u64 id = 77;
  EXPECT_TRUE(Read(world, text, id));
  EXPECT_EQ(id, 0u) << "an array of ids names no single entity";
  const std::vector<std::pair<u64, std::string>> expected = {{101, "a"}, {102, "b"}, {103, "c"}};
  // The last value is Position's default, as the third data element gives none.
  const std::vector<float> xs = {1.0f, 2.0f, 0.0f};
  Zolt::Archetype* shared = ArchetypeOf(101);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const u64 e = expected[k].first;
    ASSERT_TRUE(entities->EntityExists(e));
    EXPECT_EQ(ArchetypeOf(e), shared);
    EXPECT_TRUE(entities->HasComponent<Zolt::Static>(e));
    EXPECT_EQ(entities->GetComponent<Entity>(e)->Name, expected[k].second);
    EXPECT_FLOAT_EQ(entities->GetComponent<Position>(e)->x, xs[k]);
  }
  EXPECT_EQ(entities->GetComponent<Entity>(102)->Layer, 2u);
  EXPECT_EQ(entities->GetComponent<Entity>(101)->Tag, "Default") << "absent members stay";
}

TEST_F(RecordTest, IdZeroOrNoIdGivesANewIdThatIsReturned) {
  // A member without the outer braces, so that both records below can be built around it.
  const std::string signature =
      R"("ArchetypeSignature": {"Components": [)" + HashOf<Entity>() + R"(], "Tags": []})";
  for (const std::string& text :
       {"{" + signature + R"(, "EntityGUID": 0, "Data": [{"Entity": {"Name": "new"}}]})",
        "{" + signature + R"(, "Data": [{"Entity": {"Name": "new"}}]})"}) {
    u64 id = 0;
    EXPECT_TRUE(Read(world, text, id));
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(entities->EntityExists(id));
    EXPECT_EQ(entities->GetComponent<Entity>(id)->Name, "new");
  }
}

TEST_F(RecordTest, ARecordWithoutDataOrSignatureMakesEntitiesWithDefaultValues) {
  u64 id = 0;
  // This signature has no "Tags" member at all, which counts as an empty list.
  EXPECT_TRUE(Read(world,
                   R"({"ArchetypeSignature": {"Components": [)" + HashOf<Entity>() + ", " +
                       HashOf<Velocity>() + R"(]}, "EntityGUID": 61})",
                   id));
  EXPECT_EQ(id, 61u);
  // Velocity's default is 1, not 0, so this tells a properly constructed component from memory
  // that was merely zeroed.
  EXPECT_FLOAT_EQ(entities->GetComponent<Velocity>(61)->dx, 1.0f);
  EXPECT_EQ(entities->GetComponent<Entity>(61)->Name, "Entity");
  // Without a signature the entity gets Entity alone and so belongs in the base archetype.
  EXPECT_TRUE(Read(world, R"({"EntityGUID": 62})", id));
  EXPECT_EQ(ArchetypeOf(62), entities->GetBaseArchetype());
}

TEST_F(RecordTest, EveryIdIsCreatedAndGivenItsTypesBeforeAnyValueIsRead) {
  ZoltTest::EventRecorder recorder(world);
  const std::string text = R"({
    "ArchetypeSignature": {"Components": [)" + HashOf<Entity>() + ", " + HashOf<Position>() +
                           ", " + HashOf<Label>() + R"(], "Tags": [)" + HashOf<Zolt::Disabled>() +
                           R"(]},
    "EntityGUID": [201, 202],
    "Data": [
      {"Entity": {"Name": "first"}, "Position": {"x": 3.0}, "Label": {"text": "one"}},
      {"Entity": {"Name": "second"}, "Position": {"x": 4.0}, "Label": {"text": "two"}}
    ]})";
  u64 id = 0;
  ASSERT_TRUE(Read(world, text, id));
  // The events show x=0 and "label" although the record says 3 and "one": a ComponentAdded
  // subscriber sees defaults, not recorded values. For each id the order is creation, components,
  // then tags, and 202 is finished before the first value is read.
  EXPECT_EQ(recorder.events, (Strings{
                                 "created 201 name=Entity",
                                 "+Position 201 x=0",
                                 "+Label 201 text=label",
                                 "+Disabled 201",
                                 "created 202 name=Entity",
                                 "+Position 202 x=0",
                                 "+Label 202 text=label",
                                 "+Disabled 202",
                             }));
  EXPECT_EQ(entities->GetComponent<Label>(201)->text, "one");
  EXPECT_EQ(entities->GetComponent<Label>(202)->text, "two");
  EXPECT_FLOAT_EQ(entities->GetComponent<Position>(202)->x, 4.0f);
}

// A ComponentAdded subscriber that changes the world while a record is read.
struct Meddler {
  const char* name = "";
  std::function<void(RecordTest*, Zolt::EntityManager&, u64)> act;  // on +Velocity of a new entity
};

struct MeddlerState {
  // Lives on the stack of the test's loop, so the subscription that holds its address must end
  // within the same pass.
  Zolt::EntityManager* entities = nullptr;
  RecordTest* test = nullptr;
  const Meddler* meddler = nullptr;
  bool inside = false;  // the meddler's own changes do not meddle again
};

bool OnVelocityAdded(void* context, Zolt::ComponentAdded<Velocity> e) {
  auto* s = static_cast<MeddlerState*>(context);
  // Acts only on the two entities the record creates. The bystander made for 402 gets Velocity as
  // well, so its event arrives here while `inside` is set and must not start another round.
  if (s->inside || (e.entity != 402 && e.entity != 403)) return false;
  s->inside = true;
  s->meddler->act(s->test, *s->entities, e.entity);
  s->inside = false;
  return false;
}

// Reading puts element k into the row of the k-th entity, found through its own location: an
// entity refused as a duplicate, or rows created, compacted or moved by subscribers, never send
// a value into another entity's row.
TEST_F(RecordTest, ValuesLandInEachEntitysOwnRowWhateverHappenedMeanwhile) {
  const std::vector<Meddler> meddlers = {
      {"nothing", [](RecordTest*, Zolt::EntityManager&, u64) {}},
      {"a subscriber creates an entity in the same archetype",
       [](RecordTest* t, Zolt::EntityManager& m, u64 e) {
         // Gives 402 the bystander 1402 and 403 the bystander 1403. Their rows come in between
         // those of the record's entities, so counting on from the first new row would hit the
         // wrong entity.
         t->Make(m.world, e + 1000, "bystander", {t->position, t->velocity});
       }},
      {"a subscriber destroys an earlier entity of the archetype (rows compact)",
       [](RecordTest*, Zolt::EntityManager& m, u64 e) {
         // Entity 402 removes 390 and 403 removes 391. Both were made before the others in this
         // archetype, so closing the gaps changes rows that were already given out.
         m.DestroyEntityNow(e == 402 ? 390 : 391);
       }},
      {"a subscriber moves the new entity to another archetype",
       [](RecordTest* t, Zolt::EntityManager& m, u64 e) {
         // Health takes the entity out of the archetype named by the record, so its values must
         // follow it to its present location.
         EXPECT_TRUE(m.AddComponents(e, {t->health}, {}));
       }},
  };
  for (const Meddler& meddler : meddlers) {
    SCOPED_TRACE(meddler.name);
    // The test framework calls SetUp and TearDown only once around the whole body, so each meddler
    // gets a world of its own by hand. After the last pass TearDown therefore runs a second time,
    // from the framework.
    SetUp();
    Make(world, 390, "early", {position, velocity});
    Make(world, 391, "early", {position, velocity});
    // Id 401 is the one the record repeats. Its x of 5 would become 9 if the refused element were
    // written to it.
    const u64 kept = Make(world, 401, "keeper", {position, velocity});
    entities->GetComponent<Position>(kept)->x = 5.0f;
    // One more row after the keeper, so a value written one row too far would also land in an
    // entity that is checked.
    Make(world, 399, "last", {position, velocity});
    MeddlerState state{entities, this, &meddler, false};
    // Subscribed after the existing entities are made and unsubscribed right after the read, so
    // the meddler acts during the read alone.
    Core::Event::Subscribe<Zolt::ComponentAdded<Velocity>>(&OnVelocityAdded, &state);
    const std::string text = R"({
      "ArchetypeSignature": {"Components": [)" + HashOf<Entity>() + ", " + HashOf<Position>() +
                             ", " + HashOf<Velocity>() + R"(]},
      "EntityGUID": [401, 402, 403],
      "Data": [
        {"Entity": {"Name": "intruder"}, "Position": {"x": 9.0}},
        {"Entity": {"Name": "two"}, "Position": {"x": 2.0}},
        {"Entity": {"Name": "three"}, "Position": {"x": 3.0}}
      ]})";
    u64 id = 0;
    // The answer is false because one id was refused, yet 402 and 403 must still be created and
    // read, as the checks below show.
    EXPECT_FALSE(Read(world, text, id)) << "401 is already in the world";
    Core::Event::Unsubscribe<Zolt::ComponentAdded<Velocity>>(&OnVelocityAdded, &state);

    EXPECT_EQ(entities->GetComponent<Entity>(401)->Name, "keeper");
    EXPECT_FLOAT_EQ(entities->GetComponent<Position>(401)->x, 5.0f);
    // The refused 401 still uses up data element 0, so 402 takes element 1. Pairing by the number
    // of entities created would give it "intruder".
    EXPECT_EQ(entities->GetComponent<Entity>(402)->Name, "two");
    EXPECT_FLOAT_EQ(entities->GetComponent<Position>(402)->x, 2.0f);
    EXPECT_EQ(entities->GetComponent<Entity>(403)->Name, "three");
    EXPECT_FLOAT_EQ(entities->GetComponent<Position>(403)->x, 3.0f);
    for (const u64 other : {390ull, 391ull, 399ull, 1402ull, 1403ull}) {
      // Which of these exist depends on the meddler: 390 and 391 may have been destroyed, and 1402
      // and 1403 are made by one meddler alone.
      if (!entities->EntityExists(other)) continue;
      const std::string& name = entities->GetComponent<Entity>(other)->Name;
      EXPECT_TRUE(name == "early" || name == "last" || name == "bystander") << other << " " << name;
      // None of these ever had its x set, so any value but 0 came from the record.
      EXPECT_FLOAT_EQ(entities->GetComponent<Position>(other)->x, 0.0f) << other;
    }
    TearDown();
  }
}

// One bad record: what it holds, how many entities it still makes, and a check of its own.
struct BadRecord {
  const char* name = "";
  std::string text;
  // Counts new entities only; the keeper, already in the world, is added in the comparison.
  std::size_t made = 0;
  std::function<void(Zolt::EntityManager&)> check;
  bool whole = false;  // ReadEntity's answer: the value warnings are the archive's own
};

// Records are edited by hand: each bad part is skipped with a warning on "APP", the rest of the
// record is read, and the entity that was already in the world keeps its types and values.
TEST_F(RecordTest, BadRecordsAreSkippedWithAWarningAndChangeNoExistingEntity) {
  const std::string entity = HashOf<Entity>();
  const std::string pos = HashOf<Position>();
  // Builds the signature member alone, without outer braces, so that each row can put its own ids
  // and data next to it.
  auto sig = [](const std::string& components, const std::string& tags = "") {
    return R"("ArchetypeSignature": {"Components": [)" + components + R"(], "Tags": [)" + tags +
           "]}";
  };
  const std::string plain = sig(entity + ", " + pos);
  // The name and x differ from the keeper's and from the defaults, so a check can tell which
  // source a value came from.
  const std::string read = R"({"Entity": {"Name": "read"}, "Position": {"x": 8.0}})";
  const std::string data = R"("Data": [)" + read + "]";
  auto wasRead = [](u64 id) {
    // Captures the id by value, because the check runs long after `wasRead` has returned. Expects
    // the good parts of the record to have been read in full despite the bad one.
    return [id](Zolt::EntityManager& m) {
      ASSERT_TRUE(m.EntityExists(id));
      EXPECT_EQ(m.GetComponent<Entity>(id)->Name, "read");
      ASSERT_NE(m.GetComponent<Position>(id), nullptr);
      EXPECT_FLOAT_EQ(m.GetComponent<Position>(id)->x, 8.0f);
    };
  };
  auto plainDefaults = [](u64 id) {
    // For entities that are created while their data element is missing or unusable: they stay,
    // with default values.
    return [id](Zolt::EntityManager& m) {
      ASSERT_TRUE(m.EntityExists(id));
      EXPECT_EQ(m.GetComponent<Entity>(id)->Name, "Entity");
    };
  };
  // The first rows spoil the signature, ids or data as a whole and make no entity; the later ones
  // spoil one part and must still make the rest. The hash 18446744073709551616 is 2 to the power
  // of 64, one more than the largest u64.
  const std::vector<BadRecord> table = {
      {"not an object", "[1, 2]", 0, nullptr},
      {"a signature that is a string", R"({"ArchetypeSignature": "x", "EntityGUID": 1})", 0,
       nullptr},
      {"components that are a number",
       R"({"ArchetypeSignature": {"Components": 5}, "EntityGUID": 1})", 0, nullptr},
      {"tags that are an object",
       R"({"ArchetypeSignature": {"Components": [], "Tags": {}}, "EntityGUID": 1})", 0, nullptr},
      {"an id that is a string", "{" + plain + R"(, "EntityGUID": "12", )" + data + "}", 0,
       nullptr},
      {"a negative id", "{" + plain + R"(, "EntityGUID": -4, )" + data + "}", 0, nullptr},
      {"a fractional id", "{" + plain + R"(, "EntityGUID": 1.5, )" + data + "}", 0, nullptr},
      {"a null id", "{" + plain + R"(, "EntityGUID": null, )" + data + "}", 0, nullptr},
      {"data that is an object", "{" + plain + R"(, "EntityGUID": 1, "Data": {}})", 0, nullptr},
      {"an unknown type hash",
       "{" + sig(entity + ", 12345, " + pos) + R"(, "EntityGUID": 11, )" + data + "}", 1,
       wasRead(11)},
      {"a hash that is a string",
       "{" + sig(entity + R"(, "Position", )" + pos) + R"(, "EntityGUID": 12, )" + data + "}", 1,
       wasRead(12)},
      {"a hash too large for 64 bits",
       "{" + sig(entity + ", 18446744073709551616, " + pos) + R"(, "EntityGUID": 13, )" + data +
           "}",
       1, wasRead(13)},
      {"a tag among the components",
       "{" + sig(entity + ", " + pos + ", " + HashOf<Zolt::Disabled>()) +
           R"(, "EntityGUID": 14, )" + data + "}",
       1,
       [wasRead](Zolt::EntityManager& m) {
         wasRead(14)(m);
         // A tag is not accepted through the component list, even though its type is registered.
         EXPECT_FALSE(m.HasComponent<Zolt::Disabled>(14));
       }},
      {"a component among the tags",
       "{" + sig(entity, pos) + R"(, "EntityGUID": 15, )" + data + "}", 1,
       [](Zolt::EntityManager& m) {
         ASSERT_TRUE(m.EntityExists(15));
         // Position was dropped from the signature, so its value in the data has no place to go
         // and must not add the component either.
         EXPECT_FALSE(m.HasComponent<Position>(15));
         EXPECT_EQ(m.GetComponent<Entity>(15)->Name, "read");
       }},
      {"a type listed twice",
       "{" + sig(entity + ", " + pos + ", " + pos) + R"(, "EntityGUID": 16, )" + data + "}", 1,
       [wasRead](Zolt::EntityManager& m) {
         wasRead(16)(m);
         // Entity and Position: the repeated hash gives no third column.
         EXPECT_EQ(m.entityTable.Find(16)->archetype->storage.ColumnCount(), 2u);
       }},
      {"the id of the entity already in the world",
       "{" + plain + R"(, "EntityGUID": 900, )" + data + "}", 0, nullptr},
      {"an id twice in the array",
       "{" + plain +
           R"(, "EntityGUID": [21, 21], "Data": [)" + read + R"(, {"Entity": {"Name": "twice"}}]})",
       1, wasRead(21)},
      {"an array element that is no id",
       "{" + plain +
           R"(, "EntityGUID": ["a", 22], "Data": [{"Entity": {"Name": "bad"}}, )" + read + "]}",
       1, wasRead(22)},
      {"fewer data elements than ids",
       "{" + plain + R"(, "EntityGUID": [23, 24], )" + data + "}", 2,
       [wasRead, plainDefaults](Zolt::EntityManager& m) {
         // The single data element goes to the first id; 24 is created all the same and keeps its
         // defaults.
         wasRead(23)(m);
         plainDefaults(24)(m);
       }},
      {"more data elements than ids",
       "{" + plain +
           R"(, "EntityGUID": 25, "Data": [)" + read + R"(, {"Entity": {"Name": "extra"}}]})",
       1, wasRead(25)},
      {"data without ids", "{" + plain + R"(, "EntityGUID": [], )" + data + "}", 0, nullptr},
      {"a data element that is a string",
       "{" + plain + R"(, "EntityGUID": 26, "Data": ["read"]})", 1, plainDefaults(26)},
      {"values of the wrong kinds",
       "{" + plain +
           R"(, "EntityGUID": 27, "Data": [{"Entity": {"Name": ["x"], "Layer": "high"}, )"
           R"("Position": "far"}]})",
       1,
       [plainDefaults](Zolt::EntityManager& m) {
         // Each value is of a kind its member cannot take, so the defaults remain. This is the one
         // row for which ReadEntity still answers true.
         plainDefaults(27)(m);
         EXPECT_EQ(m.GetComponent<Entity>(27)->Layer, 0u);
         EXPECT_FLOAT_EQ(m.GetComponent<Position>(27)->x, 0.0f);
       },
       true},
  };
  for (const BadRecord& row : table) {
    SCOPED_TRACE(row.name);
    SetUp();
    // Has the same type set as most of the records, so new rows are created right beside its own
    // and a misplaced value would hit it.
    const u64 keeper = Make(world, 900, "keeper", {position});
    entities->GetComponent<Position>(keeper)->x = 5.0f;
    // Starts after the keeper is made, so the captured lines come from reading the record.
    TestSupport::LogCapture log(Core::Log::App());
    u64 id = 0;
    EXPECT_EQ(Read(world, row.text, id), row.whole);
    // The emptiness test has to come first, since front() on an empty list is undefined.
    EXPECT_TRUE(!log.Lines().empty() && log.Lines().front().level == spdlog::level::warn);
    EXPECT_EQ(CountEntities(world), 1 + row.made);
    EXPECT_EQ(entities->GetComponent<Entity>(keeper)->Name, "keeper");
    EXPECT_FLOAT_EQ(entities->GetComponent<Position>(keeper)->x, 5.0f);
    // Entity and Position: the record has not moved the keeper to another set of types.
    EXPECT_EQ(ArchetypeOf(keeper)->entry->components.size(), 2u);
    // The guard is needed because calling an empty std::function throws.
    if (row.check) row.check(*entities);
    TearDown();
  }
}

}  // namespace
