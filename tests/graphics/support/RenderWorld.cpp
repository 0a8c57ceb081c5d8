// The systems tests' world and the reset of the renderer tables.
#include "RenderWorld.h"

#include <initializer_list>
#include <mutex>

#include <gtest/gtest.h>

#include "core/JsonArchive.h"
#include "core/Scheduler.h"
#include "ecs/Entity.h"
#include "graphics/GraphicsReflection.h"
#include "graphics/RendererState.h"
#include "scene/SceneReflection.h"

namespace VantorTest {

// Builds an ECS world for tests and puts the renderer's global tables back to a known state around
// it. The constructor registers both reflection sets before the context's registry takes up the
// component types, then points the link at this object's own settings and flags, so the link must
// not outlive the object. Entities made here can be written to a JSON record and read back. The
// tables are process-wide, so two worlds that reset them cannot be used side by side.
RenderWorld::RenderWorld(bool resetRenderer) : resetsRenderer(resetRenderer) {
  Quor::RegisterGraphicsReflection();
  Quor::RegisterSceneReflection();
  if (resetsRenderer) ResetRenderer(true);
  context = std::make_unique<Zolt::EcsContext>();
  context->registry.RegisterComponentTypes();
  world = context->ActiveWorld();
  link.world = world;
  link.renderSettings = &settings;
  link.editorShown = [this] { return editorShown; };
  link.scenePlaying = [this] { return playing; };
}

RenderWorld::~RenderWorld() {
  // Done by hand because a member is destroyed only after this body, which would be after the
  // tables were cleared.
  context.reset();
  if (resetsRenderer) ResetRenderer(false);
}

u64 RenderWorld::CreateBare() {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  EXPECT_NE(base, nullptr);
  // EXPECT_NE records a failure but does not return, so the null case needs its own exit. Create
  // adds no components when it gets the 0.
  if (base == nullptr) return 0;
  const u64 id = base->CreateEntity(0);
  EXPECT_NE(id, 0u);
  return id;
}

std::string RenderWorld::WriteRecord(u64 id) {
  Core::JsonArchive out;
  // The enclosing object makes the record a complete document, which ReadRecord can parse on its
  // own.
  out.GetWriter().StartObject();
  EXPECT_TRUE(world->WriteEntity(id, out));
  out.GetWriter().EndObject();
  return out.GetString();
}

u64 RenderWorld::ReadRecord(const std::string& text) {
  Core::JsonArchive in;
  // Text that does not parse gives 0 without failing the test; a record that parses but cannot be
  // read fails it and prints the text.
  if (!in.LoadFromString(text)) return 0;
  u64 id = 0;
  EXPECT_TRUE(world->entityManager.ReadEntity(in.GetDocument(), id)) << text;
  return id;
}

void RenderWorld::ResetRenderer(bool listViews) {
  Vantor::geometryInstances.clear();
  for (Vantor::GeometryBatch* batch : std::initializer_list<Vantor::GeometryBatch*>{
           &Vantor::dynamicBatch, &Vantor::staticBatch, &Vantor::uiBatch, &Vantor::previewBatch}) {
    batch->Clear();
    batch->dirty = true;
  }
  Vantor::cameras.clear();
  Vantor::lights.clear();
  Vantor::fogs.clear();
  Vantor::cameraFogs.clear();
  Vantor::nextFogId = 0;
  Vantor::frameBuffers.clear();
  Vantor::frameBufferCameras.clear();
  if (listViews) {
    for (const i32 id : {Vantor::kGameViewFrameBuffer, Vantor::kEditorViewFrameBuffer}) {
      // A lookup of these ids succeeds but yields a null pointer, so presence in the table does
      // not mean there is a framebuffer to use.
      Vantor::frameBuffers[id] = nullptr;  // listed, without GL objects
      Vantor::frameBufferCameras[id] = {};
    }
  }
  Vantor::pointShadowTargets.targets.clear();
  Vantor::ReleaseAllPackets();
  Vantor::textureRegistry.clear();  // GL names die with the test's context
  Vantor::nextTextureKey = 0;
  Vantor::useLightOptimizer = false;
  Vantor::centerOfAttention = {0.0f, 0.0f, 0.0f};
  Vantor::centerOfAttentionRadius = 1.0f;
  Vantor::shadowRadius = 1.0f;
  Vantor::turnOffAllLights = false;
  Vantor::windowSize = {1600, 900};
  Vantor::lineBatcher.Shutdown(false);  // GL names die with the test's context
  Vantor::lineBatcher.target = 0;
  Vantor::lineBatcher.lineWidth = 0;
}

void StartSchedulerWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    // Worker numbers run from 1 to WorkerCount inclusive: a count of 3 starts 1, 2 and 3.
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

}  // namespace VantorTest
