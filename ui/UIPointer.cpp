// The controls: the pointer of a frame, screen rectangles, and the button, check box and slider
// row updates with their state images and hit tests.
#include <cmath>
#include <memory>

#include "ecs/World.h"
#include "graphics/GeometryInstance.h"
#include "graphics/RendererInterface.h"
#include "resources/Texture.h"
#include "scene/Children.h"
#include "ui/UIRows.h"
#include "ui/UISystem.h"

namespace Quor {
namespace {

using Core::Math::Vec2;

// Whether the handle names a texture resource (loaded or not).
bool Has(const ResourceHandle& handle) { return handle.Get<Texture>() != nullptr; }

// Strictly inside: a point on an edge is outside.
bool Inside(const ScreenRect& r, const Vec2& p) {
  // With strict comparisons a rectangle of zero width or height contains no point, and a NaN
  // coordinate fails as well. Two controls that share an edge never both claim a point on it.
  return r.min.x < p.x && p.x < r.max.x && r.min.y < p.y && p.y < r.max.y;
}

// The shared start of the three row updates: the instance, or null when the entity has none;
// the model matrix follows the transform.
Vantor::GeometryInstance* PlaceInstance(u64 id, Transform& transform) {
  // On null the callers return at once and leave IsDirty as it was, so a pending refresh waits
  // until the entity has an instance. The matrix is set on each call, so moving a control does not
  // need IsDirty.
  Vantor::GeometryInstance* instance = Vantor::GetGeometryInstance(id);
  if (instance != nullptr) PlaceQuad(*instance, transform.GetWorldMatrix());
  return instance;
}

// The refresh the three controls share: active flag, render mode, colour, flips, the state
// image's textures and its lockRatio matrix. Returns whether the image is still loading.
bool RefreshQuad(u64 id, Vantor::RenderInfo& info, bool active, const Color4& color, f32 alpha, bool flipX, bool flipY,
                 bool lockRatio, const ResourceHandle* image) {
  info.active = active;
  info.renderMode = Vantor::RenderMode::COLOR;
  info.color = color;
  // The alpha chosen by the caller for the current state replaces the one in the tint.
  info.color.a = alpha;
  info.flipX = flipX;
  info.flipY = flipY;
  // Gives `shown` a handle to refer to when no state image applies; static, so it is built once.
  static const ResourceHandle kNoImage;
  const ResourceHandle& shown = image != nullptr ? *image : kNoImage;
  const Vantor::TextureSet set = UISystem::MakeStateTextureSet(shown);
  Vantor::SetInstanceTextures(id, set);
  // Without a diffuse texture there is no aspect to read, and the root transform stays as it was.
  if (set.diffuse != -1) info.rootTransform = LockRatioMatrix(lockRatio, set.diffuse);
  // The callers store this result in IsDirty, so a control whose image is still loading is
  // refreshed again on each update until the image is there.
  return UISystem::IsImageLoading(shown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pointer and rectangles

PointerFrame UISystem::MakePointerFrame() const {
  // `valid` is set last, so each early return hands back a frame without it, and the row updates
  // test it before they use the mouse.
  PointerFrame frame;
  IInput* input = m_Link.Input();
  if (input == nullptr) return frame;
  const Vantor::RenderCamera* camera = Vantor::GetCamera(Vantor::GetFrameBufferCamera(0));
  // Both sizes are divisors below, so a camera without an area ends the work here.
  if (camera == nullptr || camera->width <= 0 || camera->height <= 0) return frame;
  const PictureArea picture = m_Link.Picture();
  // Written as a negated test so that NaN is refused along with zero and negative sizes.
  if (!(picture.width > 0.0f) || !(picture.height > 0.0f)) return frame;
  // One UI unit is 100 camera pixels, scaled to the picture as displayed. A picture 960 wide from
  // a camera 1920 wide gives 960 * 100 / 1920 = 50 pixels per unit.
  frame.pixelsPerUnitX = picture.width * 100.0f / static_cast<f32>(camera->width);
  frame.pixelsPerUnitY = picture.height * 100.0f / static_cast<f32>(camera->height);
  const Float2 mouse = input->GetMousePosition();
  // Moves the origin to the centre of the picture and turns y upwards, the space GetScreenRect
  // works in. With the centre at (500, 300), a mouse at (700, 200) becomes (200, 100).
  frame.mouse = {mouse.x - picture.centreX, -(mouse.y - picture.centreY)};
  frame.down = input->GetMouseButtonDown(0);
  frame.pressed = input->GetMouseButtonPressed(0);
  frame.released = input->GetMouseButtonUp(0);
  frame.valid = true;
  return frame;
}

ScreenRect UISystem::GetWorldRect(const Transform& transform, f32 aspect) {
  const Core::Math::Vec3& p = transform.GetPosition();
  const Core::Math::Vec3& s = transform.GetScale();
  // An aspect of 0 means no ratio lock. Otherwise the height stays and the width is scaled: scale
  // (2, 1) with aspect 1.5 gives half sizes 1.5 and 0.5, so at x = 4 the quad runs from 2.5 to
  // 5.5.
  const f32 halfWidth = (aspect == 0.0f ? s.x : s.x * aspect) * 0.5f;
  const f32 halfHeight = s.y * 0.5f;
  // A mirrored (negative) scale draws the same quad.
  ScreenRect r;
  r.min = {p.x - std::fabs(halfWidth), p.y - std::fabs(halfHeight)};
  r.max = {p.x + std::fabs(halfWidth), p.y + std::fabs(halfHeight)};
  return r;
}

// Scales the world rectangle by the current pointer frame, so `pointer` has to be filled in first.
// At 50 pixels per unit, 2.5 to 5.5 becomes 125 to 275, directly comparable with pointer.mouse.
ScreenRect UISystem::GetScreenRect(const Transform& transform, f32 aspect) const {
  ScreenRect r = GetWorldRect(transform, aspect);
  r.min = {r.min.x * pointer.pixelsPerUnitX, r.min.y * pointer.pixelsPerUnitY};
  r.max = {r.max.x * pointer.pixelsPerUnitX, r.max.y * pointer.pixelsPerUnitY};
  return r;
}

// ---------------------------------------------------------------------------------------------
// Buttons

void UISystem::UpdateButton(const Zolt::Entity& entity, Transform& transform, UIButton& button) {
  Vantor::GeometryInstance* instance = PlaceInstance(entity.id, transform);
  if (instance == nullptr) return;
  const bool running = m_Link.SimulationRuns();
  // Draws from the flags left by the previous update; the mouse is read further down. The picture
  // therefore follows the mouse one update later.
  if (button.IsDirty) {
    const bool n = Has(button.NormalState);
    const bool h = Has(button.HoveredState);
    const bool p = Has(button.PressedState);
    const bool held = button.IsHeld;
    const bool hovered = button.IsHovered;
    const ResourceHandle* image = nullptr;
    f32 alpha = button.Color.a;
    // The idle image is drawn at full alpha whatever the tint says. When the hovered or pressed
    // image is not set, the normal one stands in at alpha 0.9. If no case fits, the image stays
    // null and the quad shows the plain colour with its own alpha.
    if (n && !held && !hovered) {
      image = &button.NormalState;
      alpha = 1.0f;
    } else if (hovered && !held && h) {
      image = &button.HoveredState;
    } else if (hovered && !held && n) {
      image = &button.NormalState;
      alpha = 0.9f;
    } else if (held && running && p) {
      image = &button.PressedState;
    } else if (held && running && n) {
      image = &button.NormalState;
      alpha = 0.9f;
    }
    button.IsDirty = RefreshQuad(entity.id, instance->renderInfo, button.IsActive, button.Color, alpha, button.flipX,
                                 button.flipY, button.lockRatio, image);
  }
  // Until its normal image is there the button is not shown as it will be: it waits.
  if (!running || !pointer.valid || IsImageLoading(button.NormalState)) return;
  if (!button.IsActive) {
    // Clearing a flag changes the image, so one more refresh is requested; a button already at
    // rest is left alone.
    if (button.IsHovered || button.IsHeld || button.IsPressed) button.IsDirty = true;
    button.IsHovered = button.IsHeld = button.IsPressed = false;
    return;
  }
  // The hit area takes its aspect from the normal image in every state, so its width does not jump
  // when the hovered or pressed image is shown.
  const f32 aspect = button.lockRatio ? RegisteredAspect(button.NormalState) : 0.0f;
  const bool over = Inside(GetScreenRect(transform, aspect), pointer.mouse) && button.IsOnTop;
  button.IsHovered = over;
  // Raised on each running update, changed or not, so the next call redraws from the flags set
  // here.
  button.IsDirty = true;
  // Only the current state of the mouse button counts, not where the press began: sliding onto the
  // button with the mouse button down makes it held, and letting go there makes it pressed.
  button.IsHeld = pointer.down && over;
  button.IsPressed = pointer.released && over;
}

// ---------------------------------------------------------------------------------------------
// Check boxes

void UISystem::UpdateCheckbox(const Zolt::Entity& entity, Transform& transform, UICheckbox& checkbox) {
  Vantor::GeometryInstance* instance = PlaceInstance(entity.id, transform);
  if (instance == nullptr) return;
  const bool running = m_Link.SimulationRuns();
  if (checkbox.IsDirty) {
    const bool u = Has(checkbox.UncheckedState);
    const bool c = Has(checkbox.CheckedState);
    const bool p = Has(checkbox.PressedState);
    const ResourceHandle* image = nullptr;
    // Combines the hover flag of the previous update with this frame's mouse button. Outside a
    // running scene the pressed image is not used.
    if (running && p && checkbox.IsHovered && pointer.down) {
      image = &checkbox.PressedState;
    } else if (u && c) {
      image = checkbox.IsChecked ? &checkbox.CheckedState : &checkbox.UncheckedState;
    }
    // In a running scene the hover state alone sets the alpha; the tint's own alpha applies while
    // the scene is stopped.
    const f32 alpha = running ? (checkbox.IsHovered ? 0.9f : 1.0f) : checkbox.Color.a;
    checkbox.IsDirty = RefreshQuad(entity.id, instance->renderInfo, checkbox.IsActive, checkbox.Color, alpha,
                                   checkbox.flipX, checkbox.flipY, checkbox.lockRatio, image);
  }
  if (!running || !pointer.valid) return;
  if (!checkbox.IsActive) {
    if (checkbox.IsHovered) checkbox.IsDirty = true;
    checkbox.IsHovered = false;
    return;
  }
  const f32 aspect = checkbox.lockRatio ? RegisteredAspect(checkbox.UncheckedState) : 0.0f;
  checkbox.IsHovered = Inside(GetScreenRect(transform, aspect), pointer.mouse) && checkbox.IsOnTop;
  checkbox.IsDirty = true;
  // Needs the hover state worked out just above, from this frame's mouse. The new image appears at
  // the next refresh, which the flag has already requested.
  if (pointer.released && checkbox.IsHovered) checkbox.IsChecked = !checkbox.IsChecked;
}

// ---------------------------------------------------------------------------------------------
// Sliders

void UISystem::UpdateSlider(const Zolt::Entity& entity, Transform& transform, UISlider& slider) {
  Vantor::GeometryInstance* instance = PlaceInstance(entity.id, transform);
  if (instance == nullptr) return;
  const bool running = m_Link.SimulationRuns();
  if (slider.IsDirty) {
    const bool n = Has(slider.NormalState);
    const bool h = Has(slider.HoveredState);
    const ResourceHandle* image = nullptr;
    f32 alpha = slider.Color.a;
    if (n && !slider.IsHovered) {
      image = &slider.NormalState;
      alpha = 1.0f;
    } else if (slider.IsHovered && h) {
      image = &slider.HoveredState;
    } else if (slider.IsHovered && n) {
      image = &slider.NormalState;
      alpha = 0.9f;
    }
    slider.IsDirty = RefreshQuad(entity.id, instance->renderInfo, slider.IsActive, slider.Color, alpha, slider.flipX,
                                 slider.flipY, slider.lockRatio, image);
  }
  // A bar never answers the mouse.
  if (!running || !pointer.valid || !slider.isHandle) return;
  if (!slider.IsActive) {
    // Only the hover state selects an image, so ending a drag alone needs no refresh. Clearing
    // IsUsing keeps the handle from resuming the old drag when it is active again.
    if (slider.IsHovered) slider.IsDirty = true;
    slider.IsHovered = slider.IsUsing = false;
    return;
  }
  const f32 aspect = slider.lockRatio ? RegisteredAspect(slider.NormalState) : 0.0f;
  slider.IsDirty = true;
  if (Inside(GetScreenRect(transform, aspect), pointer.mouse) && slider.IsOnTop) {
    slider.IsHovered = true;
    // A drag has to start on the handle, but leaving it clears only IsHovered, so the drag goes on
    // while the mouse is elsewhere.
    if (pointer.pressed) slider.IsUsing = true;
  } else {
    slider.IsHovered = false;
  }
  // Tested after the press, so a press and release in one frame starts no drag. The frame of the
  // release does not move the handle: position and Value stay at the last dragged ones.
  if (slider.IsUsing && pointer.released) slider.IsUsing = false;
  if (!slider.IsUsing) return;

  // Anchors the drag before the position is computed, so in the frame of the press the offset is
  // zero and the handle does not jump to the mouse.
  if (pointer.pressed) {
    slider.DragStartMouseX = pointer.mouse.x;
    slider.DragStartHandleX = transform.GetPosition().x;
  }
  const Core::Math::Vec3 at = transform.GetPosition();
  // Mouse travel in pixels becomes world units. From 200 to 260 at 50 pixels per unit is 1.2, so a
  // handle that started at 3 goes to 4.2.
  f32 x = (pointer.mouse.x - slider.DragStartMouseX) / pointer.pixelsPerUnitX + slider.DragStartHandleX;
  // Done before the bar is looked up: a handle without a parent follows the mouse freely along x,
  // and its Value does not change.
  transform.SetPosition({x, at.y, at.z});

  Zolt::World* world = m_Link.world;
  const Children* children = world != nullptr ? Zolt::World::GetComponent<Children>(world, entity.id) : nullptr;
  const u64 parent = children != nullptr ? children->Parent.num : 0;
  const Transform* bar = parent != 0 ? Zolt::World::GetComponent<Transform>(world, parent) : nullptr;
  if (bar == nullptr) return;
  // Stays 0 when the parent has no UISlider; both ends then fall on the parent's centre, the
  // handle is held there and Value is not written.
  f32 width = 0.0f;
  if (const UISlider* barSlider = Zolt::World::GetComponent<UISlider>(world, parent)) {
    width = bar->GetScale().x;
    if (barSlider->lockRatio && Has(barSlider->NormalState)) {
      const f32 barAspect = RegisteredAspect(barSlider->NormalState);
      if (barAspect > 0.0f) width *= barAspect;
    }
  }
  const f32 centre = bar->GetPosition().x;
  // The absolute width keeps left at or below right for a mirrored bar as well.
  const f32 left = centre - std::fabs(width) * 0.5f;
  const f32 right = centre + std::fabs(width) * 0.5f;
  // The limits apply to the centre of the handle, so at either end half of it reaches past the
  // bar.
  if (left > x) {
    x = left;
    transform.SetPosition({x, at.y, at.z});
  } else if (x > right) {
    x = right;
    transform.SetPosition({x, at.y, at.z});
  }
  // Without a bar of some width there is no range to read a value from.
  const f32 span = right - left;
  if (!(span > 0.0f) || !std::isfinite(span)) return;
  // Maps the clamped position onto Min to Max. With a bar from 3 to 7 and x = 4.2, (4 - 2.8) / 4 =
  // 0.3, which gives 3 for limits 0 and 10. The left end gives Min and the right end Max.
  slider.Value = slider.Min + (span - (right - x)) / span * (slider.Max - slider.Min);
}

}  // namespace Quor
