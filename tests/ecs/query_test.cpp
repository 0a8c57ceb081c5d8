// Cached queries on the calling thread: matching archetypes made before and after the query,
// exclusions and required tags, the cache (one object per query type, also for two types with
// the same masks), ForEach while the functor creates archetypes, moves or destroys entities or
// creates rows in the archetype being walked, and the sequential QueryIterator.
#include "ecs/Query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecs/QueryIterator.h"
#include "ecs/World.h"
#include "tests/ecs/support/WorldFixture.h"

namespace {

using Zolt::Components;
using Zolt::Entity;
using Zolt::Exclude;
using Zolt::Tags;
using ZoltTest::Label;
using ZoltTest::Position;
using ZoltTest::Velocity;
using ZoltTest::WorldFixture;
using Strings = std::vector<std::string>;

using Positions = Zolt::Query<Components<const Entity, Position>>;
using PositionsUnfiltered =
    Zolt::Query<Components<const Entity, Position>, Tags<>, Zolt::NoExclusions>;
using Selected = Zolt::Query<Components<Entity>, Tags<Tag_Selected>, Zolt::NoExclusions>;

// Builds small worlds of named entities and compares the names a query yields with an expected
// list. Make creates an entity in the base archetype and then adds its components and tags in one
// step, so the order of Make calls decides the order of archetypes and rows, and with it the
// expected names. Visit runs one ForEach over a query taken from the entity manager's cache. Tests
// that change the world inside a functor look twice: at what the running pass saw, and at what
// storage and the next pass hold once it has ended.
class QueryTest : public WorldFixture {
protected:
  // An entity named `name` with the given components.
  u64 Make(u64 id, const std::string& name, const Zolt::DescriptorList& components,
           const Zolt::DescriptorList& tags = {}) {
    const u64 e = Create(id, name);
    EXPECT_TRUE(entities->AddComponents(e, components, tags));
    return e;
  }

  // The names of the entities a ForEach over Q visits, in visiting order.
  template <typename Q>
  Strings Visit() {
    Strings names;
    // The functor's parameters fix what Q may be: its list has to be Entity, then Position. Q's
    // types must be registered, because the returned pointer is used unchecked.
    entities->GetQuery<Q>()->ForEach(
        [&names](const Entity& e, Position&) { names.push_back(e.Name); });
    return names;
  }

  const Zolt::ComponentTypeDescriptor* position = &Zolt::DescriptorOf<Position>();
  const Zolt::ComponentTypeDescriptor* label = &Zolt::DescriptorOf<Label>();
  const Zolt::ComponentTypeDescriptor* velocity = &Zolt::DescriptorOf<Velocity>();
  const Zolt::ComponentTypeDescriptor* disabled = &Zolt::DescriptorOf<Zolt::Disabled>();
};

TEST_F(QueryTest, AQueryFindsArchetypesMadeBeforeItAndIsOfferedThoseMadeAfter) {
  Make(1, "p", {position});
  Make(2, "l", {label});
  Positions* q = entities->GetQuery<Positions>();
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->GetArchetypes()->size(), 1u);
  Make(3, "pl", {position, label});  // a new matching archetype
  Make(4, "v", {velocity});          // a new one that does not match
  EXPECT_EQ(q->GetArchetypes()->size(), 2u);
  EXPECT_EQ(Visit<Positions>(), (Strings{"p", "pl"})) << "archetypes in the order they came";
  EXPECT_EQ(entities->GetQuery<Positions>(), q) << "one cached object per query type";
  // Three requests so far (the first, the one inside Visit and the one above) share a single key.
  EXPECT_EQ(entities->queryKeys.size(), 1u);
}

TEST_F(QueryTest, TwoQueryTypesWithTheSameMasksEachGetTheirOwnCompleteQuery) {
  using Writable = Zolt::Query<Components<Entity, Position>>;
  Make(1, "a", {position});
  Positions* reading = entities->GetQuery<Positions>();
  Writable* writing = entities->GetQuery<Writable>();
  ASSERT_NE(writing, nullptr);
  EXPECT_NE(static_cast<Zolt::QueryBase*>(writing), static_cast<Zolt::QueryBase*>(reading));
  EXPECT_EQ(entities->queryKeys.size(), 1u) << "one key for both";
  Make(2, "b", {position, label});  // offered to both
  // Compares the lists' contents, order included: both queries must hold {position} and then
  // {position, label}.
  EXPECT_EQ(*writing->GetArchetypes(), *reading->GetArchetypes());
  EXPECT_EQ(entities->GetQuery<Writable>(), writing);
  Strings names;
  writing->ForEach([&names](Entity& e, Position&) { names.push_back(e.Name); });
  EXPECT_EQ(names, (Strings{"a", "b"}));
}

TEST_F(QueryTest, TheStandardExclusionsHideDisabledAndPrefabMastersUntilTheTagGoes) {
  const u64 off = Make(1, "off", {position}, {disabled});
  Make(2, "on", {position});
  Make(3, "master", {position}, {&Zolt::DescriptorOf<Zolt::MasterPrefab>()});
  Make(4, "part", {position}, {&Zolt::DescriptorOf<Zolt::MasterPrefabChild>()});
  Make(5, "hidden", {position}, {&Zolt::DescriptorOf<Zolt::SceneDisabled>()});
  EXPECT_EQ(Visit<Positions>(), Strings{"on"});
  EXPECT_EQ(Visit<PositionsUnfiltered>().size(), 5u) << "no exclusions: every one";

  ASSERT_TRUE(entities->RemoveComponent<Zolt::Disabled>(off));
  // Without the tag, "off" moves into the archetype that already holds "on", behind its row; hence
  // this order, although "off" has the lower id.
  EXPECT_EQ(Visit<Positions>(), (Strings{"on", "off"}));
}

TEST_F(QueryTest, ARequiredTagSelectsExactlyTheEntitiesThatCarryIt) {
  const Zolt::ComponentTypeDescriptor* selected = &Zolt::DescriptorOf<Tag_Selected>();
  Make(1, "a", {}, {selected});
  Make(2, "b", {position}, {selected, disabled});  // no exclusions: still selected
  Make(3, "c", {position});
  Make(4, "d", {});
  Strings names;
  // Selected names no component besides Entity, so "a", which has the tag and nothing else,
  // matches, while "d" in the base archetype and "c" do not.
  entities->GetQuery<Selected>()->ForEach([&names](Entity& e) { names.push_back(e.Name); });
  EXPECT_EQ(names, (Strings{"a", "b"}));
}

TEST_F(QueryTest, TheFunctorGetsTheRowsComponentsInListOrderAndItsWritesStay) {
  using Q = Zolt::Query<Components<Label, const Entity, Position>>;
  const u64 a = Make(1, "a", {label, position});
  const u64 b = Make(2, "b", {position, label});
  entities->GetComponent<Position>(b)->x = 2.0f;
  entities->GetQuery<Q>()->ForEach([](Label& l, const Entity& e, Position& p) {
    // The text is built before x grows: b starts at 2, so it reads "b2", and its x ends at 12.
    // Entity a keeps its initial x of 0 and reads "a0".
    l.text = e.Name + std::to_string(static_cast<int>(p.x));
    p.x += 10.0f;
  });
  EXPECT_EQ(entities->GetComponent<Label>(a)->text, "a0");
  EXPECT_EQ(entities->GetComponent<Label>(b)->text, "b2");
  EXPECT_EQ(entities->GetComponent<Position>(b)->x, 12.0f);
}

TEST_F(QueryTest, ANewMatchingArchetypeMadeDuringTheWalkIsWalkedByTheNextPass) {
  Make(1, "first", {position});
  Positions* q = entities->GetQuery<Positions>();
  const Zolt::DescriptorList fillers{
      &Zolt::DescriptorOf<ZoltTest::Filler8>(),  &Zolt::DescriptorOf<ZoltTest::Filler9>(),
      &Zolt::DescriptorOf<ZoltTest::Filler10>(), &Zolt::DescriptorOf<ZoltTest::Filler11>(),
      &Zolt::DescriptorOf<ZoltTest::Filler12>(), &Zolt::DescriptorOf<ZoltTest::Filler13>(),
      &Zolt::DescriptorOf<ZoltTest::Filler14>(), &Zolt::DescriptorOf<ZoltTest::Filler15>()};
  Strings visited;
  // The query's list holds 1 archetype here and reaches 9 inside this single call, so the walk has
  // to stop at the archetypes that were present when it began.
  q->ForEach([&](const Entity& e, Position&) {
    visited.push_back(e.Name);
    // Eight new archetypes that match: the query's list grows (and moves) under the walk.
    for (std::size_t i = 0; i < fillers.size(); ++i) {
      // Ids 100 to 107 are free only on the first call; visiting one of the new archetypes would
      // run the functor again and ask for them twice.
      Make(100 + i, "new", {position, fillers[i]});
    }
  });
  EXPECT_EQ(visited, Strings{"first"});
  EXPECT_EQ(q->GetArchetypes()->size(), 9u);
  EXPECT_EQ(Visit<Positions>().size(), 9u);
}

TEST_F(QueryTest, MovingOrDestroyingEntitiesOfTheWalkedArchetypeWaitsForTheEndOfThePass) {
  for (u64 i = 1; i <= 6; ++i) {
    Make(i, "e" + std::to_string(i), {position});
    entities->GetComponent<Position>(i)->x = static_cast<float>(i);
  }
  Zolt::Archetype* walked = ArchetypeOf(1);
  Strings visited;
  entities->GetQuery<Positions>()->ForEach([&](const Entity& e, Position& p) {
    visited.push_back(e.Name);
    // Copied first, because e refers to the row and the entity may leave that row below.
    const u64 id = e.id;
    if (id == 2) {
      EXPECT_TRUE(entities->AddComponent<Label>(id));  // moves the current entity away
    }
    if (id == 3) entities->DestroyEntityNow(5);  // a row not yet visited
    if (id == 4) {
      EXPECT_TRUE(entities->RemoveComponent<Position>(1));  // a visited one
    }
    // For e2 this still writes through the reference bound before the move, so the old row's
    // memory must last until the pass ends.
    p.y = 1.0f;
  });
  EXPECT_EQ(visited, (Strings{"e1", "e2", "e3", "e4", "e6"}))
      << "every row once, in order; the destroyed row is skipped";
  // Six rows less e1 and e2, which moved to other archetypes, and e5, which was destroyed.
  EXPECT_EQ(walked->storage.Live(), 3u) << "compacted when the pass ended";
  Strings left;
  for (u32 r = 0; r < walked->storage.Live(); ++r) left.push_back(walked->storage.EntityAt(r).Name);
  // Sorted because closing the holes may change the row order, which this test does not rely on.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Strings{"e3", "e4", "e6"}));
  EXPECT_FALSE(entities->EntityExists(5));
  EXPECT_EQ(entities->GetComponent<Entity>(2)->Name, "e2");
  EXPECT_EQ(entities->GetComponent<Position>(2)->x, 2.0f) << "moved with its values";
  // e6 began in row 5 and now lies within rows 0 to 2, so it has been shifted; a lookup by id must
  // still reach its own name and values.
  EXPECT_EQ(entities->GetComponent<Entity>(6)->Name, "e6");
  EXPECT_EQ(entities->GetComponent<Position>(6)->x, 6.0f);
}

TEST_F(QueryTest, RowsCreatedInTheWalkedArchetypeAreVisitedByTheNextPass) {
  Make(1, "a", {position});
  Make(2, "b", {position});
  Zolt::Archetype* walked = ArchetypeOf(1);
  Positions* q = entities->GetQuery<Positions>();
  std::vector<u64> copies;
  q->ForEach([&](const Entity& e, Position&) {
    // Each visited row adds one to the same archetype, so a pass that also walked new rows would
    // never run out of them.
    copies.push_back(entities->CloneEntity(e.id));
    EXPECT_EQ(walked->storage.Live(), 2u) << "not live during the pass";
    EXPECT_NE(entities->GetComponent<Entity>(copies.back()), nullptr) << "but usable";
  });
  EXPECT_EQ(walked->storage.Live(), 4u);
  EXPECT_EQ(Visit<Positions>(), (Strings{"a", "b", "a", "b"}));
}

TEST_F(QueryTest, APassOverNothingCallsNothingAndAQueryBeforeRegistrationIsRefused) {
  int calls = 0;
  Positions* q = entities->GetQuery<Positions>();
  q->ForEach([&calls](const Entity&, Position&) { ++calls; });
  q->ParallelForEach([&calls](const Entity&, Position&) { ++calls; }, {1, 0, 2});
  EXPECT_EQ(calls, 0);

  Zolt::EcsContext unregistered;  // only Zolt::Entity has its id in this registry
  // Position is registered in the fixture's context but not in this one, and the manager answers
  // with null rather than with a query that matches nothing.
  EXPECT_EQ(unregistered.ActiveWorld()->entityManager.GetQuery<Positions>(), nullptr);
}

TEST_F(QueryTest, TheIteratorWalksEveryLiveRowAndSkipsEmptyArchetypes) {
  Make(1, "a", {position});
  const u64 gone = Make(2, "gone", {position, label});
  Make(3, "c", {position, velocity});
  Make(4, "d", {position, velocity});
  entities->DestroyEntityNow(gone);  // its archetype is empty now
  Zolt::QueryIterator it(entities->GetQuery<Positions>());
  Strings names;
  for (it.Begin(); !it.AtEnd(); it.Next()) {
    names.push_back(it.GetEntity().Name);
    // Compares addresses: the iterator must hand out the stored component itself, not a copy.
    EXPECT_EQ(it.Get<Position>(), entities->GetComponent<Position>(it.GetEntity().id));
  }
  EXPECT_EQ(names, (Strings{"a", "c", "d"}));

  Zolt::QueryIterator none(entities->GetQuery<Selected>());
  none.Begin();
  EXPECT_TRUE(none.AtEnd());
}

}  // namespace
