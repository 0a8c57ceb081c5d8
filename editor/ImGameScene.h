// Quor::Editor::ImGameScene, the editor window "Game": what the game camera renders (the colour
// texture of the renderer's framebuffer 0), fitted into the window at the engine window's aspect
// ratio and centred, so the picture looks as it will full-window. While the scene plays inside
// the shown editor, the window maps the engine's mouse onto its picture (Input::SetViewport: the
// game reads positions of the full game window although the picture is smaller and offset), and
// the in-game UI takes the whole mapped window as its picture (UISystem::SetPicture).
//
// The mapping is sent at play start while the editor is shown, follows F1 (hidden: off, the game
// fills the window; shown: on again), follows the picture whenever it moves or changes size
// (an engine window resize, the dock layout) and is switched off at play end. It is never sent
// in edit mode, and never with a picture of size 0 (an empty region, a minimised window): the
// mapping then waits for the next draw with a picture.
//
// Main thread only (the editor frame and the event handlers).
#pragma once
#include <imgui.h>

#include "core/Event.h"
#include "editor/ImWindow.h"

struct FirstPlay;
struct LastStop;
struct ToggleShowEditor;
struct WindowResizeEvent;

namespace Quor::Editor {

class ImGameScene final : public ImWindow {
public:
  // Title "Game", open at start, not closable, flags A; subscribes, in this order, OnFirstPlay,
  // OnLastStop, OnToggleShowEditor and OnWindowResize.
  explicit ImGameScene(EditorSystem* owner_);
  // Removes the four subscriptions.
  ~ImGameScene() override;

  // DrawGameImage.
  void Draw() override;
  // Fits and draws the picture, stores its rectangle and sends a pending mapping while playing.
  void DrawGameImage();

  // The picture of aspect `aspect` (width / height) fitted into `region`: the whole height when
  // the region is wider, else the whole width (equal ratios too). `offset` receives where it
  // starts relative to the region's top left (centred). Zero, never NaN, for an empty region or
  // an aspect that is not a positive number.
  static ImVec2 FitPicture(ImVec2 region, float aspect, ImVec2* offset);

  // The four handlers; each returns false so later subscribers run too.
  static bool OnFirstPlay(void* context, FirstPlay event);
  static bool OnLastStop(void* context, LastStop event);
  static bool OnToggleShowEditor(void* context, ToggleShowEditor event);
  static bool OnWindowResize(void* context, WindowResizeEvent event);

  ImVec2 imageSize{0.0f, 0.0f};      // the drawn picture's size, pixels
  ImVec2 imagePosition{0.0f, 0.0f};  // its top left on screen
  bool playing = false;              // between FirstPlay and LastStop
  bool mappingPending = false;       // the mapping is to be sent with the next picture

private:
  // The engine window's client size; false when it has none of some size.
  bool WindowSize(float* width, float* height) const;
  // Maps the mouse onto the picture (or marks it pending while there is no picture).
  void SendMapping();
  // Switches the mapping off.
  void ClearMapping();
  // Hands the in-game UI its picture: the whole mapped window, or (empty) the renderer's copy.
  void SetUIPicture(bool mapped, float width, float height);

  ImVec2 m_SentPosition{0.0f, 0.0f};  // the rectangle of the mapping in force
  ImVec2 m_SentSize{0.0f, 0.0f};
  bool m_Mapped = false;              // a mapping is in force
  Core::Event::Subscriptions m_Subscriptions;  // the four handlers, for the window's life
};

}  // namespace Quor::Editor
