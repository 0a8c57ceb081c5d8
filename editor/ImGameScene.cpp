// The "Game" window: the game camera's picture and the mouse mapping onto it.
#include "editor/ImGameScene.h"

#include <cmath>
#include <cstdint>

#include "core/IInput.h"
#include "core/WindowEvents.h"
#include "ecs/World.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"
#include "engine/EngineEvents.h"
#include "engine/IWindow.h"
#include "graphics/FrameBuffer.h"
#include "graphics/RendererState.h"
#include "scene/PlayEvents.h"
#include "ui/UISystem.h"

namespace Quor::Editor {

// Draws the game view's texture fitted into the window and, while the scene plays, keeps the mouse
// mapping and the in-game UI's picture in step with the rectangle it drew. A draw stores the new
// rectangle first and only then decides whether a mapping must go out. The event handlers work
// from the last stored rectangle, or leave a pending mark for the next draw. The rectangle sent
// last is kept beside the current one, so an unchanged layout sends nothing.
ImGameScene::ImGameScene(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Game");
  open = true;
  closable = false;
  flags = kFlagsA;
  m_Subscriptions.Add<FirstPlay>(&ImGameScene::OnFirstPlay, this);
  m_Subscriptions.Add<LastStop>(&ImGameScene::OnLastStop, this);
  m_Subscriptions.Add<ToggleShowEditor>(&ImGameScene::OnToggleShowEditor, this);
  m_Subscriptions.Add<WindowResizeEvent>(&ImGameScene::OnWindowResize, this);
}

// The subscriptions hold this object as a bare context pointer, so they must end before the object
// does.
ImGameScene::~ImGameScene() { m_Subscriptions.Clear(); }

void ImGameScene::Draw() { DrawGameImage(); }

// A region of 800 x 400 with aspect 1.5 has ratio 2, so the picture is 600 x 400 and starts at x =
// 100. A region of 800 x 800 with aspect 1.6 gives 800 x 500 starting at y = 150.
ImVec2 ImGameScene::FitPicture(ImVec2 region, float aspect, ImVec2* offset) {
  ImVec2 size(0.0f, 0.0f);
  ImVec2 start(0.0f, 0.0f);
  // NaN fails the comparisons; infinity passes them, so it needs the separate test or it would
  // give a picture of height 0.
  if (region.x > 0.0f && region.y > 0.0f && aspect > 0.0f && std::isfinite(aspect)) {
    if (region.x / region.y > aspect) {
      size = ImVec2(region.y * aspect, region.y);
      start.x = (region.x - size.x) * 0.5f;
    } else {
      size = ImVec2(region.x, region.x / aspect);
      start.y = (region.y - size.y) * 0.5f;
    }
  }
  if (offset != nullptr) *offset = start;
  return size;
}

bool ImGameScene::WindowSize(float* width, float* height) const {
  const IWindow* window = owner != nullptr ? owner->Link().window : nullptr;
  // On false the outputs stay untouched, so callers set them beforehand. Refusing a height of 0
  // also protects the division in DrawGameImage.
  if (window == nullptr || window->GetWidth() <= 0 || window->GetHeight() <= 0) return false;
  *width = static_cast<float>(window->GetWidth());
  *height = static_cast<float>(window->GetHeight());
  return true;
}

void ImGameScene::DrawGameImage() {
  float width = 0.0f;
  float height = 0.0f;
  // Aspect 0 stands for "no usable window" and makes FitPicture return size 0, which also stops
  // the image and the mapping.
  const float aspect = WindowSize(&width, &height) ? width / height : 0.0f;
  const ImVec2 cursor = ImGui::GetCursorPos();
  ImVec2 offset;
  imageSize = FitPicture(ImGui::GetContentRegionAvail(), aspect, &offset);
  const ImVec2 start(cursor.x + offset.x, cursor.y + offset.y);
  ImGui::SetCursorPos(start);
  const ImVec2 window = ImGui::GetWindowPos();
  // The cursor is relative to the window, while the mapping needs screen coordinates.
  imagePosition = ImVec2(window.x + start.x, window.y + start.y);
  const auto found = Vantor::frameBuffers.find(Vantor::kGameViewFrameBuffer);
  const Vantor::FrameBuffer* frame = found != Vantor::frameBuffers.end() ? found->second.get() : nullptr;
  if (frame != nullptr && !frame->colorAttachments.empty() && imageSize.x > 0.0f && imageSize.y > 0.0f) {
    const ImTextureID texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(frame->colorAttachments[0].texture));
    // The v coordinates are swapped, so the texture's v = 1 edge is drawn at the top.
    ImGui::Image(texture, imageSize, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
  }
  // The mapping follows the picture while the scene plays.
  const bool moved = m_Mapped && (imagePosition.x != m_SentPosition.x || imagePosition.y != m_SentPosition.y ||
                                  imageSize.x != m_SentSize.x || imageSize.y != m_SentSize.y);
  if (playing && (mappingPending || moved)) SendMapping();
}

void ImGameScene::SendMapping() {
  float width = 0.0f;
  float height = 0.0f;
  IInput* input = owner != nullptr ? owner->Link().input : nullptr;
  // Written as a negated "greater than" so that a NaN size counts as no picture too. A mapping
  // already in force stays until a later draw replaces it.
  if (!WindowSize(&width, &height) || !(imageSize.x > 0.0f) || !(imageSize.y > 0.0f)) {
    mappingPending = true;
    return;
  }
  if (input != nullptr) input->SetViewport(true, imagePosition.x, imagePosition.y, imageSize.x, imageSize.y, width, height);
  SetUIPicture(true, width, height);
  m_Mapped = true;
  m_SentPosition = imagePosition;
  m_SentSize = imageSize;
  mappingPending = false;
}

void ImGameScene::ClearMapping() {
  IInput* input = owner != nullptr ? owner->Link().input : nullptr;
  if (input != nullptr) input->SetViewport(false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  SetUIPicture(false, 0.0f, 0.0f);
  m_Mapped = false;
}

void ImGameScene::SetUIPicture(bool mapped, float width, float height) {
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  if (world == nullptr) return;
  for (const auto& system : world->systemList.systems) {
    auto* ui = dynamic_cast<UISystem*>(system.get());
    if (ui == nullptr) continue;
    if (mapped) {
      // Mapped mouse positions span the whole engine window, which the picture fills.
      const PictureArea area{width * 0.5f, height * 0.5f, width, height};
      // The area is captured by value because the callback outlives this local.
      ui->SetPicture([area] { return area; });
    } else {
      ui->SetPicture({});
    }
  }
}

bool ImGameScene::OnFirstPlay(void* context, FirstPlay) {
  auto* self = static_cast<ImGameScene*>(context);
  EditorImGui::FocusWindow(self->Name());
  // Set before SendMapping: if that can only mark the mapping pending, Draw sends it later just
  // because `playing` is true.
  self->playing = true;
  const EditorLink* link = self->owner != nullptr ? &self->owner->Link() : nullptr;
  if (link != nullptr && link->input != nullptr) link->input->SetMouseControl(true);
  if (link != nullptr && link->EditorShown()) self->SendMapping();
  return false;
}

bool ImGameScene::OnLastStop(void* context, LastStop) {
  auto* self = static_cast<ImGameScene*>(context);
  self->playing = false;
  // A mark left from this play must not reach the next one.
  self->mappingPending = false;
  self->ClearMapping();
  const EditorLink* link = self->owner != nullptr ? &self->owner->Link() : nullptr;
  if (link != nullptr && link->input != nullptr) link->input->SetMouseControl(false);
  if (link != nullptr && link->window != nullptr) link->window->ShowCursor(true);
  return false;
}

bool ImGameScene::OnToggleShowEditor(void* context, ToggleShowEditor event) {
  auto* self = static_cast<ImGameScene*>(context);
  if (!self->playing) return false;
  if (event.shown) {
    self->SendMapping();
  } else {
    self->ClearMapping();
  }
  return false;
}

bool ImGameScene::OnWindowResize(void* context, WindowResizeEvent) {
  // Nothing is sent here because the stored rectangle still belongs to the old size; the next draw
  // fits the picture again and then sends it.
  static_cast<ImGameScene*>(context)->mappingPending = true;
  return false;
}

}  // namespace Quor::Editor
