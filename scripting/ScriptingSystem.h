// Quor::ScriptingSystem, the scripts' frame pass (frame group, after the parenting system).
//
// Init starts the script runtime (once per process), builds and loads the scripts, registers the
// internal calls and subscribes, in this order: PlayInit, StopInit, ComponentAdded<Script>, the
// six contact events, ReloadScript, ComponentAdded<Disabled>, ComponentRemoved<Disabled>,
// EntityCreated, WindowActiveEvent (the source watcher). Every handler returns false. Shutdown
// ends the subscriptions and stops the runtime.
//
// Update, every frame: the creation pass (slots whose instance waits for an object get one), then,
// while the simulation runs, Update on every active slot of every active Script, then LateUpdate
// on the same, so every Update of a frame comes before the first LateUpdate.
//
// Lifecycle: play start binds each slot (its GameObj and Transform fields, "_gameObj") and calls
// all Awakes of an entity, then OnEnable and Start slot by slot; play stop calls OnDisable then
// OnDestroy, slot by slot, on every slot; disabling calls OnDisable; enabling (and a new entity
// while the simulation runs) calls Awake once, Start once and OnEnable; a new Script gets its
// "_gameObj" and, while the simulation runs, Awake once. The start of play counts as running the
// simulation, so entities that scripts make in Awake or Start at play start get their lifecycle
// too.
//
// Safety: a C# call may add or remove components, disable, clone or destroy entities. The
// update passes walk the script query in place (its rows stay where they are while it runs; rows
// made meanwhile are not walked) and fetch the Script by id once its entity has left its row; the
// handlers take the entity ids first and fetch the Script again after each call. An entity that
// left the query (destroyed, disabled) gets no further call, and none is called twice. A slot
// left on an older script generation (its entity was outside the reload) is made again before
// its next call.
//
// Main thread only.
#pragma once
#include <vector>

#include "core/Event.h"
#include "core/Types.h"
#include "ecs/System.h"
#include "scene/PlayEvents.h"
#include "scripting/ScriptEvents.h"
#include "scripting/ScriptSourceWatcher.h"
#include "scripting/ScriptingLink.h"

namespace Quor {

struct Script;
class ScriptBase;

class ScriptingSystem final : public Zolt::System {
public:
  // A system that works with what `link` gives (an empty link: no world, the editor hidden,
  // edit mode). The source watcher is built here.
  explicit ScriptingSystem(ScriptingLink link = {});
  ~ScriptingSystem() override;

  // Installs the link, starts the runtime, builds and loads the scripts, registers the internal
  // calls (once per process) and subscribes the fourteen handlers.
  void Init() override;
  // Ends the subscriptions, then stops the runtime (or, when the process keeps it, unloads the
  // scripts).
  void Shutdown() override;
  // The creation pass, then (simulation running) the Update and LateUpdate passes.
  void Update() override;

  // The ReloadScript handler: keeps every slot's field values, rebuilds and reloads the scripts,
  // raises the generation and makes every object again with the kept values, each bound to its
  // entity. Returns false.
  static bool ReloadScripts(void* context, ReloadScript event);

  // The watcher of "Assets/Scripts/Source/".
  ScriptSourceWatcher& Watcher() { return m_Watcher; }

  // The handlers (context: the system); each returns false.
  static bool OnPlayInit(void* context, ::PlayInit event);
  static bool OnStopInit(void* context, ::StopInit event);
  static bool OnScriptAdded(void* context, u64 entity);
  static bool OnDisabledAdded(void* context, u64 entity);
  static bool OnDisabledRemoved(void* context, u64 entity);
  static bool OnEntityCreated(void* context, u64 entity);
  // A contact of `a` (smaller) and `b`: `method` on a's scripts with b, then on b's with a.
  void OnContact(u64 a, u64 b, const char* method);

  // Calls `method` on every active slot of every active Script of the script query (the Update,
  // LateUpdate and FixedUpdate passes).
  static void CallOnActiveSlots(const char* method);
  // The creation pass: every slot of the script query whose instance waits for an object gets one.
  static void CreationPass();

private:
  // The simulation runs, or play is starting (the PlayInit handler is running).
  bool Simulating() const;

  ScriptingLink m_Link;                    // what the system reads of the engine
  ScriptSourceWatcher m_Watcher;           // the source watcher (reads m_Link)
  Core::Event::Subscriptions m_Subscriptions;  // the fourteen subscriptions, in order
  bool m_StartingPlay = false;             // inside the PlayInit handler
};

}  // namespace Quor
