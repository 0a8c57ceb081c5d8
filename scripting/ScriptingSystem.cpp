// The scripting system: runtime start and stop, the per-frame passes, the lifecycle and contact
// handlers, the play-start binding and the reload.
#include "scripting/ScriptingSystem.h"

#include <string>
#include <utility>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "core/Log.h"
#include "core/WindowEvents.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "ecs/WorldEvents.h"
#include "physics/PhysicsEvents.h"
#include "resources/ResourceManager.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptEvents.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

using MonoWrapper::MonoInstance;
using MonoWrapper::ScriptVar;

using ScriptQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Script>, Zolt::Tags<>, Zolt::StandardExclusions>;

Zolt::World* World() { return ScriptLink().world; }

// The ids of the script query's entities, in query order, taken before any C# call.
std::vector<u64> ScriptEntities() {
  std::vector<u64> ids;
  Zolt::World* world = World();
  if (world == nullptr) return ids;
  ScriptQuery* query = world->entityManager.GetQuery<ScriptQuery>();
  if (query == nullptr) return ids;
  query->ForEach([&ids](const Zolt::Entity& e, Script&) { ids.push_back(e.id); });
  return ids;
}

// The Script of entity `id` while it still belongs to the script query (alive, not disabled, not
// in a disabled sub-scene, not a prefab master); null otherwise.
Script* QueryScript(u64 id) {
  Zolt::World* world = World();
  if (world == nullptr) return nullptr;
  if (Zolt::World::HasComponent<Zolt::Disabled>(world, id) || Zolt::World::HasComponent<Zolt::SceneDisabled>(world, id) ||
      Zolt::World::HasComponent<Zolt::MasterPrefab>(world, id) ||
      Zolt::World::HasComponent<Zolt::MasterPrefabChild>(world, id)) {
    return nullptr;
  }
  return Zolt::World::GetComponent<Script>(world, id);
}

// The Script of a live entity, whatever its tags; null when it has none.
Script* AnyScript(u64 id) {
  Zolt::World* world = World();
  return world != nullptr ? Zolt::World::GetComponent<Script>(world, id) : nullptr;
}

using FetchScript = Script* (*)(u64);

// Runs `f(script, slot)` for each slot of entity `id`, fetching the Script again before each slot
// (a call inside `f` may have moved or ended it); stops when the entity left (`fetch` gives null),
// the slots ran out, or `f` returns false. After a C# call `f` must not touch what it was given.
template <typename F>
void ForEachSlot(u64 id, FetchScript fetch, F&& f) {
  for (std::size_t i = 0;; ++i) {
    Script* script = fetch(id);
    if (script == nullptr || i >= script->Scripts.size()) return;
    if (!f(*script, script->Scripts[i])) return;
  }
}

// Runs `f(script, slot)` for each slot of each entity of the script query, in place: the walk
// takes the rows live when it starts, and while it runs they stay where they are (rows made
// meanwhile are not walked; rows deleted meanwhile are skipped). After a call an entity may have
// left its row (moved to another archetype, disabled, destroyed): its Script is then fetched by
// id for its remaining slots, and an entity that left the query gets no further call. `f`
// returns false to end the entity's slots. After a C# call `f` must not touch what it was given.
template <typename F>
void WalkScriptQuery(F&& f) {
  Zolt::World* world = World();
  ScriptQuery* query = world != nullptr ? world->entityManager.GetQuery<ScriptQuery>() : nullptr;
  if (query == nullptr) return;
  query->ForEach([&f](const Zolt::Entity& e, Script& inPlace) {
    const u64 id = e.id;
    for (std::size_t i = 0;; ++i) {
      Script* script = e.IsDestroyed() ? QueryScript(id) : &inPlace;
      if (script == nullptr || i >= script->Scripts.size()) return;
      if (!f(*script, script->Scripts[i])) return;
    }
  });
}

// Makes the object again when the instance waits for one or was left on an older generation.
void EnsureCurrent(MonoInstance& instance) {
  const bool stale = instance.object != nullptr && !instance.IsValid() && MonoWrapper::scriptImage != nullptr;
  if (instance.createPending || stale) instance.Recreate();
}

// The call pattern on one slot: the object is made again first when it waits for one or was
// left on an older generation (EnsureCurrent); then nothing unless the instance is valid. The
// validity is looked at once on the usual path.
bool Call(ScriptBase& slot, const char* method, void** args = nullptr) {
  MonoInstance& instance = slot.Instance;
  const bool valid = instance.IsValid();
  if (instance.createPending || (!valid && instance.object != nullptr && MonoWrapper::scriptImage != nullptr)) {
    instance.Recreate();
    return instance.CallMethod(method, args);
  }
  return valid && MonoWrapper::CallVirtual(instance.object, method, args);
}

// Sets the slot object's "_gameObj" to a new GameObj of `entity`.
void BindGameObj(ScriptBase& slot, u64 entity) {
  if (!slot.Instance.IsValid()) return;
  MonoObject* self = MonoWrapper::MakeGameObj(entity);
  if (self != nullptr) MonoWrapper::SetFieldValue(slot.Instance.object, "_gameObj", self);
}

// True when `id` names a live entity or a registered asset.
bool NamesSomething(u64 id) {
  Zolt::World* world = World();
  if (id != 0 && world != nullptr && world->entityManager.EntityExists(id)) return true;
  ResourceManager* resources = ResourceManager::Active();
  return id != 0 && resources != nullptr && resources->FindResource(id) != nullptr;
}

std::string EntityName(u64 id) {
  Zolt::World* world = World();
  const Zolt::Entity* e = world != nullptr ? Zolt::World::GetComponent<Zolt::Entity>(world, id) : nullptr;
  return e != nullptr ? e->Name : std::string();
}

// The play-start binding of one slot: its GameObj fields (unknown ids reported and reset), its
// Transform arrays, then "_gameObj".
void BindSlot(u64 entity, ScriptBase& slot) {
  MonoInstance& instance = slot.Instance;
  if (!instance.IsValid()) return;
  MonoObject* object = instance.object;
  MonoClass* klass = mono_object_get_class(object);
  for (auto& [name, var] : instance.fields) {
    if (var.Type != ScriptVar::CLASS) continue;
    MonoClassField* field = mono_class_get_field_from_name(klass, name.c_str());
    if (field == nullptr) continue;
    char* rawType = mono_type_get_name(mono_field_get_type(field));
    const std::string type = rawType != nullptr ? rawType : "";
    if (rawType != nullptr) mono_free(rawType);
    const std::string where = EntityName(entity) + " | " + slot.className + " | " + name;
    if (type == "Quor.GameObj[]" || type == "Quor.Transform[]") {
      MonoArray* array = nullptr;
      mono_field_get_value(object, field, &array);
      const uintptr_t length = array != nullptr ? mono_array_length(array) : 0;
      for (std::size_t i = 0; i < var.values.size(); ++i) {
        const u64* id = std::get_if<u64>(&var.values[i]);
        if (id == nullptr) continue;
        if (type == "Quor.GameObj[]") {
          if (NamesSomething(*id)) continue;
          Core::Log::App()->warn("{0}[{1}] has unassigned/invalid gameobj/prefabs/scene", where, i);
          var.values[i] = u64(0);
          if (i < length) MonoWrapper::SetArrayElement(array, i, MonoWrapper::MakeGameObj(0));
        } else if (i < length && World() != nullptr && Zolt::World::HasComponent<Transform>(World(), *id)) {
          MonoWrapper::SetArrayElement(array, i, MonoWrapper::MakeWrapper("Transform", *id));
        }
      }
    } else if (type == "Quor.GameObj") {
      const u64* id = var.values.empty() ? nullptr : std::get_if<u64>(&var.values.front());
      if (id != nullptr && NamesSomething(*id)) continue;
      Core::Log::App()->warn("{0} has unassigned/invalid gameobj/prefabs/scene", where);
      if (var.values.empty()) {
        var.values.emplace_back(u64(0));
      } else {
        var.values.front() = u64(0);
      }
      mono_field_set_value(object, field, MonoWrapper::MakeGameObj(0));
    }
  }
  BindGameObj(slot, entity);
}

// The start lifecycle of one entity at play start: every slot's Awake, then (an active Script)
// OnEnable and Start slot by slot.
void StartLifecycle(u64 id) {
  ForEachSlot(id, &QueryScript, [](Script&, ScriptBase& slot) {
    slot.awoken = true;
    Call(slot, "Awake");
    return true;
  });
  for (std::size_t i = 0;; ++i) {
    Script* script = QueryScript(id);
    if (script == nullptr || !script->isActive || i >= script->Scripts.size()) return;
    if (!script->Scripts[i].Active) continue;
    Call(script->Scripts[i], "OnEnable");
    script = QueryScript(id);
    if (script == nullptr || i >= script->Scripts.size()) return;
    script->Scripts[i].started = true;
    Call(script->Scripts[i], "Start");
  }
}

// Enabling (and a new entity in a running simulation): for each slot, "_gameObj", Awake once,
// Start once (an active slot of an active Script), OnEnable (an active slot of an active Script).
void EnableLifecycle(u64 id, bool recreate) {
  for (std::size_t i = 0;; ++i) {
    Script* script = AnyScript(id);
    if (script == nullptr || i >= script->Scripts.size()) return;
    ScriptBase* slot = &script->Scripts[i];
    if (recreate) {
      // A new entity's slot gets its own object and a lifecycle of its own. A copy's instance is
      // an alias of the source's object: its current field values are taken first, so the copy
      // starts from the source as it is now, not as it was saved.
      slot->Instance.ReadFieldValues();
      slot->Instance.Recreate();
      slot->awoken = false;
      slot->started = false;
    }
    EnsureCurrent(slot->Instance);
    BindGameObj(*slot, id);
    if (!slot->awoken) {
      slot->awoken = true;
      Call(*slot, "Awake");
      script = AnyScript(id);
      if (script == nullptr || i >= script->Scripts.size()) return;
      slot = &script->Scripts[i];
    }
    if (!script->isActive || !slot->Active) continue;
    if (!slot->started) {
      slot->started = true;
      Call(*slot, "Start");
      script = AnyScript(id);
      if (script == nullptr || i >= script->Scripts.size()) return;
      slot = &script->Scripts[i];
      if (!script->isActive || !slot->Active) continue;
    }
    Call(*slot, "OnEnable");
  }
}

// The system of a handler's context.
ScriptingSystem& Self(void* context) { return *static_cast<ScriptingSystem*>(context); }

}  // namespace

// ---- Passes ---------------------------------------------------------------------------------------

void ScriptingSystem::CreationPass() {
  WalkScriptQuery([](Script&, ScriptBase& slot) {
    if (slot.Instance.createPending) slot.Instance.Recreate();
    return true;
  });
}

void ScriptingSystem::CallOnActiveSlots(const char* method) {
  const MonoWrapper::ManagedRegion region;
  WalkScriptQuery([method](Script& script, ScriptBase& slot) {
    if (!script.isActive) return false;
    if (slot.Active) Call(slot, method);
    return true;
  });
}

// ---- System ---------------------------------------------------------------------------------------

ScriptingSystem::ScriptingSystem(ScriptingLink link) : m_Link(std::move(link)), m_Watcher(m_Link) {}

ScriptingSystem::~ScriptingSystem() = default;

bool ScriptingSystem::Simulating() const { return m_StartingPlay || m_Link.SimulationRuns(); }

void ScriptingSystem::Init() {
  SetScriptLink(m_Link);
  const ScriptingLink* link = &ScriptLink();
  MonoWrapper::SetEditorShownQuery([link] { return link->EditorShown(); });
  if (MonoWrapper::StartRuntime()) {
    CompileScripts();
    RegisterInternalCalls();
  }
  m_Subscriptions.Add<PlayInit>(&OnPlayInit, this);
  m_Subscriptions.Add<StopInit>(&OnStopInit, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Script>>(
      [](void* c, Zolt::ComponentAdded<Script> e) { return OnScriptAdded(c, e.entity); }, this);
  m_Subscriptions.Add<CollisionEnter>(
      [](void* c, CollisionEnter e) { return Self(c).OnContact(e.entityA, e.entityB, "OnCollisionEnter"), false; }, this);
  m_Subscriptions.Add<CollisionStay>(
      [](void* c, CollisionStay e) { return Self(c).OnContact(e.entityA, e.entityB, "OnCollisionStay"), false; }, this);
  m_Subscriptions.Add<CollisionExit>(
      [](void* c, CollisionExit e) { return Self(c).OnContact(e.entityA, e.entityB, "OnCollisionExit"), false; }, this);
  m_Subscriptions.Add<TriggerEnter>(
      [](void* c, TriggerEnter e) { return Self(c).OnContact(e.entityA, e.entityB, "OnTriggerEnter"), false; }, this);
  m_Subscriptions.Add<TriggerStay>(
      [](void* c, TriggerStay e) { return Self(c).OnContact(e.entityA, e.entityB, "OnTriggerStay"), false; }, this);
  m_Subscriptions.Add<TriggerExit>(
      [](void* c, TriggerExit e) { return Self(c).OnContact(e.entityA, e.entityB, "OnTriggerExit"), false; }, this);
  m_Subscriptions.Add<ReloadScript>(&ReloadScripts, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Zolt::Disabled>>(
      [](void* c, Zolt::ComponentAdded<Zolt::Disabled> e) { return OnDisabledAdded(c, e.entity); }, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Zolt::Disabled>>(
      [](void* c, Zolt::ComponentRemoved<Zolt::Disabled> e) { return OnDisabledRemoved(c, e.entity); }, this);
  m_Subscriptions.Add<Zolt::EntityCreated>(
      [](void* c, Zolt::EntityCreated e) { return OnEntityCreated(c, e.entity); }, this);
  m_Subscriptions.Add<WindowActiveEvent>(&ScriptSourceWatcher::OnWindowActive<WindowActiveEvent>, &m_Watcher);
}

void ScriptingSystem::Shutdown() {
  m_Subscriptions.Clear();
  if (MonoWrapper::RuntimeKeptForProcess()) {
    MonoWrapper::UnloadScriptDomain();
  } else {
    MonoWrapper::StopRuntime();
  }
  MonoWrapper::SetEditorShownQuery({});
  SetScriptLink({});
}

void ScriptingSystem::Update() {
  CreationPass();
  if (!m_Link.SimulationRuns()) return;
  CallOnActiveSlots("Update");
  CallOnActiveSlots("LateUpdate");
}

// ---- Handlers -------------------------------------------------------------------------------------

bool ScriptingSystem::OnPlayInit(void* context, PlayInit) {
  ScriptingSystem& self = Self(context);
  self.m_StartingPlay = true;
  CreationPass();
  for (u64 id : ScriptEntities()) {
    ForEachSlot(id, &QueryScript, [id](Script&, ScriptBase& slot) {
      BindSlot(id, slot);
      return true;
    });
    StartLifecycle(id);
  }
  self.m_StartingPlay = false;
  return false;
}

bool ScriptingSystem::OnStopInit(void*, StopInit) {
  for (u64 id : ScriptEntities()) {
    // Slot by slot: OnDisable, then OnDestroy (the slot is fetched again between the two).
    for (std::size_t i = 0;; ++i) {
      Script* script = QueryScript(id);
      if (script == nullptr || i >= script->Scripts.size()) break;
      Call(script->Scripts[i], "OnDisable");
      script = QueryScript(id);
      if (script == nullptr || i >= script->Scripts.size()) break;
      Call(script->Scripts[i], "OnDestroy");
    }
  }
  return false;
}

bool ScriptingSystem::OnScriptAdded(void* context, u64 entity) {
  const bool simulating = Self(context).Simulating();
  ForEachSlot(entity, &AnyScript, [entity, simulating](Script&, ScriptBase& slot) {
    if (!slot.Instance.IsValid()) return true;
    BindGameObj(slot, entity);
    if (simulating && !slot.awoken) {
      slot.awoken = true;
      Call(slot, "Awake");
    }
    return true;
  });
  return false;
}

bool ScriptingSystem::OnDisabledAdded(void* context, u64 entity) {
  if (!Self(context).Simulating()) return false;
  ForEachSlot(entity, &AnyScript, [](Script&, ScriptBase& slot) {
    Call(slot, "OnDisable");
    return true;
  });
  return false;
}

bool ScriptingSystem::OnDisabledRemoved(void* context, u64 entity) {
  ScriptingSystem& self = Self(context);
  if (!self.Simulating()) return false;
  if (self.m_Link.sceneManager != nullptr && self.m_Link.sceneManager->switching) return false;
  EnableLifecycle(entity, false);
  return false;
}

bool ScriptingSystem::OnEntityCreated(void* context, u64 entity) {
  if (!Self(context).Simulating() || AnyScript(entity) == nullptr) return false;
  EnableLifecycle(entity, true);
  return false;
}

void ScriptingSystem::OnContact(u64 a, u64 b, const char* method) {
  const u64 pair[2][2] = {{a, b}, {b, a}};
  for (const auto& [self, other] : pair) {
    ForEachSlot(self, &AnyScript, [other = other, method](Script& script, ScriptBase& slot) {
      if (!script.isActive) return false;
      if (!slot.Active) return true;
      EnsureCurrent(slot.Instance);
      if (!slot.Instance.IsValid()) return true;
      MonoObject* gameObj = MonoWrapper::MakeGameObj(other);
      void* args[1] = {gameObj};
      Call(slot, method, args);
      return true;
    });
  }
}

bool ScriptingSystem::ReloadScripts(void*, ReloadScript) {
  for (u64 id : ScriptEntities()) {
    ForEachSlot(id, &QueryScript, [](Script&, ScriptBase& slot) {
      slot.Instance.ReadFieldValues();
      return true;
    });
  }
  CompileScripts();
  ++MonoWrapper::assemblyGeneration;
  for (u64 id : ScriptEntities()) {
    ForEachSlot(id, &QueryScript, [id](Script&, ScriptBase& slot) {
      slot.Instance.Recreate();
      BindGameObj(slot, id);
      return true;
    });
  }
  return false;
}

}  // namespace Quor
