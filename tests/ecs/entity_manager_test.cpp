// The world's entity operations and the order of their events: creation in the base archetype,
// moves between archetypes (identity by signature, values kept across moves), adding and
// removing types, queued and immediate destruction of hierarchies, cloning with children and
// prefab tags, the failure paths that must leave the world unchanged, and Clear.
#include "ecs/EntityManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecs/World.h"
#include "tests/ecs/support/WorldFixture.h"

namespace {

using Zolt::DescriptorOf;
using Zolt::Entity;
using ZoltTest::EventRecorder;
using ZoltTest::Label;
using ZoltTest::Position;
using ZoltTest::Velocity;
using ZoltTest::WorldFixture;
using Strings = std::vector<std::string>;

using EntityManagerTest = WorldFixture;

// ---- Creation ----

TEST_F(EntityManagerTest, ANewEntityHasOnlyEntityWithItsDefaultsInTheBaseArchetype) {
  // The recorder has to exist before the creation: the exact list compared at the end would
  // otherwise lack the creation's own event.
  EventRecorder recorder(world);
  Zolt::Archetype* base = entities->GetBaseArchetype();
  ASSERT_NE(base, nullptr);
  // Id 0 asks for a generated id, so the checks below and the expected event text work with the
  // returned value instead of a constant.
  const u64 id = base->CreateEntity(0);
  ASSERT_NE(id, 0u) << "a new GUID";
  EXPECT_EQ(ArchetypeOf(id), base);
  EXPECT_EQ(base->entry->signature, Zolt::MakeSignature({&DescriptorOf<Entity>()}));
  const Entity* e = entities->GetComponent<Entity>(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, id);
  EXPECT_EQ(e->Name, "Entity");
  EXPECT_EQ(e->Tag, "Default");
  EXPECT_EQ(e->Layer, 0u);
  // A comparison of pointers: the location the Entity component refers to must be the very entry
  // in the entity table, not an equal copy of it.
  EXPECT_EQ(e->Location(), entities->entityTable.Find(id));
  EXPECT_EQ(base->storage.Live(), 1u) << "live at once";
  EXPECT_EQ(recorder.events, Strings{"created " + std::to_string(id) + " name=Entity"})
      << "one EntityCreated and no ComponentAdded<Entity>";
}

TEST_F(EntityManagerTest, ADuplicateIdIsRefusedAndLeavesTheWorldUnchanged) {
  // This entity takes row 0 of the base archetype, which is why the counts below stay at 1 and the
  // row at 0.
  const u64 id = Create(5, "first");
  Zolt::Archetype* base = ArchetypeOf(id);
  EventRecorder recorder(world);
  EXPECT_EQ(base->CreateEntity(5), 0u);
  // Allocated and Live are checked apart: a refusal that came only after a row had been reserved
  // could leave Live at 1 and still show 2 here.
  EXPECT_EQ(base->storage.Allocated(), 1u) << "no row was taken";
  EXPECT_EQ(base->storage.Live(), 1u);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(entities->GetComponent<Entity>(5)->Name, "first") << "the first entity is intact";
  EXPECT_EQ(entities->entityTable.Find(5)->row, 0);

  // The same for a clone onto an id that is taken.
  const u64 other = Create(6, "other");
  // Source and target share the base archetype. Entity 6 has raised Allocated from 1 to 2, so a
  // refused clone that had taken a row would make it 3.
  EXPECT_EQ(entities->CloneEntity(other, 5), 0u);
  EXPECT_EQ(base->storage.Allocated(), 2u);
  EXPECT_EQ(entities->GetComponent<Entity>(5)->Name, "first");
  // The recorder has been running since before entity 6 was made, so the check is narrowed to
  // events of id 5 instead of asking for an empty list.
  EXPECT_TRUE(recorder.Of(5).empty());
}

TEST_F(EntityManagerTest, AFullArchetypeRefusesTheEntityAndGivesItsIdBack) {
  Zolt::Archetype* base = entities->GetBaseArchetype();
  // The ids are given, running from 1 to the row limit, so the next number is certainly unused.
  // The refusal below can then come only from the lack of a row, not from a duplicate id.
  for (u64 id = 1; id <= Zolt::kMaxRowsPerArchetype; ++id) ASSERT_EQ(base->CreateEntity(id), id);
  EventRecorder recorder(world);
  const u64 extra = Zolt::kMaxRowsPerArchetype + 1;
  EXPECT_EQ(base->CreateEntity(extra), 0u);
  EXPECT_FALSE(entities->EntityExists(extra));
  // Looked up in the table as well as through EntityExists, so that an entry left behind for an
  // entity without a row is noticed however existence is decided.
  EXPECT_EQ(entities->entityTable.Find(extra), nullptr) << "the claimed id is given back";
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(base->storage.Live(), Zolt::kMaxRowsPerArchetype);
}

// ---- Adding, removing, moving ----

TEST_F(EntityManagerTest, TheSameTypesAddedInAnyOrderGiveTheSameArchetypeAndKeepEveryValue) {
  // Short names and labels live inside their string objects: they survive only real moves.
  const u64 a = Create(1, "ann");
  const u64 b = Create(2, "bob");
  const u64 c = Create(3, "cyd");
  // Entity a passes through Entity+Position to Entity+Position+Label. Its x is set between the two
  // steps, so 3.0 has to survive the second move.
  ASSERT_TRUE(entities->AddComponent<Position>(a));
  entities->GetComponent<Position>(a)->x = 3.0f;
  ASSERT_TRUE(entities->AddComponent<Label>(a));
  entities->GetComponent<Label>(a)->text = "al";

  // Entity b takes the other way, through Entity+Label, so its text is the value that has to
  // survive the second move.
  ASSERT_TRUE(entities->AddComponent<Label>(b));
  entities->GetComponent<Label>(b)->text = "bl";
  ASSERT_TRUE(entities->AddComponent<Position>(b));
  entities->GetComponent<Position>(b)->x = 4.0f;

  // The shared archetype was created by a's second step, since a went first. Entity b, which got
  // Label before Position, must land in it rather than in one with its own column order.
  Zolt::Archetype* both = ArchetypeOf(a);
  EXPECT_EQ(ArchetypeOf(b), both) << "same signature, same archetype";
  const Zolt::DescriptorList columns{&DescriptorOf<Entity>(), &DescriptorOf<Position>(),
                                     &DescriptorOf<Label>()};
  EXPECT_EQ(both->storage.Descriptors(), columns) << "the column order of the first creation";

  // Both entities are checked only after all moves are done, so a value put into the other's row
  // by b's later arrival would show up here.
  for (const auto& [id, name, x, text] : {std::tuple{a, "ann", 3.0f, "al"},
                                          std::tuple{b, "bob", 4.0f, "bl"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(entities->GetComponent<Entity>(id)->Name, name);
    EXPECT_EQ(entities->GetComponent<Entity>(id)->id, id);
    EXPECT_EQ(entities->GetComponent<Position>(id)->x, x);
    EXPECT_EQ(entities->GetComponent<Label>(id)->text, text);
  }
  // The rows left behind were compacted: the base archetype holds only c, still named.
  Zolt::Archetype* base = ArchetypeOf(c);
  // The base archetype held a, b and c, created in that order. With a and b gone, c must sit in
  // row 0, and its table entry must say so, or lookups by id would read a row that is no longer
  // its own.
  EXPECT_EQ(base->storage.Live(), 1u);
  EXPECT_EQ(entities->GetComponent<Entity>(c)->Name, "cyd");
  EXPECT_EQ(entities->entityTable.Find(c)->row, 0);
}

TEST_F(EntityManagerTest, AddedTypesAreAnnouncedAfterTheMoveWithTheirDefaults) {
  const u64 e = Create(7);
  // Added before the recorder starts, so Position can appear in the expected list only if the next
  // call announces it wrongly.
  ASSERT_TRUE(entities->AddComponent<Position>(e));
  EventRecorder recorder(world);
  // Position is there already: only Label is added, and its subscriber reads its default.
  ASSERT_TRUE(entities->AddComponents(e, {&DescriptorOf<Position>(), &DescriptorOf<Label>()},
                                      {&DescriptorOf<Zolt::Disabled>()}));
  // Components are announced before tags. The text shows the default "label", so a subscriber that
  // wants other values has to write them itself or wait for the caller to do so.
  EXPECT_EQ(recorder.events, (Strings{"+Label 7 text=label", "+Disabled 7"}));
  EXPECT_TRUE(entities->HasComponent<Zolt::Disabled>(e));

  recorder.events.clear();
  EXPECT_TRUE(entities->AddComponent<Zolt::Disabled>(e)) << "has it already";
  // Label is named twice and present already: a repeated type in the request is no failure and
  // gives no second column.
  EXPECT_TRUE(entities->AddComponents(e, {&DescriptorOf<Label>(), &DescriptorOf<Label>()}, {}));
  EXPECT_TRUE(recorder.events.empty()) << "nothing new, nothing published";
  // Disabled is a tag and has no column, so the count is 3 although the entity carries four types.
  EXPECT_EQ(ArchetypeOf(e)->storage.ColumnCount(), 3u) << "Entity, Position, Label";
}

TEST_F(EntityManagerTest, RemovedTypesAreAnnouncedWhileTheirValuesStillExist) {
  const u64 e = Create(8);
  ASSERT_TRUE(entities->AddComponents(e, {&DescriptorOf<Position>(), &DescriptorOf<Label>()},
                                      {&DescriptorOf<Zolt::Disabled>()}));
  // Both values differ from their defaults (x is 0, text is "label"), so the event texts below
  // prove that the subscribers read this entity's old values and not freshly made ones.
  entities->GetComponent<Position>(e)->x = 5.0f;
  entities->GetComponent<Label>(e)->text = "bye";
  EventRecorder recorder(world);
  // The call succeeds even though Velocity is not on the entity: what counts is that the types are
  // gone afterwards, not that each was there before.
  ASSERT_TRUE(entities->RemoveComponents(
      e, {&DescriptorOf<Label>(), &DescriptorOf<Velocity>(), &DescriptorOf<Position>()},
      {&DescriptorOf<Zolt::Disabled>()}));
  EXPECT_EQ(recorder.events,
            (Strings{"-Label 8 text=bye", "-Position 8 x=5", "-Disabled 8"}))
      << "in the given order, components first; Velocity was never there";
  // With everything but Entity removed, the signature is the base archetype's again, and the same
  // signature means the same archetype object.
  EXPECT_EQ(ArchetypeOf(e), entities->GetBaseArchetype());
  EXPECT_EQ(entities->GetComponent<Position>(e), nullptr);

  recorder.events.clear();
  EXPECT_TRUE(entities->RemoveComponent<Position>(e));
  EXPECT_TRUE(recorder.events.empty()) << "removing a missing type publishes nothing";
}

TEST_F(EntityManagerTest, OperationsOnAMissingEntityDoNothing) {
  // Nothing has been created in this world yet, so id 99 cannot exist and a single recorded event
  // would be a failure.
  EventRecorder recorder(world);
  EXPECT_FALSE(entities->AddComponent<Position>(99));
  EXPECT_FALSE(entities->RemoveComponent<Position>(99));
  // The target type set is a valid one, so the false can only be due to the missing entity.
  EXPECT_FALSE(entities->MoveEntity(99, {&DescriptorOf<Entity>()}, {}));
  EXPECT_EQ(entities->CloneEntity(99), 0u);
  // This call returns nothing; that it did no harm shows only in the empty event list below.
  entities->DestroyEntityNow(99);
  EXPECT_EQ(entities->GetComponent<Entity>(99), nullptr);
  EXPECT_FALSE(entities->HasComponent<Entity>(99));
  EXPECT_FALSE(entities->EntityExists(99));
  EXPECT_TRUE(recorder.events.empty());
  // Created after the event check, because its creation would be recorded too.
  const u64 e = Create(9);
  EXPECT_EQ(entities->GetComponent<Position>(e), nullptr) << "a type the entity lacks";
}

TEST_F(EntityManagerTest, TheArchetypeListStopsAt512AndNeverMoves) {
  // 2^9 sets of nine fillers with Entity: exactly 512 archetypes.
  const Zolt::DescriptorList fillers{
      &DescriptorOf<ZoltTest::Filler8>(),  &DescriptorOf<ZoltTest::Filler9>(),
      &DescriptorOf<ZoltTest::Filler10>(), &DescriptorOf<ZoltTest::Filler11>(),
      &DescriptorOf<ZoltTest::Filler12>(), &DescriptorOf<ZoltTest::Filler13>(),
      &DescriptorOf<ZoltTest::Filler14>(), &DescriptorOf<ZoltTest::Filler15>(),
      &DescriptorOf<ZoltTest::Filler16>()};
  // Points to the entry while the list holds hardly anything, so any later relocation of the list
  // would show against it.
  const Zolt::ArchetypeEntry* first = nullptr;
  // The number is a bit mask over the fillers: set 0 is Entity alone, set 5 (binary 101) adds
  // Filler8 and Filler10. Set 0 is the base archetype's own signature, so it counts among the 512
  // and does not add one.
  for (u32 set = 0; set < 512; ++set) {
    Zolt::DescriptorList components{&DescriptorOf<Entity>()};
    for (u32 bit = 0; bit < fillers.size(); ++bit) {
      if ((set >> bit) & 1u) components.push_back(fillers[bit]);
    }
    Zolt::Archetype* a = entities->GetOrCreateArchetype(components, {});
    ASSERT_NE(a, nullptr) << set;
    if (first == nullptr) first = a->entry;
  }
  ASSERT_EQ(entities->archetypes.size(), 512u);
  // Archetypes hold a pointer to their entry, as the next check shows, so a list that moved its
  // entries while growing would leave those pointers dangling.
  EXPECT_EQ(&entities->archetypes[0], first) << "entries keep their address";
  EXPECT_EQ(first->archetype->entry, first);

  const u64 e = Create(10);  // in the base archetype, which exists
  EventRecorder recorder(world);
  // Label is not among the fillers, so this set would need archetype number 513. AddComponent
  // below needs the same one and has to fail without moving the entity.
  EXPECT_EQ(entities->GetOrCreateArchetype({&DescriptorOf<Entity>(), &DescriptorOf<Label>()}, {}),
            nullptr);
  EXPECT_FALSE(entities->AddComponent<Label>(e));
  EXPECT_FALSE(entities->RemoveComponent<Entity>(e)) << "no archetype without Entity";
  EXPECT_TRUE(recorder.events.empty()) << "a refused move publishes nothing";
  EXPECT_EQ(ArchetypeOf(e), entities->GetBaseArchetype());
  EXPECT_EQ(entities->archetypes.size(), 512u);
}

// ---- Destruction ----

TEST_F(EntityManagerTest, QueuedDestructionTakesChildrenFirstAndEachEntityHearsOfEveryType) {
  const u64 p = Create(1, "p");
  const u64 b = Create(2, "b");
  const u64 c = Create(3, "c");
  Attach(p, b);
  Attach(p, c);  // the list runs c, b
  // Gives c a component that p and b lack, so its destruction has one more line to announce than
  // theirs.
  ASSERT_TRUE(entities->AddComponent<Position>(c));
  ASSERT_EQ(ChildrenOf(p), (std::vector<u64>{c, b}));

  EventRecorder recorder(world);
  entities->DestroyEntity(p);
  // Queueing already fixes the order: the children as they stand in the list, then the parent.
  // Were p first, its children would name a parent that no longer exists.
  EXPECT_EQ(entities->PendingDestroy(), (std::vector<u64>{c, b, p})) << "descendants first";
  EXPECT_TRUE(entities->EntityExists(p)) << "usable until the end of the frame";
  EXPECT_TRUE(recorder.events.empty());

  entities->FlushDestroyedEntities();
  // Each entity is detached first, then announces its types, and "destroyed" closes its group. By
  // p's turn both children are gone and its Parent was removed with b, so only Entity is left to
  // announce.
  EXPECT_EQ(recorder.events, (Strings{
                                 // c leaves the list first: b becomes the first child.
                                 "-Children 3 parent=1",
                                 "-Entity 3 name=c", "-Position 3 x=0", "destroyed 3",
                                 // b is the last child: p loses Parent, then b loses Children.
                                 "-Parent 1 child=2", "-Children 2 parent=1",
                                 "-Entity 2 name=b", "destroyed 2",
                                 "-Entity 1 name=p", "destroyed 1"}));
  for (u64 id : {p, b, c}) EXPECT_FALSE(entities->EntityExists(id)) << id;
  EXPECT_TRUE(entities->PendingDestroy().empty());
}

TEST_F(EntityManagerTest, ImmediateDestructionOfAParentTakesItsChildrenAlong) {
  const u64 p = Create(1, "p");
  const u64 b = Create(2, "b");
  const u64 c = Create(3, "c");
  const u64 d = Create(4, "d");
  Attach(p, b);
  Attach(p, c);
  Attach(c, d);  // p: c (d), b
  EventRecorder recorder(world);
  entities->DestroyEntityNow(p);
  // Depth first: d (4) goes before its parent c (3), then b (2), and p (1) is last.
  const Strings expectedOrder{"destroyed 4", "destroyed 3", "destroyed 2", "destroyed 1"};
  Strings destroyed;
  for (const auto& e : recorder.events) {
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix; the detach and type events are left out.
    if (e.rfind("destroyed", 0) == 0) destroyed.push_back(e);
  }
  EXPECT_EQ(destroyed, expectedOrder) << "each entity after its descendants";
  for (u64 id : {p, b, c, d}) EXPECT_FALSE(entities->EntityExists(id)) << id;
}

TEST_F(EntityManagerTest, ImmediateDestructionOfAMiddleChildRelinksItsSiblings) {
  const u64 p = Create(1);
  const u64 a = Create(2);
  const u64 b = Create(3);
  const u64 c = Create(4);
  // Attach puts the new child at the front, so the children are attached in reverse to get the
  // order a, b, c.
  Attach(p, c);
  Attach(p, b);
  Attach(p, a);  // a, b, c
  EventRecorder recorder(world);
  entities->DestroyEntityNow(b);
  EXPECT_EQ(ChildrenOf(p), (std::vector<u64>{a, c}));
  // The link is read directly too: a's Next must go from 3 to 4, past the destroyed entity.
  EXPECT_EQ(entities->GetComponent<Quor::Children>(a)->Next.num, c);
  EXPECT_EQ(recorder.Of(b).front(), "-Children 3 parent=1") << "detached first";
  EXPECT_EQ(recorder.Of(b).back(), "destroyed 3");

  entities->DestroyEntityNow(a);  // the first child: c becomes first
  EXPECT_EQ(ChildrenOf(p), (std::vector<u64>{c}));
  entities->DestroyEntityNow(c);  // the last: p is no parent any more
  EXPECT_FALSE(entities->HasComponent<Quor::Parent>(p));
  EXPECT_TRUE(entities->EntityExists(p));
}

TEST_F(EntityManagerTest, AnEntityQueuedTwiceIsDestroyedOnce) {
  const u64 p = Create(1);
  const u64 child = Create(2);
  Attach(p, child);
  // The three calls ask for the child, then the child and p, then the child and p again: five
  // requests for two entities. The flush must destroy each once and pass over an id that is
  // already gone.
  entities->DestroyEntity(child);
  entities->DestroyEntity(p);  // queues the child again
  entities->DestroyEntity(p);
  EventRecorder recorder(world);
  entities->FlushDestroyedEntities();
  EXPECT_EQ(recorder.Of(child).back(), "destroyed 2");
  int destroyedEvents = 0;
  for (const auto& e : recorder.events) destroyedEvents += e.rfind("destroyed", 0) == 0;
  EXPECT_EQ(destroyedEvents, 2);
}

TEST_F(EntityManagerTest, ADestructionHandlerMayQueueMoreAndTheFlushTakesThemToo) {
  const u64 a = Create(1);
  const u64 b = Create(2);
  struct Chain {
    // A plain function with a context pointer, so it cannot see the locals a and b; the ids 1 and
    // 2 are written out and the fixture comes in through the context.
    static bool OnDestroyed(void* context, Zolt::EntityDestroyed e) {
      auto* fixture = static_cast<EntityManagerTest*>(context);
      if (e.entity == 1) fixture->entities->DestroyEntity(2);
      return false;
    }
  };
  // The same pair of function and fixture must be unsubscribed before the test ends, or later
  // destructions would call into a fixture that no longer exists.
  Core::Event::Subscribe<Zolt::EntityDestroyed>(&Chain::OnDestroyed, this);
  entities->DestroyEntity(a);
  entities->FlushDestroyedEntities();
  Core::Event::Unsubscribe<Zolt::EntityDestroyed>(&Chain::OnDestroyed, this);
  EXPECT_FALSE(entities->EntityExists(a));
  // Entity b was queued only from inside the handler, while the flush was already running, so its
  // end shows that the flush looks at the queue anew.
  EXPECT_FALSE(entities->EntityExists(b));
  EXPECT_TRUE(entities->PendingDestroy().empty());
}

// ---- Cloning ----

TEST_F(EntityManagerTest, ACloneCopiesNameTagLayerAndValuesUnderItsOwnId) {
  const u64 source = Create(1, "orc");
  ASSERT_TRUE(entities->AddComponent<Label>(source));
  entities->GetComponent<Label>(source)->text = "grr";
  entities->GetComponent<Entity>(source)->Tag = "Enemy";
  entities->GetComponent<Entity>(source)->Layer = 3;
  EventRecorder recorder(world);
  const u64 copy = entities->CloneEntity(source, 42);
  ASSERT_EQ(copy, 42u);
  EXPECT_EQ(ArchetypeOf(copy), ArchetypeOf(source));
  const Entity* e = entities->GetComponent<Entity>(copy);
  EXPECT_EQ(e->id, 42u);
  EXPECT_EQ(e->Name, "orc");
  EXPECT_EQ(e->Tag, "Enemy");
  EXPECT_EQ(e->Layer, 3u);
  // Copying the Entity component as it stands would bring along the source's id and location; the
  // copy must refer to its own table entry.
  EXPECT_EQ(e->Location(), entities->entityTable.Find(42));
  EXPECT_EQ(entities->GetComponent<Label>(copy)->text, "grr");
  // A clone differs from a plain creation here: its values are in place before the first event,
  // and Entity is announced as an added type.
  EXPECT_EQ(recorder.events,
            (Strings{"created 42 name=orc", "+Entity 42 name=orc", "+Label 42 text=grr"}))
      << "created with its values, then every type added, Entity first";
  EXPECT_NE(entities->CloneEntity(source), 0u) << "id 0 asks for a new GUID";
}

TEST_F(EntityManagerTest, CloningAParentOfThreeCopiesTheHierarchyInOrder) {
  const u64 root = Create(1, "root");
  const u64 a = Create(2, "a");
  const u64 b = Create(3, "b");
  const u64 c = Create(4, "c");
  Attach(root, c);
  Attach(root, b);
  Attach(root, a);  // a, b, c
  // Only b has Position, so its copy lives in another archetype than those of a and c and must
  // still come second in the list.
  ASSERT_TRUE(entities->AddComponent<Position>(b));
  entities->GetComponent<Position>(b)->x = 7.0f;

  EventRecorder recorder(world);
  const u64 copy = entities->CloneEntity(root);
  ASSERT_NE(copy, 0u);
  const std::vector<u64> copies = ChildrenOf(copy);
  ASSERT_EQ(copies.size(), 3u);
  Strings names;
  for (u64 id : copies) {
    EXPECT_NE(id, a);
    EXPECT_NE(id, b);
    EXPECT_NE(id, c);
    names.push_back(entities->GetComponent<Entity>(id)->Name);
  }
  EXPECT_EQ(names, (Strings{"a", "b", "c"}));
  // The last copy has to end the new list; a link taken over from the source would lead back into
  // the old family.
  EXPECT_EQ(entities->GetComponent<Quor::Children>(copies.back())->Next.num, 0u);
  EXPECT_EQ(entities->GetComponent<Position>(copies[1])->x, 7.0f);
  EXPECT_EQ(ChildrenOf(root), (std::vector<u64>{a, b, c})) << "the source is untouched";
  EXPECT_FALSE(entities->HasComponent<Quor::Children>(copy)) << "the root copy is top-level";

  int created = 0;
  // The comparison adds 1 or 0. Four is the root and three children, so no child was copied twice.
  for (const auto& e : recorder.events) created += e.rfind("created", 0) == 0;
  EXPECT_EQ(created, 4) << "four new entities";
  EXPECT_EQ(recorder.Of(copies[0]).front(), "created " + std::to_string(copies[0]) + " name=a");
}

TEST_F(EntityManagerTest, CloningAChildMakesATopLevelCopyAndLeavesTheFamilyAlone) {
  const u64 p = Create(1);
  const u64 older = Create(2);
  const u64 child = Create(3, "kid");
  Attach(p, older);
  Attach(p, child);  // child, older
  EventRecorder recorder(world);
  const u64 copy = entities->CloneEntity(child);
  ASSERT_NE(copy, 0u);
  EXPECT_FALSE(entities->HasComponent<Quor::Children>(copy));
  EXPECT_EQ(entities->GetComponent<Entity>(copy)->Name, "kid");
  EXPECT_EQ(ChildrenOf(p), (std::vector<u64>{child, older}));
  const std::string id = std::to_string(copy);
  // The copy starts with the source's Children component, naming parent 1, and loses it before
  // CloneEntity returns. Subscribers therefore see a link for a moment that the parent's own list
  // never contains.
  EXPECT_EQ(recorder.Of(copy),
            (Strings{"created " + id + " name=kid", "+Entity " + id + " name=kid",
                     "+Children " + id + " parent=1", "-Children " + id + " parent=1"}));
}

TEST_F(EntityManagerTest, CloningAPrefabMasterMakesAnInstanceNamingTheMaster) {
  const u64 master = Create(1, "crate");
  const u64 part = Create(2, "lid");
  Attach(master, part);
  ASSERT_TRUE(entities->AddComponent<Zolt::MasterPrefab>(master));
  ASSERT_TRUE(entities->AddComponent<Zolt::MasterPrefabChild>(part));
  EventRecorder recorder(world);
  const u64 instance = entities->CloneEntity(master);
  ASSERT_NE(instance, 0u);
  EXPECT_FALSE(entities->HasComponent<Zolt::MasterPrefab>(instance));
  ASSERT_TRUE(entities->HasComponent<Zolt::PrefabInstance>(instance));
  // The instance refers to its master by id, set only after the component was added, as the last
  // event below shows.
  EXPECT_EQ(entities->GetComponent<Zolt::PrefabInstance>(instance)->Entity.num, master);
  const std::vector<u64> parts = ChildrenOf(instance);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_FALSE(entities->HasComponent<Zolt::MasterPrefabChild>(parts[0]));
  EXPECT_EQ(entities->GetComponent<Entity>(parts[0])->Name, "lid");
  EXPECT_TRUE(entities->HasComponent<Zolt::MasterPrefab>(master)) << "the master stays";
  const std::string id = std::to_string(instance);
  const Strings mine = recorder.Of(instance);
  // Without this guard, a list shorter than two would make the unsigned index below wrap round to
  // a huge number.
  ASSERT_GE(mine.size(), 2u);
  EXPECT_EQ(mine[mine.size() - 2], "-MasterPrefab " + id);
  EXPECT_EQ(mine.back(), "+PrefabInstance " + id + " of=0") << "announced before it is set";
}

// ---- Clear ----

TEST_F(EntityManagerTest, ClearEmptiesTheWorldSilentlyAndANewEntityStartsAtRowZero) {
  // The world gets entities in two archetypes and one destruction still queued, so Clear has rows,
  // ids and the queue to empty.
  const u64 a = Create(1, "a");
  const u64 b = Create(2, "b");
  ASSERT_TRUE(entities->AddComponent<Label>(b));
  entities->DestroyEntity(a);
  const std::size_t archetypeCount = entities->archetypes.size();
  EventRecorder recorder(world);
  entities->Clear();
  // Clear publishes neither removals nor destructions, not even for the queued entity, so a
  // subscriber that keeps its own record of entities is not told.
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_FALSE(entities->EntityExists(a));
  EXPECT_FALSE(entities->EntityExists(b));
  EXPECT_TRUE(entities->PendingDestroy().empty());
  EXPECT_EQ(entities->archetypes.size(), archetypeCount) << "archetypes stay";
  Zolt::Archetype* base = entities->GetBaseArchetype();
  EXPECT_EQ(base->storage.Live(), 0u);

  // Id 1 was in use and queued for destruction before Clear. Taking it again succeeds only if the
  // table has forgotten it, and the default name below shows that nothing of "a" remains.
  const u64 fresh = base->CreateEntity(1);
  ASSERT_EQ(fresh, 1u) << "the old id is free again";
  EXPECT_EQ(entities->entityTable.Find(fresh)->row, 0);
  EXPECT_EQ(base->storage.Live(), 1u);
  EXPECT_EQ(entities->GetComponent<Entity>(fresh)->Name, "Entity");
}

}  // namespace
