// Quor::Editor::ImSettings, the editor window "Settings": the project's settings in six
// collapsible sections, "General", "EditorSettings", "Tags and Layers", "Collision", "Audio" and
// "Graphics". It edits the engine's settings objects (Config, EditorSettings, GeneralSettings,
// AudioSettings, RenderSettings) and the physics world's gravity and layer collision matrix.
//
// Applied at once: full screen and VSync (the window), the audio volumes and mutes (the mixing
// groups, so every sound of a group follows), the collision rules, and the graphics values (the
// renderer; a change pushes the changed value and every value drawn below it in that frame).
// Only stored: the title, icon, starting scene and cursor (read at start-up), the fly speed, the
// tags and layers, the gravity (taken at the next play start).
//
// Files: "General", "EditorSettings" and "Graphics" have a "Save" button ("Save*" while the
// section has edits not saved with it) that writes "Config.ini", "Editor.ini" or "Renderer.ini".
// Closing the window writes "Config.ini", "Editor.ini", "General.ini" and "Renderer.ini"; it
// never writes "Audio.ini" or "Collision.ini" (the engine writes those at shutdown). The unsaved
// marks are the program's, kept for the whole run; closing leaves them as they are.
//
// Layers are renamed through GeneralSettings::RenameLayer, so the index-to-name and the
// name-to-index maps stay in step. The layer collision matrix shows the layers that collision
// filtering covers (indices below 16).
//
// Main thread only.
#pragma once
#include "editor/ImWindow.h"

class QuorEngine;

namespace Quor::Editor {

class ImSettings final : public ImWindow {
public:
  // Most tags and layers this window makes.
  static constexpr std::size_t kMaxTags = 16;
  static constexpr std::size_t kMaxLayers = 16;
  // Fewest layers this window leaves.
  static constexpr std::size_t kMinLayers = 2;

  // Title "Settings", closed at start, closable, flags D.
  explicit ImSettings(EditorSystem* owner_);
  ~ImSettings() override = default;

  // The six sections in order.
  void Draw() override;
  // Writes "Config.ini", "Editor.ini", "General.ini" and "Renderer.ini", in this order.
  void OnClose() override;

  // Edits not saved with their section's button ("Save*"); the program's, never reset by closing.
  static bool generalUnsaved;
  static bool editorUnsaved;
  static bool graphicsUnsaved;

private:
  // The engine whose settings are edited (null: nothing to edit).
  QuorEngine* Engine() const;
  void DrawGeneral(QuorEngine& engine);
  void DrawEditorSettings(QuorEngine& engine);
  void DrawTagsAndLayers(QuorEngine& engine);
  void DrawTags(QuorEngine& engine);
  void DrawLayers(QuorEngine& engine);
  void DrawCollision(QuorEngine& engine);
  void DrawCollisionMatrix(QuorEngine& engine);
  void DrawAudio(QuorEngine& engine);
  void DrawGraphics(QuorEngine& engine);
};

}  // namespace Quor::Editor
