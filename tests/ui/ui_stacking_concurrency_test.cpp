// The UI stacking's parallel verdicts with 0, 1 and 7 scheduler workers: hundreds of
// overlapping controls and elements in several archetypes, some sharing an entity, some
// inactive, at few distinct depths (so equal depths are common), moved between frames; every
// verdict equals the one of a plain serial test of every pair.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "scene/Transform.h"
#include "support/UIWorld.h"

namespace {

using namespace Quor;
using UITest::UIWorld;

// The stack item of an entity's component, as the reference sees it.
template <typename T>
void AddReferenceItem(UIWorld& scene, u64 id, f32 aspect, std::vector<StackItem>& items, std::vector<u64>& owners) {
  T* c = scene.Get<T>(id);
  if (c == nullptr) return;
  const ScreenRect r = UISystem::GetWorldRect(*scene.Get<Transform>(id), aspect);
  StackItem item;
  item.minX = r.min.x;
  item.maxX = r.max.x;
  item.minY = r.min.y;
  item.maxY = r.max.y;
  item.z = scene.Get<Transform>(id)->GetPosition().z;
  item.entity = id;
  item.covers = c->IsActive;
  items.push_back(item);
  owners.push_back(id);
}

// Whether the entity's control of type T is covered by any item, testing every pair.
template <typename T>
bool ReferenceOnTop(UIWorld& scene, u64 id, const std::vector<StackItem>& items) {
  StackItem own;
  const ScreenRect r = UISystem::GetWorldRect(*scene.Get<Transform>(id), 0.0f);
  own.minX = r.min.x;
  own.maxX = r.max.x;
  own.minY = r.min.y;
  own.maxY = r.max.y;
  own.z = scene.Get<Transform>(id)->GetPosition().z;
  own.entity = id;
  for (const StackItem& other : items) {
    if (UISystem::Covers(other, own)) return false;
  }
  return true;
}

// Starts scheduler workers until `count` run (or all there are).
void RunWorkers(u32 count) {
  Core::Scheduler& s = Core::Scheduler::GetInstance();
  while (s.ThreadCount() < count && s.ThreadCount() < s.WorkerCount()) {
    s.StartWorker(static_cast<u32>(s.ThreadCount()) + 1);
  }
}

TEST(UIStackingConcurrency, ParallelVerdictsEqualTheSerialPairTestWith0And1And7Workers) {
  UIWorld scene;
  scene.system->stackingSerialLimit = 0;  // always in jobs
  std::mt19937 random(20240611u);
  std::uniform_real_distribution<f32> position(-6.0f, 6.0f);
  std::uniform_real_distribution<f32> size(0.2f, 2.5f);
  std::uniform_int_distribution<int> depth(0, 3);
  std::uniform_int_distribution<int> kind(0, 7);
  std::vector<u64> ids;
  for (int i = 0; i < 480; ++i) {
    u64 id = 0;
    switch (kind(random)) {
      case 0: id = scene.Create<Transform, UIElement>(); break;
      case 1: id = scene.Create<Transform, UIButton>(); break;
      case 2: id = scene.Create<Transform, UIElement, UIButton>(); break;
      case 3: id = scene.Create<Transform, UICheckbox>(); break;
      case 4: id = scene.Create<Transform, UICheckbox, Zolt::Static>(); break;
      case 5: id = scene.Create<Transform, UISlider>(); break;
      case 6: id = scene.Create<Transform, UIButton, Tag_Selected>(); break;
      default: id = scene.Create<Transform, UIElement, UISlider, UIButton>(); break;
    }
    ids.push_back(id);
  }
  const auto shuffle = [&] {
    for (const u64 id : ids) {
      scene.Place(id, position(random), position(random), static_cast<f32>(depth(random)), size(random), size(random));
      if (UIElement* e = scene.Get<UIElement>(id)) e->IsActive = kind(random) != 0;
      if (UIButton* b = scene.Get<UIButton>(id)) b->IsActive = kind(random) != 0;
    }
  };

  for (const u32 workers : {0u, 1u, 7u}) {
    RunWorkers(workers);
    for (int frame = 0; frame < 6; ++frame) {
      shuffle();
      scene.system->ResolveOnTop();
      std::vector<StackItem> items;
      std::vector<u64> owners;
      for (const u64 id : ids) {
        AddReferenceItem<UIElement>(scene, id, 0.0f, items, owners);
        AddReferenceItem<UIButton>(scene, id, 0.0f, items, owners);
        AddReferenceItem<UICheckbox>(scene, id, 0.0f, items, owners);
        AddReferenceItem<UISlider>(scene, id, 0.0f, items, owners);
      }
      int covered = 0;
      for (const u64 id : ids) {
        if (const UIButton* b = scene.Get<UIButton>(id)) {
          ASSERT_EQ(b->IsOnTop, ReferenceOnTop<UIButton>(scene, id, items)) << workers << " workers, frame " << frame;
          covered += b->IsOnTop ? 0 : 1;
        }
        if (const UICheckbox* c = scene.Get<UICheckbox>(id)) {
          ASSERT_EQ(c->IsOnTop, ReferenceOnTop<UICheckbox>(scene, id, items)) << workers << " workers";
        }
        if (const UISlider* s = scene.Get<UISlider>(id)) {
          ASSERT_EQ(s->IsOnTop, ReferenceOnTop<UISlider>(scene, id, items)) << workers << " workers";
        }
      }
      EXPECT_GT(covered, 20) << "the scene overlaps";
    }
  }
}

}  // namespace
