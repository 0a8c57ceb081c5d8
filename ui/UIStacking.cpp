// The UI stacking: which controls have a UI item of another entity in front of them.
//
// Each running frame gathers every item (elements, buttons, check boxes, sliders) outside the
// standard exclusions into one list sorted front to back: greater z first, and at equal z the
// lower entity id first (the order in which the renderer's depth test lets them win). The items
// that can cover a control are then exactly the ones before its entity's run in the list, so a
// control's verdict is one scan over a prefix of the list for an active item that overlaps it.
// The scans are split over scheduler jobs, each writing only the verdicts of its own controls;
// the verdicts are written into the components on this thread afterwards, so the outcome is the
// same whatever thread runs which job, and equals the serial one.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/Scheduler.h"
#include "ui/UIRows.h"
#include "ui/UISystem.h"

namespace Quor {
namespace {

// The depth an item sorts by: world z, with NaN as the farthest.
f32 DepthKey(f32 z) { return std::isnan(z) ? -std::numeric_limits<f32>::infinity() : z; }

// Whether two items' rectangles share area (a rectangle of no area shares none).
bool Overlap(const StackItem& a, const StackItem& b) {
  return std::max(a.minX, b.minX) < std::min(a.maxX, b.maxX) && std::max(a.minY, b.minY) < std::min(a.maxY, b.maxY);
}

// The aspect an item's rectangle is widened by: its reference texture's, with lockRatio.
f32 ItemAspect(bool lockRatio, const ResourceHandle& reference) {
  return lockRatio ? UISystem::RegisteredAspect(reference) : 0.0f;
}

// The item of one row.
StackItem MakeItem(u64 entity, const Transform& transform, f32 aspect, bool active) {
  const ScreenRect r = UISystem::GetWorldRect(transform, aspect);
  StackItem item;
  item.minX = r.min.x;
  item.maxX = r.max.x;
  item.minY = r.min.y;
  item.maxY = r.max.y;
  item.z = DepthKey(transform.GetPosition().z);
  item.entity = entity;
  item.covers = active;
  return item;
}

}  // namespace

bool UISystem::Covers(const StackItem& other, const StackItem& own) {
  if (other.entity == own.entity || !other.covers || !Overlap(other, own)) return false;
  return other.z > own.z || (other.z == own.z && other.entity < own.entity);
}

bool UISystem::UpdateOnTop(const std::vector<StackItem>& items, std::size_t index) {
  const StackItem& own = items[index];
  // The list is sorted front to back with an entity's items together: everything before the
  // own entity's run is in front of the control, nothing after it is.
  std::size_t front = index;
  while (front > 0 && items[front - 1].entity == own.entity) --front;
  for (std::size_t j = 0; j < front; ++j) {
    if (items[j].covers && Overlap(items[j], own)) return false;
  }
  return true;
}

template <typename T>
void UISystem::GatherItems() {
  UIRows<T>* rows = m_Link.world->entityManager.GetQuery<UIRows<T>>();
  if (rows == nullptr) return;
  rows->ForEach([this](const Zolt::Entity& entity, Transform& transform, T& c) {
    if constexpr (std::is_same_v<T, UIElement>) {
      m_Items.push_back(MakeItem(entity.id, transform, ItemAspect(c.lockRatio, c.Diffuse), c.IsActive));
    } else {
      const ResourceHandle* reference = nullptr;
      if constexpr (std::is_same_v<T, UICheckbox>) {
        reference = &c.UncheckedState;
      } else {
        reference = &c.NormalState;
      }
      StackItem item = MakeItem(entity.id, transform, ItemAspect(c.lockRatio, *reference), c.IsActive);
      item.isOnTop = &c.IsOnTop;
      item.isDirty = &c.IsDirty;
      m_Items.push_back(item);
    }
  });
}

void UISystem::ResolveOnTop() {
  if (m_Link.world == nullptr) return;
  m_Items.clear();
  GatherItems<UIElement>();
  GatherItems<UIButton>();
  GatherItems<UICheckbox>();
  GatherItems<UISlider>();
  std::sort(m_Items.begin(), m_Items.end(), [](const StackItem& a, const StackItem& b) {
    return a.z > b.z || (a.z == b.z && a.entity < b.entity);
  });

  std::vector<std::size_t> controls;
  u64 pairs = 0;
  for (std::size_t i = 0; i < m_Items.size(); ++i) {
    if (m_Items[i].isOnTop == nullptr) continue;
    controls.push_back(i);
    pairs += i;
  }
  m_Verdicts.assign(m_Items.size(), 1);
  if (controls.empty()) return;

  // Each job decides a run of consecutive controls (so no two jobs write neighbouring
  // verdicts); a control's scan is as long as its place in the list, so the runs are cut where
  // the summed scan lengths reach equal shares.
  const auto decide = [this, &controls](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) m_Verdicts[controls[c]] = UpdateOnTop(m_Items, controls[c]) ? 1 : 0;
  };
  Core::Scheduler& scheduler = Core::Scheduler::GetInstance();
  const std::size_t threads = scheduler.ThreadCount() + 1;
  const std::size_t jobs = std::min(controls.size(), threads * 2);
  bool done = false;
  if (pairs >= stackingSerialLimit && jobs > 1) {
    Core::Scheduler::Channel channel;
    const u64 share = pairs / jobs + 1;
    std::size_t begin = 0;
    u64 work = 0;
    for (std::size_t c = 0; c < controls.size(); ++c) {
      work += controls[c];
      if (work < share && c + 1 < controls.size()) continue;
      const std::size_t end = c + 1;
      channel.AddJob(std::make_shared<Core::Scheduler::CallableJob>(Core::Scheduler::JobOptions{1, 2, 2},
                                                                     [&decide, begin, end] { decide(begin, end); }));
      begin = end;
      work = 0;
    }
    if (scheduler.PushJobs(channel)) {
      scheduler.HelpUntilDone(channel);
      done = true;
    }
  }
  if (!done) decide(0, controls.size());

  for (const std::size_t i : controls) {
    const bool top = m_Verdicts[i] != 0;
    StackItem& item = m_Items[i];
    if (*item.isOnTop == top) continue;
    *item.isOnTop = top;
    *item.isDirty = true;
  }
}

void UISystem::ResetOnTop() {
  if (m_Link.world == nullptr) return;
  Zolt::EntityManager& entities = m_Link.world->entityManager;
  if (auto* rows = entities.GetQuery<ControlRows<UIButton>>()) {
    rows->ForEach([](UIButton& c) { c.IsDirty = c.IsOnTop = true; });
  }
  if (auto* rows = entities.GetQuery<ControlRows<UICheckbox>>()) {
    rows->ForEach([](UICheckbox& c) { c.IsDirty = c.IsOnTop = true; });
  }
  if (auto* rows = entities.GetQuery<ControlRows<UISlider>>()) {
    rows->ForEach([](UISlider& c) {
      if (c.isHandle) c.IsDirty = c.IsOnTop = true;
    });
  }
}

}  // namespace Quor
