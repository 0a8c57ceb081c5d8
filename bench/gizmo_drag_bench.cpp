// One frame of a gizmo drag in the viewport with 1,000 selected entities (the ImGui frame with the
// viewport window: the selection snapshot, the gizmo's layout and drag, the writes of every
// entity's pose from its drag-start pose) beside the baseline of writing the same 1,000
// transforms directly (SetPosition on each). The mouse moves every frame, so every frame writes.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"
#include "editor/Gizmo.h"
#include "editor/GizmoOptions.h"
#include "editor/ImViewScene.h"
#include "engine/ResourceTypeTable.h"
#include "graphics/LightsCameras.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "resources/Resource.h"
#include "resources/ResourceManager.h"
#include "scene/Hierarchy.h"
#include "scene/SceneManager.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"

namespace fs = std::filesystem;

namespace {

// The layout in Project relies on this count: i % 10 gives ten columns and i / 100 gives ten rows,
// so ten entities share each of the 100 spots. Entity 237 lands at x = 7 - 4.5 = 2.5 and y = 2 *
// 0.3 - 1.5 = -0.9.
constexpr int kEntities = 1000;

// Sets up a throwaway project folder, world, resource manager and scene for one benchmark run.
// SceneContext gets the addresses of shown and timeScale, so a Project has to stay where it was
// built while scenes lives.
struct Project {
  Project() {
    previous = fs::current_path();
    root = fs::temp_directory_path() / "quor_gizmo_drag_bench";
    // Clears what an interrupted run may have left. The working directory changed below is
    // process-wide, which is why the old one is kept for the destructor.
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
    scenes->Init(scenes->CreateScene("Bench"));
    for (int i = 0; i < kEntities; ++i) {
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Transform>(world, id);
      Zolt::World::GetComponent<Quor::Transform>(world, id)->SetPosition(
          Core::Math::Vec3(static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 100) * 0.3f - 1.5f, 0.0f));
      ids.push_back(id);
    }
  }
  ~Project() {
    // The scene manager holds pointers to the world and the resources, so it goes first, and the
    // active pointer is cleared before the manager it names is freed.
    scenes->Shutdown();
    scenes.reset();
    ResourceManager::SetActive(nullptr);
    resources.reset();
    context.reset();
    // Some platforms refuse to delete the current directory, so it is left before the removal. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path previous;
  fs::path root;
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::unique_ptr<ResourceManager> resources;
  std::unique_ptr<SceneManager> scenes;
  std::vector<u64> ids;
  bool shown = true;
  float timeScale = 1.0f;
};

void BM_GizmoDragFrame1000Selected(benchmark::State& state) {
  Project project;
  for (const u64 id : project.ids) Zolt::World::AddComponent<Tag_Selected>(project.world, id);
  // Indexing by key makes the entries for the editor view, with no frame buffer behind them. They
  // are global state and are erased again at the end.
  Vantor::frameBuffers[Vantor::kEditorViewFrameBuffer] = nullptr;
  Vantor::frameBufferCameras[Vantor::kEditorViewFrameBuffer] = {};
  const u64 camera = Vantor::AddCamera(Vantor::RenderCamera(), 0);
  Vantor::AttachFrameBufferCamera(Vantor::kEditorViewFrameBuffer, camera, false);
  Quor::EditorImGui::Layout().ResetToDefaults();
  Quor::EditorLink link;
  link.world = project.world;
  link.scenes = project.scenes.get();
  link.resources = project.resources.get();
  link.editorShown = &project.shown;
  {
    // The editor lives in its own block, so it is gone before the camera, the frame buffer entries
    // and the project it links to.
    Quor::EditorSystem editor(link);
    editor.Init();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1600.0f, 900.0f);
    Core::Event::Publish(Quor::Editor::ChangeGizmoOptionEvent{Quor::Editor::ChangeGizmoOptionEvent::kTranslate});
    Quor::Editor::ImWindow* viewport = editor.FindWindow("Viewport");
    // Only the viewport window is updated, so the cost of the other editor windows stays out of
    // the figure.
    const auto frame = [&] {
      Quor::EditorImGui::BeginFrame(1600, 900);
      viewport->Update();
      Quor::EditorImGui::EndFrame();
    };
    // The mouse rests in the corner while two frames lay out the window and the gizmo, before
    // HandlePoint is asked where the handle is.
    io.MousePos = ImVec2(5.0f, 5.0f);
    frame();
    frame();
    ImVec2 handle;
    if (!Quor::Editor::Gizmo::HandlePoint(Quor::Editor::Gizmo::Part::TranslateX, &handle)) {
      state.SkipWithError("no translate handle");
    } else {
      // One frame hovers the handle and the next presses on it, so the drag has begun before
      // timing starts.
      io.MousePos = handle;
      frame();
      io.MouseDown[0] = true;
      frame();
      float step = 0.0f;
      for (auto _ : state) {
        // The step goes 10, -10, 10 and so on, measured from the handle and not from the last
        // position. The mouse jumps 20 pixels between frames yet never drifts off.
        step = step > 0.0f ? -10.0f : 10.0f;
        io.MousePos = ImVec2(handle.x + step, handle.y);
        frame();
      }
      // A last frame with the button up lets the drag end before the editor shuts down.
      io.MouseDown[0] = false;
      frame();
    }
    editor.Shutdown();
  }
  Vantor::RemoveCamera(camera);
  Vantor::frameBuffers.erase(Vantor::kEditorViewFrameBuffer);
  Vantor::frameBufferCameras.erase(Vantor::kEditorViewFrameBuffer);
  state.counters["entities"] = kEntities;
}
BENCHMARK(BM_GizmoDragFrame1000Selected)->Unit(benchmark::kMicrosecond);

void BM_Write1000TransformsDirectly(benchmark::State& state) {
  Project project;
  std::vector<Core::Math::Vec3> start;
  // Start positions are copied once, so each write is start plus or minus 0.1 and the entities
  // don't wander however many iterations run.
  for (const u64 id : project.ids) start.push_back(Zolt::World::GetComponent<Quor::Transform>(project.world, id)->Position);
  float step = 0.0f;
  for (auto _ : state) {
    step = step > 0.0f ? -0.1f : 0.1f;
    for (std::size_t i = 0; i < project.ids.size(); ++i) {
      // The component look-up is inside the timed loop, so the baseline covers finding each
      // transform as well as writing it.
      Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(project.world, project.ids[i]);
      t->SetPosition(start[i] + Core::Math::Vec3(step, 0.0f, 0.0f));
    }
    // Makes the compiler treat memory as read here, so the position writes can't be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  state.counters["entities"] = kEntities;
}
BENCHMARK(BM_Write1000TransformsDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
