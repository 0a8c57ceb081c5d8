// The skinned pose drawn for real: the converter's skinned glTF (a triangle on the joints Hip
// and Knee), rendered through the render system's instance on the EGL context and read back.
// Two clip times differ in the mesh's region, removing the Animator shows the bind pose again,
// and a one-shot clip long past its end keeps its last frame.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "animation/AnimationSystem.h"
#include "graphics/MeshRenderer.h"
#include "graphics/Frame.h"
#include "graphics/RenderSystem.h"
#include "resources/Model.h"
#include "scene/Transform.h"
#include "tests/animation/support/AnimatorScene.h"
#include "tests/graphics/support/DemoScene.h"
#include "tests/graphics/support/FrameTest.h"
#include "tests/tools/support/ToolSamples.h"
#include "tools/Mellifer.h"

namespace fs = std::filesystem;

namespace {

using Quor::Animator;
using Quor::MeshRenderer;

constexpr u64 kController = 920;
constexpr u64 kModel = 921;

class SkinnedDrawTest : public VantorTest::FrameTest {
protected:
  void SetUp() override {
    // The scene's world left the view framebuffers listed without GL objects; the renderer's
    // start-up makes them.
    VantorTest::RenderWorld::ResetRenderer(false);
    FrameTest::SetUp();
    ASSERT_TRUE(Start());
    // The converter's output beside its source, in the project's folder.
    const fs::path folder = fs::current_path() / "Assets";
    TestSupport::WriteSkinnedGltf(folder, "leg");
    ASSERT_EQ(Mellifer::ConvertAssets(folder).converted, 1);
    auto model = std::make_shared<Model>();
    model->guid = kModel;
    model->path = "Assets/leg.model";
    ASSERT_TRUE(model->Load());
    model->loaded = true;
    s.project.manager.resources[kModel] = model;
    s.project.manager.guidsByPath[model->path] = kModel;
    walk = s.project.manager.CreateResource("Assets/leg_Walk.modelanim");
    flip = s.project.manager.CreateResource("Assets/leg_Flip.modelanim");
    s.project.Load(walk);
    s.project.Load(flip);
    ASSERT_TRUE(s.project.Get<Animation>(walk) && s.project.Get<Animation>(walk)->loaded);

    controller = s.AddController(kController);
    s.AddState(*controller, "Walk", walk);
    s.AddState(*controller, "Flip", flip, false);

    render.Init();
    poses.Init();
    VantorTest::AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.5f, 1.0f, 4.0f}, {0.5f, 1.0f, 0.0f}, 160, 90);
    entity = s.scene.Create<Quor::Transform, MeshRenderer, Animator>();
    MeshRenderer& renderer = *s.scene.Get<MeshRenderer>(entity);
    ResourceHandle handle(".model");
    handle.SetGUID(kModel);
    renderer.SetModel(handle);
    renderer.ignoreLight = true;
    renderer.Color = {1.0f, 0.2f, 0.2f, 1.0f};
    renderer.dirty = true;
    s.AnimatorOf(entity).Controller.SetGUID(kController);
    render.Update();  // the instance, its packets and its skeleton
  }
  void TearDown() override {
    poses.Shutdown();
    render.Shutdown();
    FrameTest::TearDown();
  }

  // One frame as the engine runs it (pose, render system, renderer) and the game view's picture.
  VantorTest::Image Frame() {
    poses.Update();
    render.Update();
    Vantor::RenderFrame(false);
    return ViewImage(Vantor::kGameViewFrameBuffer);
  }
  // The picture of state `state` at `seconds`.
  VantorTest::Image At(const char* state, f32 seconds) {
    Animator& a = s.AnimatorOf(entity);
    a.Start();
    a.currentState = state;
    a.stateTime = seconds;
    return Frame();
  }

  TestSupport::AnimatorScene s;
  Quor::RenderSystem render{s.scene.link};
  Quor::AnimationSystem poses{s.scene.world, s.clock};
  std::shared_ptr<AnimationController> controller;
  u64 walk = 0;
  u64 flip = 0;
  u64 entity = 0;
};

// Pixels lit by the red triangle.
u64 RedPixels(const VantorTest::Image& image) {
  u64 n = 0;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    if (image.rgb[i] > 120 && image.rgb[i + 1] < 90) ++n;
  }
  return n;
}

TEST_F(SkinnedDrawTest, ClipTimesMoveTheMeshAndRemovingTheAnimatorShowsTheBindPose) {
  const VantorTest::Image bind = Frame();  // not started: the bind pose
  ASSERT_GT(RedPixels(bind), 50u) << "the triangle is in view";
  const VantorTest::Image start = At("Walk", 0.0f);
  const VantorTest::Image middle = At("Walk", 1.0f);  // the Hip moved, the Knee turned
  EXPECT_GT(RedPixels(middle), 50u);
  EXPECT_GT(VantorTest::CountDifferentPixels(start, middle, 40), 200u);
  EXPECT_LT(VantorTest::CountDifferentPixels(start, bind, 40), 20u) << "the walk starts at the bind pose";

  ASSERT_TRUE(s.scene.Remove<Animator>(entity));
  const VantorTest::Image removed = Frame();
  EXPECT_EQ(VantorTest::CountDifferentPixels(removed, bind, 0), 0u);
}

TEST_F(SkinnedDrawTest, AOneShotClipPastItsEndKeepsItsLastFrame) {
  const VantorTest::Image bind = Frame();
  const VantorTest::Image held = At("Flip", 1.5f);  // turned, and held from 1 s to the end at 2 s
  EXPECT_GT(VantorTest::CountDifferentPixels(held, bind, 40), 200u);
  const VantorTest::Image past = At("Flip", 4.0f);  // twice the length: a wrap would show the start
  EXPECT_LT(VantorTest::CountDifferentPixels(past, held, 40), 20u);
}

}  // namespace
