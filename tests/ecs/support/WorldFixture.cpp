// Test helpers for the world operations and queries.
#include "tests/ecs/support/WorldFixture.h"

#include <functional>
#include <sstream>

#include "core/Event.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"

namespace ZoltTest {

using Zolt::DescriptorOf;

// Gives world and query tests a filled type registry, helpers that create and link entities, and a
// recorder that turns world events into lines of text. SetUp installs the hooks, then builds the
// context and registers the types before a test touches the world. Attach writes the sibling links
// that ChildrenOf reads back and checks in both directions. EventRecorder subscribes in its
// constructor and unsubscribes in its destructor; in between, its handlers look values up at the
// moment of the event, so the world it was given has to be alive.
void RegisterTestTypes(Zolt::EcsContext& context) {
  static Zolt::ComponentTypeDescriptor* const table[Zolt::kTypeCount - 1] = {
      &DescriptorOf<Quor::Parent>(),       &DescriptorOf<Quor::Children>(),
      &DescriptorOf<Zolt::PrefabInstance>(), &DescriptorOf<Position>(),
      &DescriptorOf<Label>(),              &DescriptorOf<Velocity>(),
      &DescriptorOf<Health>(),             &DescriptorOf<Filler8>(),
      &DescriptorOf<Filler9>(),          &DescriptorOf<Filler10>(),
      &DescriptorOf<Filler11>(),         &DescriptorOf<Filler12>(),
      &DescriptorOf<Filler13>(),         &DescriptorOf<Filler14>(),
      &DescriptorOf<Filler15>(),         &DescriptorOf<Filler16>(),
      &DescriptorOf<Filler17>(),         &DescriptorOf<Filler18>(),
      &DescriptorOf<Filler19>(),         &DescriptorOf<Filler20>(),
      &DescriptorOf<Filler21>(),         &DescriptorOf<Filler22>(),
      &DescriptorOf<Filler23>(),         &DescriptorOf<Filler24>(),
      &DescriptorOf<Filler25>(),         &DescriptorOf<Zolt::Disabled>(),
      &DescriptorOf<Zolt::SceneDisabled>(), &DescriptorOf<Zolt::MasterPrefab>(),
      &DescriptorOf<Zolt::MasterPrefabChild>(), &DescriptorOf<Tag_Selected>(),
      &DescriptorOf<Zolt::Static>(),
  };
  ASSERT_TRUE(context.registry.RegisterTable(table));
}

void WorldFixture::SetUp() {
  // The world's hierarchy steps (cascades, clones) come from the scene library's hooks.
  Quor::Hierarchy::InstallWorldHooks();
  context = std::make_unique<Zolt::EcsContext>();
  RegisterTestTypes(*context);
  // Both pointers are borrowed from the context and dangle once TearDown resets it.
  world = context->ActiveWorld();
  entities = &world->entityManager;
}

void WorldFixture::TearDown() { context.reset(); }

u64 WorldFixture::Create(u64 id, const std::string& name) {
  Zolt::Archetype* base = entities->GetBaseArchetype();
  EXPECT_NE(base, nullptr);
  // EXPECT only records the failure, so this return keeps the null from being used; callers see id
  // 0.
  if (base == nullptr) return 0;
  const u64 created = base->CreateEntity(id);
  EXPECT_NE(created, 0u);
  if (Zolt::Entity* e = entities->GetComponent<Zolt::Entity>(created)) e->Name = name;
  return created;
}

void WorldFixture::Attach(u64 parent, u64 child) {
  ASSERT_TRUE(entities->AddComponent<Quor::Children>(child));
  // Each access looks the component up again by id, because adding one moves the entity to another
  // archetype and an earlier pointer would be stale.
  entities->GetComponent<Quor::Children>(child)->Parent = parent;
  if (!entities->HasComponent<Quor::Parent>(parent)) {
    ASSERT_TRUE(entities->AddComponent<Quor::Parent>(parent));
  }
  // The new child goes in front; 0 means there is none yet. Attaching 2 and then 3 to 1 leaves
  // Child at 3, 3's Next at 2 and 2's Previous at 3, so ChildrenOf(1) gives 3, 2.
  const u64 first = entities->GetComponent<Quor::Parent>(parent)->Child.num;
  if (first != 0) {
    entities->GetComponent<Quor::Children>(first)->Previous = child;
    entities->GetComponent<Quor::Children>(child)->Next = first;
  }
  entities->GetComponent<Quor::Parent>(parent)->Child = child;
}

std::vector<u64> WorldFixture::ChildrenOf(u64 parent) {
  std::vector<u64> list;
  const Quor::Parent* p = entities->GetComponent<Quor::Parent>(parent);
  if (p == nullptr) return list;
  u64 previous = 0;
  // The limit of 100 ends the walk when the links form a ring; a longer list is cut there.
  for (u64 c = p->Child.num; c != 0 && list.size() < 100;) {
    const Quor::Children* links = entities->GetComponent<Quor::Children>(c);
    EXPECT_NE(links, nullptr) << "child " << c << " has Children";
    if (links == nullptr) break;
    EXPECT_EQ(links->Parent.num, parent) << "child " << c << " names its parent";
    EXPECT_EQ(links->Previous.num, previous) << "child " << c << " names its previous sibling";
    list.push_back(c);
    previous = c;
    c = links->Next.num;
  }
  return list;
}

Zolt::Archetype* WorldFixture::ArchetypeOf(u64 id) {
  // An unknown id gives null. The answer holds until the entity's component set changes.
  const Zolt::EntityLocation* record = entities->entityTable.Find(id);
  return record != nullptr ? record->archetype : nullptr;
}

// ---- EventRecorder ----

namespace {

// What a subscriber prints of entity `id`'s value of T at the moment of the event.
template <typename T>
std::string ValueText(Zolt::World* world, u64 id) {
  std::ostringstream out;
  // The if constexpr chain drops the other branches at compile time, so v->Name need not exist in
  // the other component types.
  if constexpr (std::is_same_v<T, Zolt::Entity>) {
    const auto* v = Zolt::World::GetComponent<T>(world, id);
    if (v == nullptr) return " missing";
    out << " name=" << v->Name;
  } else if constexpr (std::is_same_v<T, Position>) {
    const auto* v = Zolt::World::GetComponent<T>(world, id);
    if (v == nullptr) return " missing";
    out << " x=" << v->x;
  } else if constexpr (std::is_same_v<T, Label>) {
    const auto* v = Zolt::World::GetComponent<T>(world, id);
    if (v == nullptr) return " missing";
    out << " text=" << v->text;
  } else if constexpr (std::is_same_v<T, Quor::Parent>) {
    const auto* v = Zolt::World::GetComponent<T>(world, id);
    if (v == nullptr) return " missing";
    out << " child=" << v->Child.num;
  } else if constexpr (std::is_same_v<T, Quor::Children>) {
    const auto* v = Zolt::World::GetComponent<T>(world, id);
    if (v == nullptr) return " missing";
    out << " parent=" << v->Parent.num;
  } else if constexpr (std::is_same_v<T, Zolt::PrefabInstance>) {
    const auto* v = Zolt::World::GetComponent<T>(world, id);
    if (v == nullptr) return " missing";
    out << " of=" << v->Entity.num;
  } else {
    // Other types (and tags): only whether the entity carries it.
    if (!Zolt::World::HasComponent<T>(world, id)) return " missing";
  }
  return out.str();
}

}  // namespace

// Hides the event types: the handlers of Watch live in a struct local to that function, which the
// destructor could not name.
struct EventRecorder::Subscription {
  std::function<void()> undo;  // unsubscribes
};

template <typename T>
void EventRecorder::Watch(const char* name) {
  // Static functions, one set per T; the recorder travels in the context pointer. A record reads
  // like "+Position 7 x=2", or "+Position 7 missing" if the value cannot be found at that moment.
  struct Handlers {
    static bool Added(void* context, Zolt::ComponentAdded<T> e) {
      auto* r = static_cast<EventRecorder*>(context);
      r->events.push_back(std::string("+") + Name() + " " + std::to_string(e.entity) +
                          ValueText<T>(r->m_World, e.entity));
      return false;
    }
    static bool Removed(void* context, Zolt::ComponentRemoved<T> e) {
      auto* r = static_cast<EventRecorder*>(context);
      r->events.push_back(std::string("-") + Name() + " " + std::to_string(e.entity) +
                          ValueText<T>(r->m_World, e.entity));
      return false;
    }
    // A local class cannot have static data members, so the label sits in a function-local static,
    // one per T and shared by recorders.
    static const char*& Name() {
      static const char* n = "";
      return n;
    }
  };
  Handlers::Name() = name;
  Core::Event::Subscribe<Zolt::ComponentAdded<T>>(&Handlers::Added, this);
  Core::Event::Subscribe<Zolt::ComponentRemoved<T>>(&Handlers::Removed, this);
  m_Watches.push_back(std::make_unique<Subscription>(Subscription{[this] {
    Core::Event::Unsubscribe<Zolt::ComponentAdded<T>>(&Handlers::Added, this);
    Core::Event::Unsubscribe<Zolt::ComponentRemoved<T>>(&Handlers::Removed, this);
  }}));
}

// Component types not listed here, such as Health, leave no record. The string is what shows in
// the log: MasterPrefabChild appears as "PrefabChild".
EventRecorder::EventRecorder(Zolt::World* world) : m_World(world) {
  Watch<Zolt::Entity>("Entity");
  Watch<Quor::Parent>("Parent");
  Watch<Quor::Children>("Children");
  Watch<Zolt::PrefabInstance>("PrefabInstance");
  Watch<Position>("Position");
  Watch<Label>("Label");
  Watch<Velocity>("Velocity");
  Watch<Zolt::Disabled>("Disabled");
  Watch<Zolt::MasterPrefab>("MasterPrefab");
  Watch<Zolt::MasterPrefabChild>("PrefabChild");
  Core::Event::Subscribe<Zolt::EntityCreated>(&OnCreated, this);
  Core::Event::Subscribe<Zolt::EntityDestroyed>(&OnDestroyed, this);
  m_Watches.push_back(std::make_unique<Subscription>(Subscription{[this] {
    Core::Event::Unsubscribe<Zolt::EntityCreated>(&OnCreated, this);
    Core::Event::Unsubscribe<Zolt::EntityDestroyed>(&OnDestroyed, this);
  }}));
}

EventRecorder::~EventRecorder() {
  // The subscriptions carry this object as their context, so they have to end before it does.
  for (auto& w : m_Watches) w->undo();
}

std::vector<std::string> EventRecorder::Of(u64 id) const {
  std::vector<std::string> mine;
  const std::string key = " " + std::to_string(id);
  for (const std::string& e : events) {
    const std::size_t at = e.find(key);
    // The character after the id must be a space or the end: for id 1 the key also occurs in
    // "+Label 12 text=a", where a 2 follows, and that record is left out.
    if (at != std::string::npos &&
        (at + key.size() == e.size() || e[at + key.size()] == ' ')) {
      mine.push_back(e);
    }
  }
  return mine;
}

bool EventRecorder::OnCreated(void* context, Zolt::EntityCreated e) {
  auto* r = static_cast<EventRecorder*>(context);
  r->events.push_back("created " + std::to_string(e.entity) +
                      ValueText<Zolt::Entity>(r->m_World, e.entity));
  return false;
}

bool EventRecorder::OnDestroyed(void* context, Zolt::EntityDestroyed e) {
  auto* r = static_cast<EventRecorder*>(context);
  // Logs the id alone; unlike the other handlers, this one looks up no value.
  r->events.push_back("destroyed " + std::to_string(e.entity));
  return false;
}

}  // namespace ZoltTest
