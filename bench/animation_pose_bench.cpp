// The per-frame skinning pose of 100 characters of 60 bones, each bone animated by a channel of
// 30 position, 30 rotation and 30 scale keys: AnimationSystem::Update against a brute-force pose
// of the same skeletons (channels and bones resolved to the nodes beforehand, plain loops, no
// look-up by name). The allocations made during the system's frames are counted.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "animation/Animation.h"
#include "animation/AnimationController.h"
#include "animation/AnimationSystem.h"
#include "animation/Animator.h"
#include "animation/SkinningPose.h"
#include "ecs/EcsContext.h"
#include "ecs/World.h"
#include "engine/Engine.h"
#include "graphics/MeshRenderer.h"
#include "graphics/RendererState.h"
#include "resources/ResourceManager.h"
#include "scene/SceneManager.h"

namespace {

// Two benchmarks pose the same crowd. A Crowd builds the world, clip, controller and one skeleton
// copy per character; one benchmark drives AnimationSystem::Update over it, the other flattens the
// node tree once and fills the same bone matrices in plain loops. The operator new below counts
// into g_Allocations, which the first benchmark reads before and after each update. Crowd also
// sets process-wide state, the active resource manager and Vantor::geometryInstances, so two must
// not be alive at once.
std::atomic<u64> g_Allocations{0};

}  // namespace

// Replaces the allocator of the whole program, so setup and library allocations are counted too
// and only the difference of two readings is useful. Relaxed order is enough for a bare tally. A
// request for 0 bytes asks malloc for 1, because malloc(0) may return null and would look like a
// failure here.
void* operator new(std::size_t size) {
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Core::Math::Mat4x4;

constexpr int kCharacters = 100;
constexpr int kBones = 60;
constexpr int kKeys = 30;
constexpr int kChains = 6;  // the bones hang from the root in 6 chains of 10

Mat4x4 Translation(f32 x, f32 y, f32 z) {
  Mat4x4 m = Mat4x4::Identity();
  m.m[3] = x;
  m.m[7] = y;
  m.m[11] = z;
  return m;
}

// At rest, bone k of a chain stands k + 1 units above the root and its offset matrix moves down by
// as much, so the two cancel. Bone 23 is chain 2, k = 3: height 4, offset -4.
ModelSkeleton Skeleton() {
  ModelSkeleton s;
  s.rootNode.name = "Root";
  s.rootNode.transform = Mat4x4::Identity();
  s.globalInverse = Mat4x4::Identity();
  for (int chain = 0; chain < kChains; ++chain) {
    SkeletonNode* parent = &s.rootNode;
    for (int k = 0; k < kBones / kChains; ++k) {
      const int bone = chain * (kBones / kChains) + k;
      parent->children.push_back({"Bone" + std::to_string(bone), Translation(0.0f, 1.0f, 0.0f), {}});
      // Steps down into the node just added. A later chain's push into the root may move the
      // earlier nodes, but parent has been set back to the root by then, so no stale pointer is
      // used.
      parent = &parent->children.back();
      BoneInfo info;
      info.offsetMatrix = Translation(0.0f, -static_cast<f32>(k + 1), 0.0f);
      info.finalMatrix = Mat4x4::Identity();
      s.bones.push_back(info);
      s.boneIndices.emplace("Bone" + std::to_string(bone), bone);
    }
  }
  s.boneCount = kBones;
  return s;
}

AnimationClip Clip() {
  AnimationClip clip;
  clip.name = "Walk";
  // Keys sit at ticks 0 to 29, so the last key falls on the end of the clip, 29/30 s at 30 ticks
  // per second.
  clip.duration = kKeys - 1;
  clip.ticksPerSecond = 30.0;
  for (int b = 0; b < kBones; ++b) {
    AnimationChannel& c = clip.channels["Bone" + std::to_string(b)];
    for (int k = 0; k < kKeys; ++k) {
      // Runs from 0 to 0.5 in steps of 0.05: bone 3 at key 2 gives 17 % 11 = 6, so 0.3.
      // Neighbouring keys of a bone differ, which gives the samplers distinct values to blend.
      const f32 v = static_cast<f32>((k * 7 + b) % 11) * 0.05f;
      c.positionKeys.push_back({static_cast<f64>(k), {v, 1.0f, 0.0f}});
      c.rotationKeys.push_back({static_cast<f64>(k), Core::Math::Quaternion(1.0f, 0.0f, v, 0.0f)});
      c.scaleKeys.push_back({static_cast<f64>(k), {1.0f, 1.0f + v, 1.0f}});
    }
  }
  return clip;
}

// 100 animated entities with their render instances, one controller and one clip.
struct Crowd {
  Crowd() {
    RegisterEngineReflection();
    ResourceManager::SetActive(&manager);
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();

    clip = std::make_shared<Animation>();
    clip->guid = 11;
    clip->path = "Assets/Walk.modelanim";
    clip->clip = Clip();
    clip->loaded = true;
    manager.resources[clip->guid] = clip;
    controller = std::make_shared<AnimationController>();
    controller->guid = 12;
    controller->path = "Assets/Crowd.animcon";
    controller->loaded = true;
    manager.resources[controller->guid] = controller;
    controller->AnimationStates["Walk"].Clip.SetGUID(clip->guid);
    controller->StartingState = "Walk";

    const ModelSkeleton skeleton = Skeleton();
    for (int i = 0; i < kCharacters; ++i) {
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::MeshRenderer>(world, id);
      Zolt::World::AddComponent<Quor::Animator>(world, id);
      Quor::Animator* a = Zolt::World::GetComponent<Quor::Animator>(world, id);
      a->Controller.SetGUID(controller->guid);
      a->Start();
      // Spreads the characters over the clip, 13 ms apart: character 10 starts at 0.13 s, which is
      // tick 3.9.
      a->stateTime = 0.013f * static_cast<f32>(i);
      auto instance = std::make_shared<Vantor::GeometryInstance>();
      // A copy for each character, because the pose is written into the skeleton's own bones.
      instance->renderInfo.skeleton = skeleton;
      Vantor::geometryInstances[id] = instance;
      ids.push_back(id);
    }
    scenes.paused = false;
    clock.sceneManager = &scenes;
    clock.fixedDeltaTime = &step;
    system = std::make_unique<Quor::AnimationSystem>(world, clock);
  }
  ~Crowd() {
    // The map is global and would carry these instances into the next benchmark. The system goes
    // before the context that owns its world, and the manager stops being the active one before it
    // is destroyed as a member.
    Vantor::geometryInstances.clear();
    system.reset();
    context.reset();
    controller->AnimationStates.clear();
    manager.resources.clear();
    ResourceManager::SetActive(nullptr);
  }

  ResourceManager manager;
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::shared_ptr<Animation> clip;
  std::shared_ptr<AnimationController> controller;
  std::vector<u64> ids;
  SceneManager scenes;
  f32 step = 1.0f / 60.0f;
  Quor::SimulationClock clock;
  std::unique_ptr<Quor::AnimationSystem> system;
};

void AnimationSystemUpdate(benchmark::State& state) {
  Crowd crowd;
  // Keeps the work of the first frame out of both the timing and the allocation count.
  crowd.system->Update();
  u64 allocations = 0;
  u64 frames = 0;
  for (auto _ : state) {
    const u64 before = g_Allocations.load(std::memory_order_relaxed);
    crowd.system->Update();
    allocations += g_Allocations.load(std::memory_order_relaxed) - before;
    ++frames;
    benchmark::DoNotOptimize(Vantor::geometryInstances.begin()->second->renderInfo.skeleton.bones[0].finalMatrix.m[0]);
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  // Divides by 100 * 61 = 6,100 nodes: the root of each skeleton counts, though it has no bone.
  state.counters["allocs_per_node"] =
      static_cast<double>(allocations) / static_cast<double>(frames) / (kCharacters * (kBones + 1));
}

// The brute-force pose: every node's channel and bone found once, the tree flattened parent
// first; each frame walks the flat list with the same samplers.
struct FlatNode {
  const SkeletonNode* node = nullptr;
  const AnimationChannel* channel = nullptr;
  // Index into the flat list, -1 for the root.
  int parent = -1;
  int bone = -1;
};

// Appends a node before its children, so a parent's index is lower than its children's. Root is 0,
// Bone0 to Bone9 are 1 to 10, and Bone10 is 11 with parent 0.
void Flatten(const ModelSkeleton& s, const AnimationClip& clip, const SkeletonNode& node, int parent,
             std::vector<FlatNode>& out) {
  FlatNode flat;
  flat.node = &node;
  const auto channel = clip.channels.find(node.name);
  flat.channel = channel != clip.channels.end() ? &channel->second : nullptr;
  flat.parent = parent;
  const auto bone = s.boneIndices.find(node.name);
  flat.bone = bone != s.boneIndices.end() ? bone->second : -1;
  out.push_back(flat);
  const int self = static_cast<int>(out.size()) - 1;
  for (const SkeletonNode& child : node.children) Flatten(s, clip, child, self, out);
}

void BruteForcePose(benchmark::State& state) {
  Crowd crowd;
  const AnimationClip& clip = crowd.clip->clip;
  std::vector<ModelSkeleton*> skeletons;
  std::vector<f32> times;
  for (const u64 id : crowd.ids) {
    skeletons.push_back(&Vantor::geometryInstances.at(id)->renderInfo.skeleton);
    times.push_back(Zolt::World::GetComponent<Quor::Animator>(crowd.world, id)->stateTime * 30.0f);
  }
  std::vector<FlatNode> flat;
  // One list serves all characters, since their skeletons are copies of one another; it points
  // into the first skeleton and the clip, which the crowd keeps alive.
  Flatten(*skeletons[0], clip, skeletons[0]->rootNode, -1, flat);
  std::vector<Mat4x4> globals(flat.size());
  for (auto _ : state) {
    for (std::size_t c = 0; c < skeletons.size(); ++c) {
      ModelSkeleton& s = *skeletons[c];
      const f32 t = times[c];
      for (std::size_t n = 0; n < flat.size(); ++n) {
        const FlatNode& f = flat[n];
        const Mat4x4 local = f.channel != nullptr ? Quor::LocalTransform(Quor::InterpolatePosition(*f.channel, t),
                                                                         Quor::InterpolateRotation(*f.channel, t),
                                                                         Quor::InterpolateScale(*f.channel, t))
                                                  : f.node->transform;
        // The parent's entry was already written for this character, as parents come first in the
        // list. That lets one globals array be reused from character to character.
        globals[n] = f.parent < 0 ? local : globals[static_cast<std::size_t>(f.parent)] * local;
        if (f.bone >= 0) {
          BoneInfo& bone = s.bones[static_cast<std::size_t>(f.bone)];
          bone.finalMatrix = Core::Math::Transposed(s.globalInverse * globals[n] * bone.offsetMatrix);
        }
      }
    }
    benchmark::DoNotOptimize(skeletons[0]->bones[0].finalMatrix.m[0]);
  }
}

}  // namespace

BENCHMARK(AnimationSystemUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BruteForcePose)->Unit(benchmark::kMicrosecond);
