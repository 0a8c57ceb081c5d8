// The component commands and their instantiations for the inspector's 22 component types.
#include "editor/ComponentCommands.h"

#include <utility>
#include <vector>

#include "ai/AIBTree.h"
#include "ai/nav/AIAgent.h"
#include "ai/nav/AIGrid.h"
#include "ai/nav/AIWaypoints.h"
#include "animation/Animator.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "ecs/World.h"
#include "editor/EntityCommands.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleEmitter.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"
#include "scripting/Script.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace Quor::Editor {

namespace {

// The live T of an alive entity, or null.
template <typename T>
T* LiveComponent(u64 entity) {
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr || !EntityAlive(entity)) return nullptr;
  return Zolt::World::GetComponent<T>(world, entity);
}

// The write of a removed component brought back: as WriteComponent, but a Script takes its slots
// as they were held (their objects are the removed component's own), without a refresh.
template <typename T>
void WriteRestored(T& live, const T& value) {
  // The header declares the Rigidbody and Script specialisations of WriteComponent, so this call
  // finds them although they are defined further down.
  WriteComponent(live, value);
}
template <>
void WriteRestored<Script>(Script& live, const Script& value) {
  live = value;
}

}  // namespace

template <typename T>
void WriteComponent(T& live, const T& value) {
  live = value;
}

template <>
void WriteComponent<Rigidbody>(Rigidbody& live, const Rigidbody& value) {
  btCollisionObject* const body = live.body;  // the physics world's, whatever the value held
  // The assignment overwrites `body` too, which is why the live pointer is read before it and put
  // back after it.
  live = value;
  live.body = body;
}

template <>
void WriteComponent<Script>(Script& live, const Script& value) {
  // A copy, because the slots are altered below while the command keeps `value` for a later undo
  // or redo.
  std::vector<ScriptBase> slots = value.Scripts;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Slots are paired by index and class name. With live slots A, B and held slots B, index 0
    // pairs A with B, so the held instance of B is used and neither live object is kept.
    if (i < live.Scripts.size() && live.Scripts[i].className == slots[i].className) {
      // The live object stays; the held field values go into it.
      MonoWrapper::MonoInstance keep = std::move(live.Scripts[i].Instance);
      keep.fields = slots[i].Instance.fields;
      slots[i].Instance = std::move(keep);
    }
  }
  // By now the kept instances have been moved out of `live.Scripts`; replacing the list puts them
  // back. Assigning the whole Script instead would bring in the held instances.
  live.isActive = value.isActive;
  live.Scripts = std::move(slots);
  // Runs once the list is in its final place, for kept instances and for those taken from the held
  // value alike.
  for (ScriptBase& slot : live.Scripts) slot.Instance.RefreshFields();
}

template <typename T>
bool ModifyComponentCmd<T>::Write(const T& value) {
  T* live = LiveComponent<T>(entity);
  if (live == nullptr) return false;
  WriteComponent(*live, value);
  return true;
}

template <typename T>
bool ModifyComponentCmd<T>::Execute() {
  return Write(after);
}

template <typename T>
bool ModifyComponentCmd<T>::Undo() {
  return Write(before);
}

template <typename T>
DeleteComponentCmd<T>::DeleteComponentCmd(u64 entity_) : saved(), entity(entity_) {
  // The copy is taken here once and Execute does not renew it, so Undo brings back the value the
  // component had when the command was built.
  if (const T* live = LiveComponent<T>(entity)) saved = *live;
}

template <typename T>
bool DeleteComponentCmd<T>::Execute() {
  Zolt::World* world = SceneManager::ActiveWorld();
  // LiveComponent also returns null when there is no active world, so `world` is not null past
  // this line.
  if (LiveComponent<T>(entity) == nullptr) return false;
  return Zolt::World::RemoveComponent<T>(world, entity);
}

template <typename T>
bool DeleteComponentCmd<T>::Undo() {
  Zolt::World* world = SceneManager::ActiveWorld();
  // AddComponent does nothing for an entity that already has T, and the write below would then
  // replace the value of a component this command did not remove.
  if (world == nullptr || !EntityAlive(entity) || Zolt::World::HasComponent<T>(world, entity)) return false;
  if (!Zolt::World::AddComponent<T>(world, entity)) return false;
  T* live = Zolt::World::GetComponent<T>(world, entity);  // looked up after the move
  if (live == nullptr) return false;
  // For a Rigidbody the body that stays is the one the newly added component holds, not the
  // pointer saved with the removed one.
  WriteRestored(*live, saved);
  return true;
}

// The template bodies are visible only in this file, so other files link against these
// instantiations; a new component type needs its include and a line below. For Rigidbody and
// Script the WriteComponent line has no effect, as their explicit specialisations come first.
#define QUOR_COMPONENT_COMMANDS(T)        \
  template void WriteComponent<T>(T&, const T&); \
  template class ModifyComponentCmd<T>;   \
  template class DeleteComponentCmd<T>;

QUOR_COMPONENT_COMMANDS(Transform)
QUOR_COMPONENT_COMMANDS(MeshRenderer)
QUOR_COMPONENT_COMMANDS(Camera)
QUOR_COMPONENT_COMMANDS(Animator)
QUOR_COMPONENT_COMMANDS(Rigidbody)
QUOR_COMPONENT_COMMANDS(SpringJoint)
QUOR_COMPONENT_COMMANDS(AIWaypoints)
QUOR_COMPONENT_COMMANDS(AIGrid)
QUOR_COMPONENT_COMMANDS(AIAgent)
QUOR_COMPONENT_COMMANDS(AIBTree)
QUOR_COMPONENT_COMMANDS(Script)
QUOR_COMPONENT_COMMANDS(AudioSource)
QUOR_COMPONENT_COMMANDS(AudioListener)
QUOR_COMPONENT_COMMANDS(Light)
QUOR_COMPONENT_COMMANDS(UIElement)
QUOR_COMPONENT_COMMANDS(UIText)
QUOR_COMPONENT_COMMANDS(Line)
QUOR_COMPONENT_COMMANDS(ParticleEmitter)
QUOR_COMPONENT_COMMANDS(CatmullRomSpline3D)
QUOR_COMPONENT_COMMANDS(UIButton)
QUOR_COMPONENT_COMMANDS(UICheckbox)
QUOR_COMPONENT_COMMANDS(UISlider)

#undef QUOR_COMPONENT_COMMANDS

}  // namespace Quor::Editor
