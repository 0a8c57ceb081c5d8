// The headless editor frame with the hierarchy showing a scene of 10,000 entities (1,000 roots
// with 10 children each), folded (the roots' nodes closed) and unfolded (every node open), beside
// the same frame on an empty scene. The hierarchy rebuilds its tree from the world in every frame,
// one node per shown entity; the folded figure is what a user sees on opening a large scene.
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorImGui.h"
#include "editor/DockLayout.h"
#include "editor/EditorSystem.h"
#include "editor/ImHierarchy.h"
#include "resources/ResourceManager.h"
#include "engine/ResourceTypeTable.h"
#include "resources/Resource.h"
#include "scene/Hierarchy.h"
#include "scene/SceneManager.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"

namespace fs = std::filesystem;

namespace {

struct Project {
  Project() {
    previous = fs::current_path();
    root = fs::temp_directory_path() / "quor_hierarchy_bench";
    fs::remove_all(root);
    fs::create_directories(root / "Assets");
    fs::current_path(root);
    Quor::RegisterSceneReflection();
    Quor::Hierarchy::InstallWorldHooks();
    Zolt::RegisterEcsReflection();
    RegisterResourceReflection();
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();
    resources = std::make_unique<ResourceManager>();
    RegisterResourceTypes(*resources);
    ResourceManager::SetActive(resources.get());
    scenes = std::make_unique<SceneManager>(SceneContext{world, resources.get(), &shown, &shown, &timeScale});
    scenes->Init(0);
    const u64 scene = scenes->CreateScene("Bench");
    scenes->Init(scene);
  }
  ~Project() {
    scenes->Shutdown();
    scenes.reset();
    ResourceManager::SetActive(nullptr);
    resources.reset();
    context.reset();
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(root, error);
  }
  u64 Create(const std::string& name) {
    const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
    Zolt::World::GetComponent<Zolt::Entity>(world, id)->Name = name;
    Zolt::World::AddComponent<Quor::Transform>(world, id);
    return id;
  }
  fs::path previous;
  fs::path root;
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::unique_ptr<ResourceManager> resources;
  std::unique_ptr<SceneManager> scenes;
  bool shown = true;
  float timeScale = 1.0f;
};

// Frames of the editor on a scene of `roots` roots with `children` children each; `unfolded`
// opens every node first.
void RunFrames(benchmark::State& state, int roots, int children, bool unfolded) {
  Project project;
  std::vector<u64> rootIds;
  std::vector<u64> childIds;
  for (int r = 0; r < roots; ++r) {
    const u64 root = project.Create("Root " + std::to_string(r));
    rootIds.push_back(root);
    for (int c = 0; c < children; ++c) {
      const u64 child = project.Create("Child " + std::to_string(c));
      Quor::Hierarchy::SetParent(*project.world, root, child);
      childIds.push_back(child);
    }
  }
  Quor::EditorImGui::Layout().ResetToDefaults();
  Quor::EditorLink link;
  link.world = project.world;
  link.scenes = project.scenes.get();
  link.resources = project.resources.get();
  link.editorShown = &project.shown;
  Quor::EditorSystem editor(link);
  editor.Init();
  ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 900.0f);
  editor.DrawFrame();
  if (unfolded) {
    // Every child selected: the hierarchy unfolds every root (their ancestors).
    auto* hierarchy = static_cast<Quor::Editor::ImHierarchy*>(editor.FindWindow("Hierarchy"));
    for (const u64 id : childIds) {
      Zolt::World::AddComponent<Tag_Selected>(project.world, id);
      hierarchy->CollectAncestors(id);
    }
  }
  for (auto _ : state) {
    editor.DrawFrame();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.counters["entities"] = static_cast<double>(roots * (children + 1));
  editor.Shutdown();
}

void BM_EditorFrameEmptyScene(benchmark::State& state) { RunFrames(state, 0, 0, false); }
void BM_EditorFrame10kFolded(benchmark::State& state) { RunFrames(state, 1000, 10, false); }
void BM_EditorFrame10kUnfolded(benchmark::State& state) { RunFrames(state, 1000, 10, true); }
BENCHMARK(BM_EditorFrameEmptyScene);
BENCHMARK(BM_EditorFrame10kFolded);
BENCHMARK(BM_EditorFrame10kUnfolded);

}  // namespace
