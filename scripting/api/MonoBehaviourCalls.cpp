// The 37 internal calls of the C# class MonoBehaviour: copying, destroying, enabling and
// re-parenting entities, their tag, layer, name, parent and children, ray casts, the game
// camera's screen and world conversions, the cursor, the loading state, quitting; and the
// component getters with GetScript_Internal.
//
// Entities are named by their 64-bit id. A component getter always returns a new wrapper: for an
// entity that has the component its `_id` and `native_handle` are the entity id (the component
// calls resolve it at every call, so a kept wrapper survives archetype moves, saving and
// reloading); otherwise both stay 0 (the null wrapper), after a warning.
//
// Nothing throws into C#: a null value object or ref argument, a degenerate ray, a missing game
// camera give the zero result and a warning on "APP". Warnings that hold names go through "{0}".
#include <cmath>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "core/Event.h"
#include "core/Log.h"
#include "core/MathFunctions.h"
#include "core/WindowEvents.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/TypeTable.h"
#include "ecs/World.h"
#include "graphics/LightsCameras.h"
#include "graphics/RendererInterface.h"
#include "physics/PhysicsWorld.h"
#include "resources/ResourceManager.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/InternalCalls.h"

#include "audio/AudioSource.h"

namespace Quor {

namespace {

using Core::Math::Vec2;
using Core::Math::Vec3;
using Core::Math::Vec4;
using Core::Math::Mat4x4;

// The link is read again at each call, so a world swapped in later is picked up at once. The
// result can be null, which LiveEntity and Has test for. The other functions use it without a test
// only after LiveEntity has returned an entity, which proves that there is a world.
Zolt::World* World() { return ScriptLink().world; }

// The Zolt::Entity of a live entity, or null (id 0 included).
Zolt::Entity* LiveEntity(u64 id) {
  Zolt::World* world = World();
  return id != 0 && world != nullptr ? Zolt::World::GetComponent<Zolt::Entity>(world, id) : nullptr;
}

// Does not check that the entity lives, so the callers below ask LiveEntity first and then this.
template <typename T>
bool Has(u64 id) {
  Zolt::World* world = World();
  return world != nullptr && Zolt::World::HasComponent<T>(world, id);
}

// ---- Entities -----------------------------------------------------------------------------

MonoObject* Instantiate(u64 id, MonoObject* position) {
  // Made before any check, so every early return hands C# an object with `_id` 0. The id is
  // written last, which makes a non-zero `_id` the sign that a copy exists.
  MonoObject* result = MonoWrapper::MakeObject("GameObj");
  if (LiveEntity(id) == nullptr) return result;
  Vec3 at;
  // A null position is not fatal: `placed` remembers the outcome, and the copy is still made.
  const bool placed = MonoWrapper::ReadVector3(position, at);
  if (!placed) Core::Log::App()->warn("Instantiate: the position is null; the copy keeps the source's place");
  const u64 copy = World()->entityManager.CloneEntity(id);
  if (copy == 0) return result;
  // After the copy's events: listeners saw the source's placement, the dirty bytes carry the new.
  Transform* t = Zolt::World::GetComponent<Transform>(World(), copy);
  // The Transform is fetched from the copy, not the source. A copy without one is still returned,
  // and the position is then ignored.
  if (t != nullptr && placed) t->SetPosition(at);
  // The value is handed over by address, and the cast drops the const of `copy` to fit the
  // setter's parameter.
  MonoWrapper::SetFieldValue(result, "_id", const_cast<u64*>(&copy));
  return result;
}

// An id that is 0 or already gone is ignored without a warning.
void Destroy(u64 id) {
  if (LiveEntity(id) != nullptr) World()->entityManager.DestroyEntity(id);
}

// With the editor shown, only the running scene is asked to stop and no window close is published.
// Both branches merely publish an event; the listeners do the work.
void QuitGame() {
  if (ScriptLink().EditorShown()) {
    Core::Event::Publish(StopScene{});
  } else {
    Core::Event::Publish(WindowCloseEvent{});
  }
}

// An entity counts as enabled when it lacks the Disabled tag, so enabling removes the tag. The Has
// test makes a repeated call a no-op. Only this entity's tag is touched here; its children are not
// visited.
void EnableEntity(u64 id) {
  if (LiveEntity(id) != nullptr && Has<Zolt::Disabled>(id)) Zolt::World::RemoveComponent<Zolt::Disabled>(World(), id);
}

// The mirror of EnableEntity: the tag is added only when absent, so it is never added a second
// time.
void DisableEntity(u64 id) {
  if (LiveEntity(id) != nullptr && !Has<Zolt::Disabled>(id)) Zolt::World::AddComponent<Zolt::Disabled>(World(), id);
}

// The component names read backwards: `Children` sits on a child and holds its parent and next
// sibling, while `Parent` sits on a parent and holds its first child. An entity without `Children`
// therefore has no parent to leave.
void UnParent(u64 id) {
  if (LiveEntity(id) != nullptr && Has<Children>(id)) Hierarchy::Unparent(*World(), id);
}

// Both entities must live, or nothing happens. The cycle test asks whether the child stands above
// the future parent: with A above B, making A a child of B finds A among B's ancestors and is
// refused.
void ParentTo(u64 parent, u64 child) {
  if (parent == 0 || child == 0 || LiveEntity(parent) == nullptr || LiveEntity(child) == nullptr) return;
  // Refused before the child leaves its old parent: the link would close a cycle.
  if (parent == child || Hierarchy::IsAncestor(*World(), child, parent)) {
    // Both names can be read without a null test because dead entities have already returned.
    Core::Log::App()->warn("Parent: {0} cannot become a child of {1}, which is itself or one of its descendants",
                           LiveEntity(child)->Name, LiveEntity(parent)->Name);
    // The child keeps its old parent, since nothing has been unlinked yet.
    return;
  }
  // The old link must go before SetParent makes the new one. For a child without a parent this
  // does nothing.
  UnParent(child);
  Hierarchy::SetParent(*World(), parent, child);
}

// A missing entity is answered with a new string after the warning, not with a null return.
MonoString* GetTag(u64 id) {
  const Zolt::Entity* e = LiveEntity(id);
  if (e == nullptr) {
    Core::Log::App()->warn("Get Tag referenced GameObj is Null");
    return MonoWrapper::NewString("");
  }
  return MonoWrapper::NewString(e->Tag);
}

// Turns the name into a layer number through the link's table. An unknown name or a missing table
// does not keep the old layer: it is overwritten with 0.
void SetLayer(u64 id, MonoString* name) {
  Zolt::Entity* e = LiveEntity(id);
  if (e == nullptr) {
    Core::Log::App()->warn("Set Layer referenced GameObj is Null");
    return;
  }
  const ScriptingLink& link = ScriptLink();
  u8 layer = 0;  // a name without a layer is "Default"
  if (link.layerIndices != nullptr) {
    // A lookup with find adds no entry for an unknown name.
    auto it = link.layerIndices->find(MonoWrapper::ToStdString(name));
    if (it != link.layerIndices->end()) layer = it->second;
  }
  e->Layer = layer;
}

MonoString* GetLayer(u64 id) {
  const Zolt::Entity* e = LiveEntity(id);
  if (e == nullptr) {
    Core::Log::App()->warn("Get Layer referenced GameObj is Null");
    return MonoWrapper::NewString("");
  }
  // The reverse lookup uses its own table, so `layerNames` and `layerIndices` must agree for a
  // name given to SetLayer to be read back here.
  const ScriptingLink& link = ScriptLink();
  if (link.layerNames != nullptr) {
    auto it = link.layerNames->find(e->Layer);
    if (it != link.layerNames->end()) return MonoWrapper::NewString(it->second);
  }
  return MonoWrapper::NewString("");
}

void SetCollisionMatrix(i32, i32, bool) {}

MonoString* GetName(u64 id) {
  const Zolt::Entity* e = LiveEntity(id);
  if (e == nullptr) {
    Core::Log::App()->warn("Get Name referenced GameObj is Null");
    return MonoWrapper::NewString("");
  }
  return MonoWrapper::NewString(e->Name);
}

// An entity that is dead or has no parent gives the wrapper with `_id` 0, with no warning in
// either case.
MonoObject* GetParent(u64 id) {
  MonoObject* result = MonoWrapper::MakeObject("GameObj");
  const Children* c = LiveEntity(id) != nullptr ? Zolt::World::GetComponent<Children>(World(), id) : nullptr;
  if (c != nullptr) {
    u64 parent = c->Parent.num;
    MonoWrapper::SetFieldValue(result, "_id", &parent);
  }
  return result;
}

// Returns all the direct children, not one, in the order of their sibling links. With first child
// 7, whose Next is 9, whose Next is 0, the walk collects 7 and 9 and the array has length 2.
// Without children the array is empty, not null.
MonoArray* GetChild(u64 id) {
  std::vector<u64> children;
  const Parent* p = LiveEntity(id) != nullptr ? Zolt::World::GetComponent<Parent>(World(), id) : nullptr;
  if (p != nullptr && LiveEntity(p->Child.num) != nullptr) {
    // The size limit ends the walk even if the sibling links run in a circle.
    for (u64 child = p->Child.num; child != 0 && children.size() < Hierarchy::kMaxLinks;) {
      children.push_back(child);
      const Children* links = Zolt::World::GetComponent<Children>(World(), child);
      // A child without links is still in the list, but ends it.
      child = links != nullptr ? links->Next.num : 0;
    }
  }
  // The ids are gathered first because the array needs its length when it is made.
  MonoArray* array = MonoWrapper::MakeArray("GameObj", children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    MonoWrapper::SetArrayElement(array, i, MonoWrapper::MakeGameObj(children[i]));
  }
  return array;
}

// ---- The scene ----------------------------------------------------------------------------

bool Raycast(MonoObject* origin, MonoObject* direction, MonoObject** hit, MonoObject** point, f32 maxDistance,
             bool triggers) {
  // The results are written into objects the C# caller has already made, so both the reference and
  // the object behind it must exist. Checking before the cast means that a failed call leaves both
  // untouched.
  if (hit == nullptr || *hit == nullptr || point == nullptr || *point == nullptr) {
    Core::Log::App()->warn("Raycast: the hit or the point is null; nothing is cast");
    return false;
  }
  Vec3 from;
  Vec3 along;
  if (!MonoWrapper::ReadVector3(origin, from) || !MonoWrapper::ReadVector3(direction, along)) {
    Core::Log::App()->warn("Raycast: the origin or the direction is null; nothing is cast");
    return false;
  }
  const f32 length = Core::Math::Length(along);
  // Written as a negated comparison so that NaN fails too; `length <= 0` would let it pass. The
  // second test rejects an infinite length.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    Core::Log::App()->warn("Raycast: the direction has no length; nothing is cast");
    return false;
  }
  // With a unit direction the hit distance can be used directly to find the point. Direction (0,
  // 0, 5) becomes (0, 0, 1), so from the origin a hit at distance 4 lies at (0, 0, 4).
  along = along / length;
  PhysicsWorld* physics = PhysicsWorld::Current();
  std::vector<RaycastHit> hits;
  // No physics world and no hit both return false without a warning.
  if (physics == nullptr || !physics->RaycastAll(from, along, hits, maxDistance, triggers)) return false;
  // Relies on RaycastAll returning true only with a non-empty list whose first entry is the
  // closest.
  const RaycastHit& nearest = hits.front();
  // A local copy, because the setter needs a writable address and `nearest` is const.
  u64 entity = nearest.entity;
  MonoWrapper::SetFieldValue(*hit, "_id", &entity);
  const Vec3 at = from + along * nearest.distance;
  f32 x = at.x, y = at.y, z = at.z;
  // The fields of the caller's own vector are changed one by one; the object is not replaced.
  MonoWrapper::SetFieldValue(*point, "_x", &x);
  MonoWrapper::SetFieldValue(*point, "_y", &y);
  MonoWrapper::SetFieldValue(*point, "_z", &z);
  return true;
}

// The renderer record of the game view's camera, or null (warned for `call`).
Vantor::RenderCamera* GameCamera(const char* call) {
  Vantor::RenderCamera* camera = Vantor::GetCamera(Vantor::GetFrameBufferCamera(0));
  if (camera == nullptr) Core::Log::App()->warn("{0}: the game view has no camera; the result is zero", call);
  return camera;
}

// A matrix in the graphics API's layout (column by column) applied to (v, w).
Vec4 ApplyColumnMajor(const Mat4x4& m, const Vec4& v) {
  // Element (row, column) sits at `column * 4 + row`. A translation by 5 along x has its 5 at
  // index 12, so (1, 2, 3, 1) gives 1 + 5 = 6 in row 0 and becomes (6, 2, 3, 1).
  Vec4 r;
  for (std::size_t row = 0; row < 4; ++row) {
    r[row] = m.m[0 * 4 + row] * v.x + m.m[1 * 4 + row] * v.y + m.m[2 * 4 + row] * v.z + m.m[3 * 4 + row] * v.w;
  }
  return r;
}

MonoObject* ScreenToWorldSpace(MonoObject* screen) {
  Vec2 at;
  if (!MonoWrapper::ReadVector2(screen, at)) {
    Core::Log::App()->warn("ScreenToWorldSpace: the screen point is null; the result is zero");
    return MonoWrapper::MakeVector3({});
  }
  Vantor::RenderCamera* camera = GameCamera("ScreenToWorldSpace");
  if (camera == nullptr) return MonoWrapper::MakeVector3({});
  Vec3 world = camera->ScreenToWorldRay(at.x, at.y);
  // One bad component zeroes all three, so no NaN or infinity reaches the script. This case gives
  // no warning.
  if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(world.z)) world = {};
  return MonoWrapper::MakeVector3(world);
}

// Takes the point through the view and then the projection matrix, and divides by w. No viewport
// size enters the result: a clip position with x 2, y -1 and w 4 gives (0.5, -0.25).
MonoObject* WorldToScreenSpace(MonoObject* world) {
  Vec3 at;
  if (!MonoWrapper::ReadVector3(world, at)) {
    Core::Log::App()->warn("WorldToScreenSpace: the world point is null; the result is zero");
    return MonoWrapper::MakeVector2({});
  }
  Vantor::RenderCamera* camera = GameCamera("WorldToScreenSpace");
  if (camera == nullptr) return MonoWrapper::MakeVector2({});
  const Mat4x4 projection = camera->GetProjectionMatrix();
  // The view is rebuilt from the current eye and target, so a camera moved since the last rebuild
  // is still used correctly. It is stored in the renderer's own record, so this call also changes
  // shared state.
  camera->view = Vantor::LookAt(camera->eye, camera->target);
  // The view is applied first, being the inner call. The w of 1 makes the matrices' translation
  // count.
  const Vec4 clip = ApplyColumnMajor(projection, ApplyColumnMajor(camera->view, Vec4(at, 1.0f)));
  // Guards the division below. The negated form also catches NaN, and fabs lets a negative w
  // through.
  if (!(std::fabs(clip.w) > 0.0f) || !std::isfinite(clip.w)) {
    Core::Log::App()->warn("WorldToScreenSpace: the point lies in the camera's eye plane; the result is zero");
    return MonoWrapper::MakeVector2({});
  }
  return MonoWrapper::MakeVector2({clip.x / clip.w, clip.y / clip.w});
}

// The hook may be unset, in which case the call does nothing.
void ShowCursor(bool show) {
  if (ScriptLink().showCursor) ScriptLink().showCursor(show);
}

// A momentary reading of the counter, which may have changed by the time the script acts on it.
// Without an active manager the answer is false.
bool IsResourceLoading() {
  const ResourceManager* resources = ResourceManager::Active();
  return resources != nullptr && resources->loadsInFlight.load() != 0;
}

// ---- Components ---------------------------------------------------------------------------

// A new wrapper of C# class `className` for entity `id`'s component of type-table row `row`:
// the entity's id when it has one, else the null wrapper after the warning.
MonoObject* Wrapper(u64 id, u32 row, const char* className) {
  const Zolt::Entity* e = LiveEntity(id);
  if (e == nullptr) {
    Core::Log::App()->warn("Get {0} referenced GameObj is Null! ({1})", className, id);
    return MonoWrapper::MakeObject(className);
  }
  // The lookup goes by type hash, so one untyped function serves every component type. The pointer
  // is only tested and then dropped; the wrapper carries the id.
  if (World()->GetComponentData(id, Zolt::kTypeTable[row].hash) == nullptr) {
    Core::Log::App()->warn("{0} component missing in \"{1}\"", className, e->Name);
    return MonoWrapper::MakeObject(className);
  }
  return MonoWrapper::MakeWrapper(className, id);
}

// Declared without a body on purpose of the compiler check: GetWrapper for a type that has no name
// below does not compile.
template <typename T>
struct WrapperName;
#define QUOR_WRAPPER_NAME(Type, Name)               \
  template <>                                       \
  struct WrapperName<Type> {                        \
    static constexpr const char* value = Name;      \
  }
// The string is the C# class name that Wrapper passes on to create the object, so it must match
// the C# class exactly.
QUOR_WRAPPER_NAME(Transform, "Transform");
QUOR_WRAPPER_NAME(Rigidbody, "Rigidbody");
QUOR_WRAPPER_NAME(MeshRenderer, "MeshRenderer");
QUOR_WRAPPER_NAME(Camera, "Camera");
QUOR_WRAPPER_NAME(Light, "Light");
QUOR_WRAPPER_NAME(SpringJoint, "SpringJoint");
QUOR_WRAPPER_NAME(UIElement, "UIElement");
QUOR_WRAPPER_NAME(UIText, "UIText");
QUOR_WRAPPER_NAME(Line, "Line");
QUOR_WRAPPER_NAME(Animator, "Animator");
QUOR_WRAPPER_NAME(AIBTree, "AIBTree");
QUOR_WRAPPER_NAME(ParticleEmitter, "ParticleEmitter");
QUOR_WRAPPER_NAME(CatmullRomSpline3D, "CatmullRomSpline3D");
QUOR_WRAPPER_NAME(UIButton, "UIButton");
QUOR_WRAPPER_NAME(UICheckbox, "UICheckbox");
QUOR_WRAPPER_NAME(UISlider, "UISlider");
#undef QUOR_WRAPPER_NAME

// Binds the table row and the class name at compile time, which gives each component type its own
// function address to register.
template <typename T>
MonoObject* GetWrapper(u64 id) {
  return Wrapper(id, Zolt::TypeRow<T>::value, WrapperName<T>::value);
}

MonoObject* GetAudioSource(u64 id) {
  MonoObject* wrapper = Wrapper(id, Zolt::TypeRow<AudioSource>::value, "AudioSource");
  // A non-zero id shows that Wrapper found the component, so the typed fetch is made only then and
  // no second warning arises.
  const AudioSource* source = MonoWrapper::GetIdField(wrapper) != 0 ? Zolt::World::GetComponent<AudioSource>(World(), id)
                                                                    : nullptr;
  if (source != nullptr) {
    // A source without a sound slot gives the empty name.
    MonoString* clip = MonoWrapper::NewString(source->sounds.empty() ? std::string() : source->sounds.front().clipName);
    // A string is a reference, so the pointer itself is passed, where the id fields pass an
    // address. `_clip` is a copy taken now and does not follow later changes of the source's clip
    // name.
    MonoWrapper::SetFieldValue(wrapper, "_clip", clip);
  }
  return wrapper;
}

// Hands out the script's existing object, not a new wrapper, and null when nothing matches.
MonoObject* GetScript(u64 id, MonoString* className) {
  const Zolt::Entity* e = LiveEntity(id);
  if (e == nullptr) return nullptr;
  Script* script = Zolt::World::GetComponent<Script>(World(), id);
  if (script == nullptr) {
    Core::Log::App()->warn("Script component missing in \"{0}\"", e->Name);
    return nullptr;
  }
  const std::string name = MonoWrapper::ToStdString(className);
  // The first matching slot wins, by its own class or its base. With slots Enemy (derived from
  // Actor) and then Actor, asking for "Actor" returns the Enemy object.
  for (ScriptBase& slot : script->Scripts) {
    // The object is returned as it stands, null included, and the search ends here.
    if (slot.className == name) return slot.Instance.object;
    MonoObject* object = slot.Instance.object;
    // Must come before the class lookup below, which reads the object.
    if (object == nullptr || !slot.Instance.IsValid()) continue;
    MonoClass* base = mono_class_get_parent(mono_object_get_class(object));
    // mono_class_get_name gives the name without its namespace, so `name` must be unqualified to
    // match here.
    if (base != nullptr && name == mono_class_get_name(base)) return object;  // the direct base only
  }
  return nullptr;
}

}  // namespace

// Ties each function to a C# method by name, so renaming a method on either side means changing
// the string here as well.
void RegisterMonoBehaviourCalls() {
  AddInternalCall<&Instantiate>("Instantiate_Internal", "MonoBehaviour");
  AddInternalCall<&Destroy>("Destroy_Internal", "MonoBehaviour");
  AddInternalCall<&QuitGame>("QuitGame", "MonoBehaviour");
  AddInternalCall<&Raycast>("Raycast", "MonoBehaviour");
  AddInternalCall<&ScreenToWorldSpace>("ScreenToWorldSpace", "MonoBehaviour");
  AddInternalCall<&WorldToScreenSpace>("WorldToScreenSpace", "MonoBehaviour");
  AddInternalCall<&ShowCursor>("ShowCursor", "MonoBehaviour");
  AddInternalCall<&IsResourceLoading>("IsResourceLoading", "MonoBehaviour");
  AddInternalCall<&EnableEntity>("EnableEntity_Internal", "MonoBehaviour");
  AddInternalCall<&DisableEntity>("DisableEntity_Internal", "MonoBehaviour");
  AddInternalCall<&ParentTo>("Parent_Internal", "MonoBehaviour");
  AddInternalCall<&UnParent>("UnParent_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<Transform>>("GetTransform_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<Rigidbody>>("GetRigidbody_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<MeshRenderer>>("GetMeshRenderer_Internal", "MonoBehaviour");
  // GetScript and GetAudioSource are registered directly because they do more than GetWrapper: one
  // returns the script object, the other also fills `_clip`.
  AddInternalCall<&GetScript>("GetScript_Internal", "MonoBehaviour");
  AddInternalCall<&GetAudioSource>("GetAudioSource_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<Camera>>("GetCamera_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<Light>>("GetLight_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<SpringJoint>>("GetSpringJoint_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<UIElement>>("GetUIElement_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<UIText>>("GetUIText_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<Line>>("GetLine_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<Animator>>("GetAnimator_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<AIBTree>>("GetAIBTree_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<ParticleEmitter>>("GetParticleEmitter_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<CatmullRomSpline3D>>("GetCatmullRomSpline3D_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<UIButton>>("GetUIButton_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<UICheckbox>>("GetUICheckbox_Internal", "MonoBehaviour");
  AddInternalCall<&GetWrapper<UISlider>>("GetUISlider_Internal", "MonoBehaviour");
  AddInternalCall<&GetTag>("GetTag_Internal", "MonoBehaviour");
  AddInternalCall<&SetLayer>("SetLayer_Internal", "MonoBehaviour");
  AddInternalCall<&GetLayer>("GetLayer_Internal", "MonoBehaviour");
  AddInternalCall<&SetCollisionMatrix>("SetCollisionMatrix_Internal", "MonoBehaviour");
  AddInternalCall<&GetName>("GetName_Internal", "MonoBehaviour");
  AddInternalCall<&GetParent>("GetParent_Internal", "MonoBehaviour");
  AddInternalCall<&GetChild>("GetChild_Internal", "MonoBehaviour");
}

}  // namespace Quor
