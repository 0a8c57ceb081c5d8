// Batches: filing by alpha, back-to-front and UI ordering, and the batch's own draw.
#include "graphics/GeometryBatch.h"

#include <algorithm>
#include <utility>

namespace Vantor {
namespace {

// The instance of `id`, or null.
const GeometryInstance* InstanceOf(const GeometryInstanceMap& instances, u64 id) {
  const auto found = instances.find(id);
  return found == instances.end() ? nullptr : found->second.get();
}

// `sorted` = the transparent ids, ordered by ascending key (ties keep ascending ids).
template <typename KeyOf>
void SortTransparent(const std::set<u64>& transparent, std::vector<u64>& sorted, KeyOf keyOf) {
  // Each key is computed once per id, before sorting, so the comparison does no map lookups.
  std::vector<std::pair<f32, u64>> keyed;
  keyed.reserve(transparent.size());
  for (const u64 id : transparent) keyed.emplace_back(keyOf(id), id);
  // The set yields ascending ids and the comparison looks at the key alone, so it takes a stable
  // sort to keep ties in id order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const std::pair<f32, u64>& a, const std::pair<f32, u64>& b) { return a.first < b.first; });
  sorted.clear();
  sorted.reserve(keyed.size());
  for (const auto& entry : keyed) sorted.push_back(entry.second);
}

}  // namespace

void GeometryBatch::Clear() {
  opaque.clear();
  transparent.clear();
  sorted.clear();
  // RefreshShadowList compares this counter with the one it stored, so each change of the sets has
  // to raise it.
  ++revision;
}

void GeometryBatch::Add(u64 id, bool isTransparent) {
  // This check keeps an id out of both sets at once. A held id stays where it is even when
  // isTransparent differs; Refresh is what moves it.
  if (Find(id) != 0) return;
  (isTransparent ? transparent : opaque).insert(id);
  dirty = true;
  ++revision;
}

void GeometryBatch::Remove(u64 id) {
  switch (Find(id)) {
    case 1: opaque.erase(id); break;
    case 2: transparent.erase(id); break;
    default: return;
  }
  dirty = true;
  ++revision;
}

void GeometryBatch::Refresh(const GeometryInstanceMap& instances) {
  if (!dirty) return;
  std::set<u64> all = std::move(opaque);
  all.insert(transparent.begin(), transparent.end());
  // A moved-from set has no specified content, so it is emptied explicitly before ids are filed
  // again.
  opaque.clear();
  transparent.clear();
  for (const u64 id : all) {
    const GeometryInstance* instance = InstanceOf(instances, id);
    if (instance == nullptr) continue;  // the instance is gone
    (instance->renderInfo.color.a < 1.0f ? transparent : opaque).insert(id);
  }
  dirty = false;
  // Raised even when no id changed sets, which costs at most one rebuild of the shadow list.
  ++revision;
}

void GeometryBatch::Sort(const GeometryInstanceMap& instances, const Core::Math::Vec3& eye) {
  SortTransparent(transparent, sorted, [&](u64 id) {
    const GeometryInstance* instance = InstanceOf(instances, id);
    // Other keys are zero or negative, so an id without an instance sorts last, with those at the
    // eye.
    if (instance == nullptr) return 0.0f;
    const f32* m = instance->renderInfo.modelMatrix.m;
    const Core::Math::Vec3 offset = Core::Math::Vec3{m[12], m[13], m[14]} - eye;
    // Negated: the farthest sorts first.
    return -Core::Math::LengthSquared(offset);
  });
}

void GeometryBatch::Draw(const GeometryInstanceMap& instances, i32 which) {
  const std::set<u64>& ids = which == 1 ? transparent : opaque;
  for (const u64 id : ids) {
    const auto found = instances.find(id);
    if (found == instances.end() || !found->second) continue;
    const std::shared_ptr<GeometryInstance> instance = found->second;  // held while drawn
    if (!instance->renderInfo.active) continue;
    const bool wireframe = instance->renderInfo.renderMode == RenderMode::WIREFRAME;
    for (const std::shared_ptr<GeometryPacket>& packet : instance->packets) {
      if (!packet || !packet->IsDrawable()) continue;
      // Packets are shared pointers, so two instances may use the same one. Its records are
      // therefore replaced, uploaded and drawn for one instance before the next; splitting these
      // three calls into separate loops would draw the last instance's records for both.
      packet->QueueInstances(instance->instanceData);
      packet->UpdateInstances();
      packet->Draw(wireframe);
    }
  }
}

void DynamicBatching::RefreshShadowList() {
  // The initial shadowListRevision is the largest u64, which differs from a new batch's revision
  // 0, so the first call builds the list.
  if (shadowListRevision == revision && shadowList.size() == opaque.size() + transparent.size()) return;
  shadowList.assign(opaque.begin(), opaque.end());
  shadowList.insert(shadowList.end(), transparent.begin(), transparent.end());
  shadowListRevision = revision;
}

i32 GeometryBatch::Find(u64 id) const {
  if (opaque.count(id) != 0) return 1;
  if (transparent.count(id) != 0) return 2;
  return 0;
}

void UIBatching::Remove(u64 id) {
  if (Find(id) == 0) return;
  transparent.erase(id);
  dirty = true;
  ++revision;
}

void UIBatching::Refresh(const GeometryInstanceMap& /*instances*/) {}

void UIBatching::Sort(const GeometryInstanceMap& instances, const Core::Math::Vec3& /*eye*/) {
  // The key is not negated here: z values 3 and 1 come out as 1, 3, so the higher quad is drawn
  // later, over the lower one.
  SortTransparent(transparent, sorted, [&](u64 id) {
    const GeometryInstance* instance = InstanceOf(instances, id);
    return instance == nullptr ? 0.0f : instance->renderInfo.modelMatrix.m[14];
  });
}

void UIBatching::AddUI(u64 id) {
  if (Find(id) != 0) return;
  transparent.insert(id);
  dirty = true;
  ++revision;
}

}  // namespace Vantor
