// The UI system's frame over 100 and 1,000 UI items (half controls: buttons, check boxes and
// slider handles; half elements; one in ten overlapping a neighbour), on the renderer's tables
// without GL.
//
//   BM_UIUpdatePaused      UISystem::Update while paused: every row clean, so each row is its
//                          quad's model matrix and nothing else. "ns_per_row" per item.
//   BM_InstanceMatrixCopy  the baseline of that: each item's world matrix copied into its
//                          render instance with the renderer's own call
//                          (Vantor::SetInstanceTransform), walked in the same rows.
//   BM_RawMatrixCopy       a plain transposing copy of as many matrices, array to array.
//   BM_UIUpdateRunning     UISystem::Update while the scene runs: mirroring, stacking and hit
//                          tests (the scheduler's workers running).
//   BM_Stacking            the stacking of 1,000 controls among 2,000 items: Arg 0 on the
//                          calling thread only (no jobs), Arg n > 0 in jobs on n scheduler
//                          workers with the calling thread helping ("threads" tells how many
//                          run). Registered first: the workers, once started, keep running.
//   BM_PerControlPasses    the same verdicts the way of one parallel pass per item type for
//                          every control (one scheduler job per archetype and pass), for
//                          comparison with BM_Stacking.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"
#include "tests/ui/support/FakeInput.h"
#include "ui/UIReflection.h"
#include "ui/UISystem.h"

namespace {

using namespace Quor;

// Starts scheduler workers until `count` run (or all there are).
void StartWorkers(std::size_t count = ~std::size_t{0}) {
  Core::Scheduler& s = Core::Scheduler::GetInstance();
  while (s.ThreadCount() < count && s.ThreadCount() < s.WorkerCount()) {
    s.StartWorker(static_cast<u32>(s.ThreadCount()) + 1);
  }
}

// A world of `items` UI items laid out on a grid, one in ten moved over its neighbour.
struct UIScene {
  explicit UIScene(int items, int controlsOnly = 0) {
    Core::Log::Core()->set_level(spdlog::level::off);
    Core::Log::App()->set_level(spdlog::level::off);
    RegisterUIReflection();
    Vantor::geometryInstances.clear();
    Vantor::frameBuffers[0] = nullptr;
    Vantor::frameBufferCameras[0] = {};
    Vantor::RenderCamera camera;
    Vantor::AddCamera(camera, 5);
    Vantor::AttachFrameBufferCamera(0, 5, false);
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();
    UISystemLink link;
    link.world = world;
    link.input = [this]() -> IInput* { return &input; };
    link.simulationRuns = [this] { return running; };
    link.picture = [] { return PictureArea{800, 450, 1600, 900}; };
    system = std::make_unique<UISystem>(link);
    system->Init();
    std::mt19937 random(7);
    const int columns = 40;
    const int controls = controlsOnly > 0 ? controlsOnly : items / 2;
    for (int i = 0; i < items; ++i) {
      u64 id = 0;
      if (i < controls) {
        switch (i % 3) {
          case 0: id = Create<UIButton>(); break;
          case 1: id = Create<UICheckbox>(); break;
          default:
            id = Create<UISlider>();
            Zolt::World::GetComponent<UISlider>(world, id)->isHandle = true;
            break;
        }
      } else {
        id = Create<UIElement>();
      }
      const f32 x = static_cast<f32>(i % columns) * 0.4f - 8.0f;
      const f32 y = static_cast<f32>(i / columns) * 0.4f - 4.5f;
      const bool overlaps = random() % 10 == 0;
      Transform* t = Zolt::World::GetComponent<Transform>(world, id);
      t->SetPosition({overlaps ? x + 0.15f : x, y, static_cast<f32>(random() % 4)});
      t->SetScale({0.3f, 0.3f, 1.0f});
      ids.push_back(id);
    }
    system->Update();  // every row refreshed once and clean
  }
  ~UIScene() {
    system->Shutdown();
    system.reset();
    context.reset();
    Vantor::geometryInstances.clear();
    Vantor::uiBatch.Clear();
    Vantor::cameras.clear();
    Vantor::frameBufferCameras.clear();
    Vantor::frameBuffers.clear();
  }
  template <typename T>
  u64 Create() {
    const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
    world->entityManager.AddComponents(id, {&Zolt::DescriptorOf<Transform>(), &Zolt::DescriptorOf<T>()}, {});
    return id;
  }

  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  UITest::FakeInput input;
  bool running = false;
  std::unique_ptr<UISystem> system;
  std::vector<u64> ids;
};

void BM_Stacking(benchmark::State& state) {
  const std::size_t workers = static_cast<std::size_t>(state.range(0));
  StartWorkers(workers);
  UIScene scene(2000, 1000);
  scene.system->stackingSerialLimit = workers == 0 ? ~0ull : 0;
  for (auto _ : state) scene.system->ResolveOnTop();
  state.counters["threads"] =
      workers == 0 ? 1.0 : static_cast<double>(Core::Scheduler::GetInstance().ThreadCount() + 1);
}
BENCHMARK(BM_Stacking)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_UIUpdatePaused(benchmark::State& state) {
  UIScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.system->Update();
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_UIUpdatePaused)->Arg(100)->Arg(1000);

void BM_InstanceMatrixCopy(benchmark::State& state) {
  UIScene scene(static_cast<int>(state.range(0)));
  using Rows = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform>, Zolt::Tags<>, Zolt::StandardExclusions>;
  Rows* rows = scene.world->entityManager.GetQuery<Rows>();
  const Core::Math::Mat4x4 identity = Core::Math::Mat4x4::Identity();
  for (auto _ : state) {
    rows->ForEach([&](const Zolt::Entity& e, Transform& t) {
      Vantor::SetInstanceTransform(e.id, t.GetWorldMatrix(), identity);
    });
  }
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstanceMatrixCopy)->Arg(100)->Arg(1000);

void BM_RawMatrixCopy(benchmark::State& state) {
  std::vector<Core::Math::Mat4x4> from(static_cast<std::size_t>(state.range(0)), Core::Math::Mat4x4::Identity());
  std::vector<Core::Math::Mat4x4> to(from.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < from.size(); ++i) to[i] = Core::Math::Transposed(from[i]);
    benchmark::DoNotOptimize(to.data());
  }
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawMatrixCopy)->Arg(100)->Arg(1000);

void BM_UIUpdateRunning(benchmark::State& state) {
  StartWorkers();
  UIScene scene(static_cast<int>(state.range(0)));
  scene.running = true;
  scene.input.MoveTo(800, 450);
  for (auto _ : state) scene.system->Update();
}
BENCHMARK(BM_UIUpdateRunning)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);


// One parallel pass over the items of type T testing `own`; any cover is recorded.
template <typename T>
void Pass(Zolt::World* world, const StackItem& own, std::atomic<bool>& covered) {
  using Rows = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, T>, Zolt::Tags<>, Zolt::StandardExclusions>;
  world->entityManager.GetQuery<Rows>()->ParallelForEach(
      [&](const Zolt::Entity& e, Transform& t, T& c) {
        const ScreenRect r = UISystem::GetWorldRect(t, 0.0f);
        StackItem other{r.min.x, r.max.x, r.min.y, r.max.y, t.GetPosition().z, e.id, c.IsActive};
        if (UISystem::Covers(other, own)) covered.store(true, std::memory_order_relaxed);
      },
      {1, 2, 2});
}

template <typename T>
void PerControl(Zolt::World* world) {
  using Rows = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, T>, Zolt::Tags<>, Zolt::StandardExclusions>;
  world->entityManager.GetQuery<Rows>()->ForEach([&](const Zolt::Entity& e, Transform& t, T& c) {
    const ScreenRect r = UISystem::GetWorldRect(t, 0.0f);
    const StackItem own{r.min.x, r.max.x, r.min.y, r.max.y, t.GetPosition().z, e.id, true};
    std::atomic<bool> covered{false};
    Pass<UIElement>(world, own, covered);
    Pass<UIButton>(world, own, covered);
    Pass<UICheckbox>(world, own, covered);
    Pass<UISlider>(world, own, covered);
    c.IsOnTop = !covered.load();
  });
}

void BM_PerControlPasses(benchmark::State& state) {
  StartWorkers();
  UIScene scene(2000, 1000);
  for (auto _ : state) {
    PerControl<UIButton>(scene.world);
    PerControl<UICheckbox>(scene.world);
    PerControl<UISlider>(scene.world);
  }
}
BENCHMARK(BM_PerControlPasses)->Unit(benchmark::kMillisecond);

}  // namespace
