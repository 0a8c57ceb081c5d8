// The UI system's life: its subscriptions, the renderer records of the UI entities, the frame's
// loops, the element and text mirroring and the play-start uploads. The stacking is in
// UIStacking.cpp, the controls and the pointer in UIPointer.cpp.
#include "ui/UISystem.h"

#include <memory>
#include <utility>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "graphics/GeometryInstance.h"
#include "graphics/RenderSystemsLink.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "graphics/TextRenderer.h"
#include "resources/Font.h"
#include "resources/Texture.h"
#include "scene/Transform.h"
#include "ui/UIRows.h"

namespace Quor {
namespace {

using Core::Math::Mat4x4;

// The folder whose fonts the text renderer loads at start-up.
constexpr const char* kFontFolder = "Assets/FreeTypeFont/";

// Whether a resource's data may be read on the main thread: loaded, and no load or unload task
// of it queued or running.
bool IsReady(const Resource& resource) {
  // Both flags are read with acquire order, so reads of the resource's size and pixels that follow
  // a true result can't be moved ahead of these checks. A loaded resource with a task still
  // pending counts as not ready, since that task may be replacing or freeing the data.
  return resource.loaded.load(std::memory_order_acquire) && !resource.pending.load(std::memory_order_acquire);
}

// Whether the entity has a UIButton, UICheckbox or UISlider other than `Leaving`.
template <typename Leaving = void>
bool HasControl(Zolt::World* world, u64 id) {
  // With the default `void` no comparison matches, so each of the three types is looked up. A
  // removal handler passes the type that is going, because the entity can still hold that
  // component while the event is delivered and would otherwise count it as a reason to keep the
  // quad.
  return (!std::is_same_v<Leaving, UIButton> && Zolt::World::HasComponent<UIButton>(world, id)) ||
         (!std::is_same_v<Leaving, UICheckbox> && Zolt::World::HasComponent<UICheckbox>(world, id)) ||
         (!std::is_same_v<Leaving, UISlider> && Zolt::World::HasComponent<UISlider>(world, id));
}

// Whether the entity has an image-type UI component other than `Leaving`.
template <typename Leaving = void>
bool HasImageComponent(Zolt::World* world, u64 id) {
  return (!std::is_same_v<Leaving, UIElement> && Zolt::World::HasComponent<UIElement>(world, id)) ||
         HasControl<Leaving>(world, id);
}

// Removes the render instance and the text record of `id`.
void RemoveRecords(u64 id) {
  // Each record is looked up before it is removed, so an entity with one record, or none, passes
  // through. Shutdown relies on this: an entity with both a UIElement and a UIButton is handed to
  // this function twice.
  if (Vantor::GetGeometryInstance(id) != nullptr) Vantor::RemoveGeometryInstance(id);
  if (Vantor::GetTextInstance(id) != nullptr) Vantor::RemoveTextInstance(id);
}

// Sets IsDirty of the entity's T, when it has one.
template <typename T>
void MarkDirty(Zolt::World* world, u64 id) {
  // A null result means the entity lacks a T, so callers may try type after type without testing
  // first. The flag takes effect at the component's next row update.
  if (T* component = Zolt::World::GetComponent<T>(world, id)) component->IsDirty = true;
}

// Sets IsDirty and IsOnTop of the entity's T, when it has one.
template <typename T>
void MarkDirtyOnTop(Zolt::World* world, u64 id) {
  if (T* component = Zolt::World::GetComponent<T>(world, id)) {
    component->IsDirty = true;
    component->IsOnTop = true;
  }
}

// The handler of world event E: `Handle` of the system with the event's entity; the channel's
// later subscribers still run.
template <typename E, void (UISystem::*Handle)(u64)>
bool Forward(void* self, E event) {
  (static_cast<UISystem*>(self)->*Handle)(event.entity);
  return false;
}

// PlayInit has its own forwarder because OnPlayInit takes no entity id, while Forward passes on
// the event's entity.
bool HandlePlayInit(void* self, PlayInit) {
  static_cast<UISystem*>(self)->OnPlayInit();
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The link

PictureArea UISystemLink::Picture() const { return picture ? picture() : WindowPicture(); }

// Gives the size and centre of the rendered picture inside the window, with the centre measured
// from the top. A 1600 x 900 render in a 1920 x 1080 window gives x0 = 160 and y0 = 90, so the
// centre is (160 + 800, 1080 - 90 - 450) = (960, 540).
PictureArea WindowPicture() {
  const Vantor::PixelSize render = Vantor::ComputeRenderSize();
  const Vantor::PixelSize window = Vantor::windowSize;
  // The copy's own placement: its lower left corner at ((W - R) / 2, (H - Q) / 2) in GL's
  // bottom-up window coordinates.
  const i32 x0 = (window.width - render.width) / 2;
  // Integer division drops the half pixel of an odd margin: a window height of 1081 with a render
  // height of 900 gives 90, and the centre below becomes 541 rather than 540.5.
  const i32 y0 = (window.height - render.height) / 2;
  PictureArea area;
  area.width = static_cast<f32>(render.width);
  area.height = static_cast<f32>(render.height);
  area.centreX = static_cast<f32>(x0) + area.width * 0.5f;
  // y0 counts from the window's bottom, so height - y0 is the picture's lower edge counted from
  // the top, and half the picture's height above that edge is its centre.
  area.centreY = static_cast<f32>(window.height - y0) - area.height * 0.5f;
  return area;
}

// ---------------------------------------------------------------------------------------------
// Life

UISystem::UISystem(UISystemLink link) : m_Link(std::move(link)) {}

// Picks the handler pair for a type at compile time. `this` is stored as the context that Forward
// casts back, so the system must stay at its address while subscribed; the deleted copy operations
// fit that.
template <typename Type>
void UISystem::Subscribe() {
  using Added = Zolt::ComponentAdded<Type>;
  using Removed = Zolt::ComponentRemoved<Type>;
  if constexpr (std::is_same_v<Type, UIText>) {
    m_Subscriptions.Add<Added>(&Forward<Added, &UISystem::OnUIEntityAdded>, this);
    m_Subscriptions.Add<Removed>(&Forward<Removed, &UISystem::OnUITextRemoved>, this);
  } else if constexpr (std::is_same_v<Type, Zolt::Disabled>) {
    m_Subscriptions.Add<Added>(&Forward<Added, &UISystem::OnDisabledAdded>, this);
    m_Subscriptions.Add<Removed>(&Forward<Removed, &UISystem::OnDisabledRemoved>, this);
  } else if constexpr (std::is_same_v<Type, Zolt::MasterPrefab> || std::is_same_v<Type, Zolt::MasterPrefabChild>) {
    // Adding either prefab tag hides the records in the same way, so one handler serves both.
    // Removal is a template over the tag because ShowRecords must know which tag to disregard.
    m_Subscriptions.Add<Added>(&Forward<Added, &UISystem::OnMasterPrefabAdded>, this);
    m_Subscriptions.Add<Removed>(&Forward<Removed, &UISystem::OnMasterPrefabRemoved<Type>>, this);
  } else {
    m_Subscriptions.Add<Added>(&Forward<Added, &UISystem::OnUIEntityAdded>, this);
    m_Subscriptions.Add<Removed>(&Forward<Removed, &UISystem::OnUIComponentRemoved<Type>>, this);
  }
}

void UISystem::Init() {
  // The guard keeps a second Init from registering each handler twice, which would run every
  // event's work twice. The font loading below stands outside it and is requested on each call.
  if (m_Subscriptions.Empty()) {
    // Creation shares its handler with the added events, so OnUIEntityAdded may run several times
    // for one entity and must cope with records that are already there.
    m_Subscriptions.Add<Zolt::EntityCreated>(&Forward<Zolt::EntityCreated, &UISystem::OnUIEntityAdded>, this);
    m_Subscriptions.Add<Zolt::EntityDestroyed>(&Forward<Zolt::EntityDestroyed, &UISystem::OnUIEntityRemoved>, this);
    Subscribe<UIElement>();
    Subscribe<UIText>();
    Subscribe<Zolt::Disabled>();
    Subscribe<Zolt::MasterPrefab>();
    Subscribe<UIButton>();
    Subscribe<UICheckbox>();
    Subscribe<UISlider>();
    Subscribe<Zolt::MasterPrefabChild>();
    m_Subscriptions.Add<PlayInit>(&HandlePlayInit, this);
  }
  Vantor::GenerateFonts(kFontFolder);
}

void UISystem::Shutdown() {
  // Unsubscribing comes first, and also happens without a world, so no event can create a record
  // again while the loops below remove them.
  m_Subscriptions.Clear();
  // The engine clears its world after the systems' shutdown, without events: the records go now.
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  // Only the entity's id matters here, so one generic callback fits all five component types.
  const auto drop = [](const Zolt::Entity& e, const auto&) { RemoveRecords(e.id); };
  Zolt::EntityManager& entities = world->entityManager;
  if (auto* rows = entities.GetQuery<AllOfType<UIElement>>()) rows->ForEach(drop);
  if (auto* rows = entities.GetQuery<AllOfType<UIText>>()) rows->ForEach(drop);
  if (auto* rows = entities.GetQuery<AllOfType<UIButton>>()) rows->ForEach(drop);
  if (auto* rows = entities.GetQuery<AllOfType<UICheckbox>>()) rows->ForEach(drop);
  if (auto* rows = entities.GetQuery<AllOfType<UISlider>>()) rows->ForEach(drop);
}

// Brings the renderer records up to date and then runs the controls. The order of the loops
// matters: elements are written before controls because both write to the same render instance, so
// when both are dirty in one frame the control's settings are the ones that remain.
void UISystem::Update() {
  if (!Core::CheckMainThread("Quor::UISystem::Update")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  Zolt::EntityManager& entities = world->entityManager;
  const bool running = m_Link.SimulationRuns();
  // While the scene does not run, the pointer is reset to its default, whose `valid` is false.
  // That skips the stacking below and keeps the last running frame's mouse from lingering.
  pointer = running ? MakePointerFrame() : PointerFrame{};

  if (ElementRows* rows = entities.GetQuery<ElementRows>()) {
    rows->ForEach([this](const Zolt::Entity& e, Transform& t, UIElement& c) { UpdateElement(e, t, c); });
  }
  if (TextRows* rows = entities.GetQuery<TextRows>()) {
    rows->ForEach([this](const Zolt::Entity& e, Transform& t, UIText& c) { UpdateText(e, t, c); });
  }
  // This must stay ahead of the control loops: they read IsOnTop for this frame's hit tests, and a
  // control whose verdict changed has just been marked dirty, so its image is refreshed in the
  // same frame.
  if (pointer.valid) ResolveOnTop();
  if (ButtonRows* rows = entities.GetQuery<ButtonRows>()) {
    rows->ForEach([this](const Zolt::Entity& e, Transform& t, UIButton& c) { UpdateButton(e, t, c); });
  }
  if (CheckboxRows* rows = entities.GetQuery<CheckboxRows>()) {
    rows->ForEach([this](const Zolt::Entity& e, Transform& t, UICheckbox& c) { UpdateCheckbox(e, t, c); });
  }
  if (SliderRows* rows = entities.GetQuery<SliderRows>()) {
    rows->ForEach([this](const Zolt::Entity& e, Transform& t, UISlider& c) { UpdateSlider(e, t, c); });
  }
}

// ---------------------------------------------------------------------------------------------
// Textures

Vantor::TextureSet UISystem::MakeStateTextureSet(const ResourceHandle& handle) {
  Vantor::TextureSet set;
  const std::shared_ptr<Texture> texture = handle.Get<Texture>();
  if (!texture) return set;
  // The registry is asked before the resource's state, so an image uploaded earlier keeps drawing
  // while its resource is being unloaded or reloaded, and its pixels are not touched.
  if (const Vantor::TextureEntry* entry = Vantor::FindTexture(texture->path)) {
    set.diffuse = static_cast<i32>(entry->glId);
    return set;
  }
  if (!IsReady(*texture)) return set;
  Vantor::TextureDesc diffuse;
  diffuse.width = texture->width;
  diffuse.height = texture->height;
  diffuse.channels = texture->channels;
  // An empty buffer is passed as an explicit null, since data() of an empty container need not
  // return null.
  diffuse.pixels = texture->pixels.empty() ? nullptr : texture->pixels.data();
  // The path is the name the registry lookups in this class use, so the texture must be described
  // under it to be found again.
  diffuse.name = texture->path;
  return Vantor::MakeTextureSet(diffuse, {}, {}, {}, {});
}

// Tells a component whether to stay dirty and wait. A resource that is neither pending, loaded nor
// failed, so one not yet requested, also counts as still to come unless the registry knows its
// path.
bool UISystem::IsImageLoading(const ResourceHandle& handle) {
  const std::shared_ptr<Texture> texture = handle.Get<Texture>();
  // A handle without a texture has nothing to wait for; answering true would leave the component
  // dirty for good.
  if (!texture) return false;
  // Ready (described at the refresh) or failed: nothing more to wait for.
  if (!texture->pending.load(std::memory_order_acquire) &&
      (texture->loaded.load(std::memory_order_acquire) || texture->loadFailed.load(std::memory_order_acquire))) {
    return false;
  }
  // Uploaded before (an unload or a reload is running): drawn from the registry meanwhile.
  return Vantor::FindTexture(texture->path) == nullptr;
}

// Reads the aspect from the registered texture, not from the resource, so a rectangle is widened
// only once there is a texture to draw. Until then the result is 0, which GetWorldRect takes as no
// widening.
f32 UISystem::RegisteredAspect(const ResourceHandle& handle) {
  const std::shared_ptr<Texture> texture = handle.Get<Texture>();
  if (!texture) return 0.0f;
  const Vantor::TextureEntry* entry = Vantor::FindTexture(texture->path);
  return entry != nullptr ? entry->aspect : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Records

bool UISystem::HasElementInstance(u64 id) const {
  return m_Link.world != nullptr && Vantor::GetGeometryInstance(id) != nullptr &&
         Zolt::World::HasComponent<UIElement>(m_Link.world, id);
}

// Creates the quad with neutral settings: white, no texture, and visible unless a hiding tag is
// present. The component's own look is written later by its row update, so callers that create an
// instance mark the component dirty as well.
void UISystem::CreateInstance(u64 id) {
  Vantor::GeometryInstance description;
  Vantor::RenderInfo& info = description.renderInfo;
  info.packetIndices = {static_cast<u32>(VT::MeshID::PLANE)};
  info.color = {1.0f, 1.0f, 1.0f, 1.0f};
  info.renderMode = Vantor::RenderMode::COLOR;
  info.ignoreLight = true;
  info.isUI = true;
  info.hasShadow = false;
  info.active = !CarriesHidingTag(m_Link.world, id);
  // A result of 0 means no instance was made, so there is nothing to give packets to.
  if (Vantor::CreateGeometryInstance(description, id) == 0) return;
  Vantor::SetInstancePackets(id, {static_cast<u32>(VT::MeshID::PLANE)});
}

// Looks at every UI type the entity has, whichever event led here. The element is handled first so
// that controls on the same entity find its quad and share it instead of creating their own.
void UISystem::OnUIEntityAdded(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnUIEntityAdded")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  Transform* transform = Zolt::World::GetComponent<Transform>(world, id);
  // Gives the quad its pose at once, without waiting for the next Update. Both checks are needed:
  // the entity may have no Transform, and CreateInstance may have made nothing.
  const auto place = [&] {
    if (transform != nullptr && Vantor::GetGeometryInstance(id) != nullptr) {
      Vantor::SetInstanceTransform(id, transform->GetWorldMatrix(), Mat4x4::Identity());
    }
  };

  if (UIElement* element = Zolt::World::GetComponent<UIElement>(world, id)) {
    // The old quad is dropped so that the element starts from a fresh description. The new one
    // carries none of the element's settings, hence the dirty flag below.
    if (Vantor::GetGeometryInstance(id) != nullptr) Vantor::RemoveGeometryInstance(id);
    CreateInstance(id);
    element->IsDirty = true;
    place();
  }
  if (UIText* text = Zolt::World::GetComponent<UIText>(world, id)) {
    if (Vantor::GetTextInstance(id) == nullptr) {
      text->IsDirty = true;
      Vantor::TextInstance* record = Vantor::AddTextInstance(id);
      record->active = CarriesHidingTag(world, id) ? 0 : 1;
      if (transform != nullptr) {
        record->position = transform->GetPosition();
        // This scale only lasts until the first row update: the dirty flag set above makes
        // UpdateText replace it with one derived from FontSize.
        record->scale = transform->GetScale();
      }
    }
  }
  // Accepts the null that GetComponent gives for a missing type. Only the first control that finds
  // no quad creates one: with a UIButton and a UISlider but no UIElement, the button creates it
  // and the slider just places it.
  const auto control = [&](auto* component) {
    if (component == nullptr) return;
    if (Vantor::GetGeometryInstance(id) == nullptr) {
      CreateInstance(id);
      component->IsDirty = true;
    }
    place();
  };
  control(Zolt::World::GetComponent<UIButton>(world, id));
  control(Zolt::World::GetComponent<UICheckbox>(world, id));
  control(Zolt::World::GetComponent<UISlider>(world, id));
}

void UISystem::OnUIEntityRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnUIEntityRemoved")) return;
  RemoveRecords(id);
}

template <typename T>
void UISystem::OnUIComponentRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnUIComponentRemoved")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr || Vantor::GetGeometryInstance(id) == nullptr) return;
  // T is left out of the search because it may still be attached during its own removal event. If
  // a UIButton leaves an entity that also has a UIElement, the quad stays and the element is
  // marked dirty; if the button was alone, the quad goes.
  if (!HasImageComponent<T>(world, id)) {
    Vantor::RemoveGeometryInstance(id);
    return;
  }
  // The quad stays with the remaining components, which draw it again from their settings.
  if constexpr (!std::is_same_v<T, UIElement>) MarkDirty<UIElement>(world, id);
  if constexpr (!std::is_same_v<T, UIButton>) MarkDirty<UIButton>(world, id);
  if constexpr (!std::is_same_v<T, UICheckbox>) MarkDirty<UICheckbox>(world, id);
  if constexpr (!std::is_same_v<T, UISlider>) MarkDirty<UISlider>(world, id);
}

void UISystem::OnUITextRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnUITextRemoved")) return;
  if (Vantor::GetTextInstance(id) != nullptr) Vantor::RemoveTextInstance(id);
}

// Changes the records only. The components keep their IsActive, which is what ShowRecords later
// restores the visibility from.
void UISystem::HideRecords(u64 id) {
  if (Vantor::GeometryInstance* instance = Vantor::GetGeometryInstance(id)) {
    instance->renderInfo.active = false;
  }
  if (Vantor::TextInstance* record = Vantor::GetTextInstance(id)) record->active = 0;
}

template <typename Leaving>
void UISystem::ShowRecords(u64 id) {
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  // The tag being removed is disregarded, but the others still count. An entity with Disabled and
  // MasterPrefab that loses Disabled is still hidden by MasterPrefab, so its records stay
  // inactive.
  const bool hidden = CarriesHidingTag<Leaving>(world, id);
  if (Vantor::GeometryInstance* instance = Vantor::GetGeometryInstance(id)) {
    // The later component wins, as the frame's loops write them in this order.
    bool active = instance->renderInfo.active;
    if (const UIElement* c = Zolt::World::GetComponent<UIElement>(world, id)) active = c->IsActive;
    if (const UIButton* c = Zolt::World::GetComponent<UIButton>(world, id)) active = c->IsActive;
    if (const UICheckbox* c = Zolt::World::GetComponent<UICheckbox>(world, id)) active = c->IsActive;
    if (const UISlider* c = Zolt::World::GetComponent<UISlider>(world, id)) active = c->IsActive;
    instance->renderInfo.active = active && !hidden;
  }
  if (Vantor::TextInstance* record = Vantor::GetTextInstance(id)) {
    const UIText* text = Zolt::World::GetComponent<UIText>(world, id);
    // The conditional operator binds last, so the whole chain of conditions chooses between 1 and
    // 0. A record without a UIText is hidden.
    record->active = text != nullptr && text->IsActive && !hidden ? 1 : 0;
  }
}

void UISystem::OnDisabledAdded(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnDisabledAdded")) return;
  HideRecords(id);
  // The disabled entity may have been covering controls, and outside a running scene no stacking
  // would correct their verdicts. They are therefore all put back on top, and the next running
  // frame works out the real covers.
  ResetOnTop();
}

void UISystem::OnDisabledRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnDisabledRemoved")) return;
  ShowRecords<Zolt::Disabled>(id);
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  // ShowRecords restores visibility only. Marking the controls dirty makes them write their state
  // image again, and setting IsOnTop discards a verdict from before the entity was disabled.
  MarkDirtyOnTop<UIButton>(world, id);
  MarkDirtyOnTop<UICheckbox>(world, id);
  MarkDirtyOnTop<UISlider>(world, id);
}

void UISystem::OnMasterPrefabAdded(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnMasterPrefabAdded")) return;
  HideRecords(id);
}

template <typename Tag>
void UISystem::OnMasterPrefabRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::UISystem::OnMasterPrefabRemoved")) return;
  ShowRecords<Tag>(id);
}

// Registers images ahead of their first use, so that states not shown yet, such as a pressed
// button, are already uploaded when needed. The returned texture sets are dropped on purpose; the
// registration is what counts. An image that is not ready yet is skipped.
void UISystem::OnPlayInit() {
  if (!Core::CheckMainThread("Quor::UISystem::OnPlayInit")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  Zolt::EntityManager& entities = world->entityManager;
  const auto hasInstance = [](u64 id) { return Vantor::GetGeometryInstance(id) != nullptr; };
  if (auto* rows = entities.GetQuery<AllElementRows>()) {
    rows->ForEach([](const Zolt::Entity&, Transform&, UIElement& c) { MakeStateTextureSet(c.Diffuse); });
  }
  if (auto* rows = entities.GetQuery<AllButtonRows>()) {
    rows->ForEach([&](const Zolt::Entity& e, Transform&, UIButton& c) {
      // A control without a render instance has nothing to draw its images on, so they are not
      // registered.
      if (!hasInstance(e.id)) return;
      MakeStateTextureSet(c.NormalState);
      MakeStateTextureSet(c.HoveredState);
      MakeStateTextureSet(c.PressedState);
    });
  }
  if (auto* rows = entities.GetQuery<AllCheckboxRows>()) {
    rows->ForEach([&](const Zolt::Entity& e, Transform&, UICheckbox& c) {
      if (!hasInstance(e.id)) return;
      MakeStateTextureSet(c.CheckedState);
      MakeStateTextureSet(c.SpareState);
      MakeStateTextureSet(c.PressedState);
      MakeStateTextureSet(c.UncheckedState);
    });
  }
  if (auto* rows = entities.GetQuery<AllSliderRows>()) {
    rows->ForEach([&](const Zolt::Entity& e, Transform&, UISlider& c) {
      if (!hasInstance(e.id)) return;
      MakeStateTextureSet(c.NormalState);
      MakeStateTextureSet(c.HoveredState);
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Elements and texts

void UISystem::UpdateElement(const Zolt::Entity& entity, Transform& transform, UIElement& element) {
  Vantor::GeometryInstance* instance = Vantor::GetGeometryInstance(entity.id);
  if (instance == nullptr) return;
  // Placed before the dirty test because moving a Transform does not set the element's IsDirty.
  PlaceQuad(*instance, transform.GetWorldMatrix());
  if (!element.IsDirty) return;
  Vantor::RenderInfo& info = instance->renderInfo;
  info.active = element.IsActive;
  info.renderMode = element.RenderMode;
  info.color = element.Color;
  info.flipX = element.flipX;
  info.flipY = element.flipY;
  const Vantor::TextureSet set = MakeStateTextureSet(element.Diffuse);
  Vantor::SetInstanceTextures(entity.id, set);
  // Without a drawn texture there is no aspect to take, so the previous matrix is kept. A drawn
  // texture twice as wide as high, with lockRatio set, stretches the quad by 2 in x.
  if (set.diffuse != -1) info.rootTransform = LockRatioMatrix(element.lockRatio, set.diffuse);
  element.IsDirty = IsImageLoading(element.Diffuse);
}

// Works on a growing copy. For "abcdefgh" and limit 3, the first break goes in at 3, giving
// "abc|defgh" with | as the break; the next position is 3 + 3 + 1 = 7, giving "abc|def|gh"; then
// 11 is past the original length 8 and the loop ends.
std::string UISystem::InsertLineBreaks(const std::string& text, u32 limit) {
  std::string lines = text;
  const std::size_t length = text.size();
  u32 n = limit;
  // A limit of 0 means no wrapping, and a limit at or above the length leaves a single line.
  // Passing this test also makes lines[n] a valid index, since the copy never gets shorter than
  // the original.
  if (n == 0 || n >= length) return lines;
  while (n != 0) {
    if (lines[n] != '\n') lines.insert(lines.begin() + n, '\n');
    // The extra 1 steps over the line feed at n, whether it was just inserted or already there, so
    // the next line again gets `limit` characters.
    n = n + limit + 1u;
    // Past the original length, or wrapped around.
    if (n >= length || n <= limit) break;
  }
  return lines;
}

void UISystem::UpdateText(const Zolt::Entity& entity, Transform& transform, UIText& text) {
  Vantor::TextInstance* record = Vantor::GetTextInstance(entity.id);
  if (record == nullptr) return;
  // Written every frame, ahead of the dirty test, so that text follows its moving entity without a
  // full refresh.
  record->position = transform.GetPosition();
  if (!text.IsDirty) return;
  record->active = text.IsActive ? 1 : 0;
  record->text = InsertLineBreaks(text.Text, text.CharacterLimit);
  record->color = text.Color;
  const f32 size = static_cast<f32>(text.FontSize) / 10.0f;
  record->scale = {size, size, 1.0f};
  // Only the spacing beyond a single line is stored: FontSize 24 with LineSpacing 1.5 gives 0.5 x
  // 24 / 10 = 1.2, and LineSpacing 1 gives 0.
  record->lineSpacing = (text.LineSpacing - 1.0f) * static_cast<f32>(text.FontSize) / 10.0f;

  std::string name;
  if (const std::shared_ptr<Font> font = text.Font.Get<Font>()) {
    name = font->path;
  } else {
    Core::Log::App()->warn("Missing font (\"{0}\")", entity.Name);
  }
  // The font name changes only when the text renderer holds the font; otherwise the record keeps
  // the one it had. The second warning needs a name, so a missing font resource, already reported
  // above, is not reported twice.
  if (Vantor::textRenderer.HasFont(name)) {
    record->fontName = name;
  } else if (!name.empty()) {
    Core::Log::App()->warn("Font \"{0}\" of \"{1}\" is not loaded: the text renderer holds the fonts of {2} only",
                           name, entity.Name, kFontFolder);
  }
  // Cleared even when the font was missing or not loaded, so the warning comes once per refresh
  // and not every frame. The font is looked up again only after something marks the text dirty.
  text.IsDirty = false;
}

}  // namespace Quor
