// Quor::UISystem: the in-game user interface, in the frame group ("UISystem", after
// DebugDrawSystem, before MathCurve). It keeps one renderer record per UI entity in step with the
// world, mirrors the components into them every frame and, while the scene runs, turns the mouse
// into the controls' states.
//
// Records. Every entity with a UIElement, UIButton, UICheckbox or UISlider has one render
// instance in the renderer's UI batch (a PLANE quad, unlit, no shadow), shared by all its
// image-type components; every entity with a UIText has one text record (Vantor::TextInstance).
// The world's events create them (an add event of any UI type, or the entity's creation) and take
// them away again: removing UIText erases only the text record; removing an image-type component
// removes the quad only when the entity keeps no other one (the remaining one is marked dirty
// and redraws it); destroying the entity removes both. An entity carrying a hiding tag
// (Zolt::Disabled, Zolt::MasterPrefab, Zolt::MasterPrefabChild) has hidden records from their
// creation on; they show again, from the components' IsActive, once it carries none of the three.
//
// The frame (Update, every frame, in every play state, main thread):
//   1. every UIElement row: model matrix, and while IsDirty its settings (UpdateElement);
//   2. every UIText row: pen position, and while IsDirty its settings (UpdateText);
//   3. while the scene runs and there is a pointer: the stacking (ResolveOnTop), which decides
//      each control's IsOnTop for this frame;
//   4. every UIButton, UICheckbox and UISlider row: model matrix, while IsDirty the state image,
//      and while the scene runs the hit test (UpdateButton, UpdateCheckbox, UpdateSlider).
// The rows walked are those with a Transform outside the standard exclusions.
//
// Textures are described to the renderer only once their resource is loaded (and no load or
// unload of it is running); a component whose image is still loading stays dirty and is
// refreshed every frame until the image is there. An image whose load failed draws as the plain
// colour; it keeps nothing dirty and no control inert.
//
// Stacking. A control (button, check box, slider handle or bar) is on top unless an active UI
// item of another entity (element, button, check box, slider) that truly overlaps it (the open
// rectangles share area) lies in front of it: greater world z, or equal z and the lower entity
// id, which is the one the renderer's UI pass shows there (it draws equal depths in ascending id
// order and keeps the first). Items of the control's own entity never cover it (the background
// image of a button). The verdict is taken afresh every running frame before the hit tests, so a
// cover that moves away frees the control at once. The pairs are tested in parallel on the
// scheduler; each job writes only its own share of the verdicts, so no result depends on how
// the jobs run.
//
// Pointer. Screen rectangles are pixels from the centre of the game picture, y up. The UI
// camera (the first camera of framebuffer 0) spans its width / 100 by height / 100 UI units
// across the picture, so one UI unit is picture width x 100 / camera width pixels across and
// picture height x 100 / camera height pixels up: the hit area is the drawn quad at any
// picture size (at the camera's default 1600 x 900 drawn at 1600 x 900 this is 100 pixels a
// unit, and 16 units span the picture). A drag moves the handle by the mouse's movement in the
// same units, so it follows the pointer. Without an input, a picture, or a UI camera of non-zero
// size there is no pointer: no hit test runs and the flags keep their values.
//
// A control whose IsActive is clear is hidden, covers nothing, and answers the mouse with
// nothing (its hover, held, press and drag flags fall back to false).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/Math.h"
#include "core/Types.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "graphics/Texture.h"
#include "scene/PlayEvents.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UISystemLink.h"
#include "ui/UIText.h"

namespace Zolt {
struct Entity;
}  // namespace Zolt

namespace Quor {

struct Transform;

// A rectangle: its minimum and maximum corner.
struct ScreenRect {
  Core::Math::Vec2 min = {0.0f, 0.0f};
  Core::Math::Vec2 max = {0.0f, 0.0f};
};

// The pointer of one frame: the mapping from UI units to pixels and the mouse, or no pointer.
struct PointerFrame {
  bool valid = false;          // an input, a picture and a UI camera of non-zero size
  f32 pixelsPerUnitX = 0.0f;   // picture width x 100 / camera width
  f32 pixelsPerUnitY = 0.0f;   // picture height x 100 / camera height
  Core::Math::Vec2 mouse = {0.0f, 0.0f};  // pixels from the picture's centre, y up
  bool down = false;           // left button held or pressed this frame
  bool pressed = false;        // left button pressed this frame
  bool released = false;       // left button released this frame
};

// One UI item of the stacking: its rectangle in UI units, depth and entity, and for a control
// the flags its verdict goes to.
struct StackItem {
  f32 minX = 0.0f;
  f32 maxX = 0.0f;
  f32 minY = 0.0f;
  f32 maxY = 0.0f;
  f32 z = 0.0f;             // world z; greater is in front
  u64 entity = 0;           // its entity
  bool covers = false;      // active: it may cover others
  bool* isOnTop = nullptr;  // the control's IsOnTop; null for an element
  bool* isDirty = nullptr;  // the control's IsDirty
};

class UISystem final : public Zolt::System {
public:
  explicit UISystem(UISystemLink link = {});
  // Unsubscribes whatever is still subscribed.
  ~UISystem() override = default;
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  // Subscribes, with this system as context and in this order: EntityCreated, EntityDestroyed,
  // the added and removed events of UIElement, UIText, Zolt::Disabled, Zolt::MasterPrefab,
  // UIButton, UICheckbox, UISlider and Zolt::MasterPrefabChild, then PlayInit (nineteen in all);
  // then loads every font of "Assets/FreeTypeFont/" into the text renderer
  // (Vantor::GenerateFonts). The renderer must be started first. A second call subscribes
  // nothing more.
  void Init() override;
  // Unsubscribes all of them and removes the records of every UI entity of the world (the
  // engine then clears the world without events).
  void Shutdown() override;
  // The frame above. Nothing without a world. Main thread only.
  void Update() override;

  // --- The row updates (main thread, one row each) ---

  // Model matrix every frame; while IsDirty: active flag, render mode, colour, flips, the
  // Diffuse texture and, once that is drawn, the lockRatio matrix (diag(aspect, 1, 1, 1) of the
  // drawn texture, or the identity); IsDirty stays set while the texture is still loading.
  // Nothing for an entity without a render instance.
  void UpdateElement(const Zolt::Entity& entity, Transform& transform, UIElement& element);
  // Pen position = world position every frame; while IsDirty: active flag, text with its line
  // breaks (InsertLineBreaks), colour, scale (FontSize / 10, FontSize / 10, 1), line offset
  // ((LineSpacing - 1) x FontSize / 10) and the font: the font resource's path when the text
  // renderer holds it. Without a font resource logs `Missing font ("<Name>")` on "APP"; with a
  // font the text renderer does not hold, says so; both keep the record's font. IsDirty is then
  // clear. Nothing for an entity without a text record.
  void UpdateText(const Zolt::Entity& entity, Transform& transform, UIText& text);
  // Model matrix; while IsDirty the state image (normal, hovered, pressed) with its alpha; while
  // the scene runs and NormalState is not loading, the hit test: IsHovered, IsHeld (left button
  // down over it) and IsPressed (released over it this frame), each only while IsOnTop.
  void UpdateButton(const Zolt::Entity& entity, Transform& transform, UIButton& button);
  // Model matrix; while IsDirty the state image (unchecked, checked, pressed); while the scene
  // runs the hit test: IsHovered while IsOnTop, and IsChecked flipped by each release over it.
  void UpdateCheckbox(const Zolt::Entity& entity, Transform& transform, UICheckbox& checkbox);
  // Model matrix; while IsDirty the state image (normal, hovered); while the scene runs and this
  // is a handle, the hit test and the drag: a press over the handle starts it, the handle
  // follows the mouse in x within its parent bar's width until the release, and Value goes from
  // Min at the bar's left end to Max at its right end. A parent without a UISlider holds the
  // handle at its x; Value is left as it is without a bar of non-zero width.
  void UpdateSlider(const Zolt::Entity& entity, Transform& transform, UISlider& slider);

  // --- World and play events (main thread only, as world events are delivered) ---

  // An entity was created or got a UI component: its UIElement gets a fresh render instance
  // (an instance it had is rebuilt), its UIText a text record unless it has one, and a button,
  // check box or slider an instance unless the entity has one; each new record marks its
  // component dirty and takes the transform's pose, hidden while the entity carries a hiding tag.
  void OnUIEntityAdded(u64 id);
  // An entity is destroyed: its render instance and its text record go.
  void OnUIEntityRemoved(u64 id);
  // The entity's `T` (UIElement, UIButton, UICheckbox, UISlider) is going: the render instance
  // goes unless another image-type component stays, which is then marked dirty.
  template <typename T>
  void OnUIComponentRemoved(u64 id);
  // The entity's UIText is going: its text record goes.
  void OnUITextRemoved(u64 id);
  // Disabled was added: the entity's records are hidden, then ResetOnTop.
  void OnDisabledAdded(u64 id);
  // Disabled is going: the records show again (unless another hiding tag stays) and the
  // entity's own controls are marked dirty and on top.
  void OnDisabledRemoved(u64 id);
  // MasterPrefab (or MasterPrefabChild) was added: the entity's records are hidden.
  void OnMasterPrefabAdded(u64 id);
  // MasterPrefab (or MasterPrefabChild) is going: the records show again unless another hiding
  // tag stays.
  template <typename Tag>
  void OnMasterPrefabRemoved(u64 id);
  // Play starts: every UI image of the world (disabled entities and prefab masters included) is
  // registered with the renderer, uploaded when new and loaded.
  void OnPlayInit();

  // --- Stacking ---

  // The stacking of this frame: gathers every UI item outside the standard exclusions, decides
  // each control's IsOnTop (UpdateOnTop) in parallel jobs, and writes the verdicts; a control
  // whose IsOnTop changes is marked dirty.
  void ResolveOnTop();
  // Every button, check box and slider handle outside the standard exclusions: IsDirty and
  // IsOnTop set (nothing is known to cover them until the next stacking).
  void ResetOnTop();
  // Whether `other` covers `own`: another entity's active item, overlapping with area, in front.
  static bool Covers(const StackItem& other, const StackItem& own);
  // The verdict of `items[index]` (a control) against every item: false when one covers it.
  static bool UpdateOnTop(const std::vector<StackItem>& items, std::size_t index);

  // --- Geometry ---

  // The rectangle of a transform in UI units: centred on the world position, world scale y
  // high and world scale x wide, times `aspect` unless it is 0.
  static ScreenRect GetWorldRect(const Transform& transform, f32 aspect);
  // The same rectangle in pixels from the picture's centre (this frame's pointer mapping).
  ScreenRect GetScreenRect(const Transform& transform, f32 aspect) const;
  // The pointer of this frame, taken from the link, the UI camera and the input.
  PointerFrame MakePointerFrame() const;

  // --- Helpers the updates share ---

  // The texture set of one image as a diffuse map: the registered texture of that name, else the
  // texture's pixels once it is loaded; every id -1 without a texture or while it is loading.
  static Vantor::TextureSet MakeStateTextureSet(const ResourceHandle& handle);
  // Whether the handle's texture is still to come: it exists, is neither ready (loaded, no task
  // of it running) nor failed, and was not uploaded before.
  static bool IsImageLoading(const ResourceHandle& handle);
  // The width / height aspect of the handle's registered texture, 0 when there is none.
  static f32 RegisteredAspect(const ResourceHandle& handle);
  // The text with a line feed inserted every `limit` characters of the original, where none is
  // already (0: none). The breaks go at positions limit, 2 x limit + 1, ... of the growing text
  // while they lie below the original length.
  static std::string InsertLineBreaks(const std::string& text, u32 limit);
  // Whether the entity has a render instance and a UIElement.
  bool HasElementInstance(u64 id) const;

  // Where the game picture lies in the mouse's coordinates from now on (empty: WindowPicture()).
  // The editor's game view sets it while it maps the mouse onto its picture.
  void SetPicture(std::function<PictureArea()> picture) { m_Link.picture = std::move(picture); }
  // Where the game picture lies now.
  PictureArea Picture() const { return m_Link.Picture(); }

  u64 stackingSerialLimit = 16384;  // pair tests below which the stacking runs without jobs
  PointerFrame pointer;             // the pointer of the current frame

private:
  // Subscribes the added and removed handlers of `Type`.
  template <typename Type>
  void Subscribe();
  // Hides the entity's records.
  void HideRecords(u64 id);
  // Shows the entity's records from its components, unless it carries a hiding tag other than
  // `Leaving`.
  template <typename Leaving>
  void ShowRecords(u64 id);
  // Creates the UI render instance of `id` (hidden while it carries a hiding tag).
  void CreateInstance(u64 id);
  // Appends the stack items of one component type.
  template <typename T>
  void GatherItems();

  UISystemLink m_Link;                         // the engine's world, input and play state
  Core::Event::Subscriptions m_Subscriptions;  // the nineteen handlers, Init to Shutdown
  std::vector<StackItem> m_Items;              // the stacking's items, sorted front to back
  std::vector<u8> m_Verdicts;                  // IsOnTop per item of the current stacking
};

}  // namespace Quor
