// What the camera, light and render systems take from the engine, and the hiding rule they
// share.
//
// The engine object fills one RenderSystemsLink when it builds its systems and hands it to each
// of the three constructors: its world, its RenderSettings ("Renderer.ini"), its live
// editor-shown flag (Config "Editor", which F1 flips) and the scene manager's play state. The
// systems read nothing else of the engine. A link left empty reads as no world (the systems then
// do nothing), the default settings, the editor hidden and the scene not playing.
//
// Hiding: an entity carrying Zolt::Disabled, Zolt::MasterPrefab or Zolt::MasterPrefabChild is
// outside the systems' queries; its instance is inactive and its light off. Showing it again
// (one tag removed) only takes effect once it carries none of the three, so a prefab master
// and its children never become visible or lit.
#pragma once
#include <functional>
#include <type_traits>

#include "core/Types.h"
#include "ecs/Tags.h"
#include "ecs/World.h"

struct RenderSettings;

namespace Quor {

struct RenderSystemsLink {
  Zolt::World* world = nullptr;                    // the world the systems walk
  const RenderSettings* renderSettings = nullptr;  // "Renderer.ini" as the engine holds it
  std::function<bool()> editorShown;               // Config "Editor" right now (the editor is shown)
  std::function<bool()> scenePlaying;              // the scene manager is in play mode

  // The flags, false when their function is not set.
  bool EditorShown() const { return editorShown && editorShown(); }
  bool ScenePlaying() const { return scenePlaying && scenePlaying(); }
};

// Whether entity `id` carries one of the three hiding tags other than `Leaving` (the tag whose
// removal is being announced: its ComponentRemoved event comes while the entity still has it);
// with Leaving = void, any of the three.
template <typename Leaving = void>
bool CarriesHidingTag(Zolt::World* world, u64 id) {
  if (world == nullptr) return false;
  return (!std::is_same_v<Leaving, Zolt::Disabled> && Zolt::World::HasComponent<Zolt::Disabled>(world, id)) ||
         (!std::is_same_v<Leaving, Zolt::MasterPrefab> && Zolt::World::HasComponent<Zolt::MasterPrefab>(world, id)) ||
         (!std::is_same_v<Leaving, Zolt::MasterPrefabChild> &&
          Zolt::World::HasComponent<Zolt::MasterPrefabChild>(world, id));
}

}  // namespace Quor
