// The dynamic AABB tree: boxes, insertion by least area growth, refit with rotations, the keep
// rule, removal with the sibling promoted, slab-test ray casts, and the entity boxes.
#include "scene/DATManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/Log.h"
#include "resources/Model.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"

namespace Quor {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

namespace {

constexpr f32 kFloatMax = 3.4028235e38f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 Max3(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
Vec3 Min3(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }

// The slab test of the ray (o, d normalised) against the box [mn, mx]: the distance of the hit
// (0 from inside), or a negative value for a miss.
// For each axis a: when d_a is not 0, t1 = (mn_a - o_a) / d_a and t2 = (mx_a - o_a) / d_a,
// swapped when d_a < 0, narrow [tmin, tmax], and tmin > tmax is a miss; when d_a is 0, an origin
// outside the slab is a miss. Then tmin >= 0 is a hit at tmin, else tmax >= 0 a hit at 0.
struct SlabRay {
  Vec3 o;        // origin
  Vec3 d;        // normalised direction
  bool zero[3];  // d_a == 0
  bool neg[3];   // d_a < 0

  SlabRay(const Vec3& origin, const Vec3& direction)
      : o(origin), d(direction), zero{d.x == 0.0f, d.y == 0.0f, d.z == 0.0f}, neg{d.x < 0.0f, d.y < 0.0f, d.z < 0.0f} {}
};

// One axis of the slab test, narrowing [tmin, tmax]. An axis the ray runs along narrows it to
// nothing (a miss) when the origin lies outside the slab. Misses are not cut short: once tmin
// exceeds tmax it only grows and tmax only shrinks, so one test after the three axes tells the
// same as a test after each, with no branch on the box.
inline void SlabAxis(f32 o, f32 d, bool zero, bool neg, f32 mn, f32 mx, f32& tmin, f32& tmax) {
  if (zero) {
    if (o < mn || o > mx) tmin = kFloatMax, tmax = -kFloatMax;
    return;
  }
  f32 t1 = (mn - o) / d;
  f32 t2 = (mx - o) / d;
  if (neg) std::swap(t1, t2);
  tmin = std::max(tmin, t1);
  tmax = std::min(tmax, t2);
}

inline f32 SlabDistance(const SlabRay& r, const Vec3& mn, const Vec3& mx) {
  f32 tmin = -kFloatMax;
  f32 tmax = kFloatMax;
  SlabAxis(r.o.x, r.d.x, r.zero[0], r.neg[0], mn.x, mx.x, tmin, tmax);
  SlabAxis(r.o.y, r.d.y, r.zero[1], r.neg[1], mn.y, mx.y, tmin, tmax);
  SlabAxis(r.o.z, r.d.z, r.zero[2], r.neg[2], mn.z, mx.z, tmin, tmax);
  if (tmin > tmax) return -1.0f;
  if (tmin >= 0.0f) return tmin;
  return tmax >= 0.0f ? 0.0f : -1.0f;
}

// The normalised direction of a ray; false (with a warning) when the ray cannot be cast.
bool PrepareRay(const Vec3& origin, const Vec3& direction, Vec3& d) {
  const f32 length = Core::Math::Length(direction);
  if (!Finite(origin) || !Finite(direction) || !(length > 0.0f) || !std::isfinite(length)) {
    Core::Log::App()->warn(
        "DATManager : ray cast refused, origin ({0}, {1}, {2}) direction ({3}, {4}, {5}) is zero or not finite",
        origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
    return false;
  }
  d = direction;
  d.Normalize();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AABB

bool AABB::IsFinite() const { return Finite(centre) && Finite(halfExtents); }

AABB AABB::FromCorners(const Vec3& minCorner, const Vec3& maxCorner) {
  return AABB{(maxCorner + minCorner) * 0.5f, (maxCorner - minCorner) * 0.5f};
}

AABB AABB::Union(const AABB& a, const AABB& b) { return FromCorners(Min3(a.Min(), b.Min()), Max3(a.Max(), b.Max())); }

AABB AABB::Transform(const AABB& box, const Mat4x4& m) {
  const Vec3 mn = box.Min();
  const Vec3 mx = box.Max();
  Vec3 lo{kFloatMax, kFloatMax, kFloatMax};
  Vec3 hi{-kFloatMax, -kFloatMax, -kFloatMax};
  bool finite = true;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    const Vec3 p = Core::Math::TransformPoint(m, corner);
    finite = finite && Finite(p);
    lo = Min3(lo, p);
    hi = Max3(hi, p);
  }
  // min and max would pass over a NaN corner: such a box must read as not finite.
  if (!finite) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    return AABB{{nan, nan, nan}, {nan, nan, nan}};
  }
  return FromCorners(lo, hi);
}

f32 AABB::Area(const AABB& b) {
  const Vec3& h = b.halfExtents;
  return 8.0f * (h.x * h.y + h.y * h.z + h.z * h.x);
}

// ---------------------------------------------------------------------------------------------
// Ids

DATManager::~DATManager() = default;

u32 DATManager::GUIDToInternal(u64 guid) {
  const auto found = idsByGuid.find(Core::GUID(guid));
  if (found != idsByGuid.end()) return found->second;
  const u32 id = static_cast<u32>(guidsById.size());
  guidsById.emplace_back(guid);
  idsByGuid.emplace(Core::GUID(guid), id);
  return id;
}

u64 DATManager::InternalToGUID(u32 id) const {
  if (id >= guidsById.size()) {
    Core::Log::App()->error("DATManager : InternalToGUID(ui32 id) has invalid id");
    return 0;
  }
  return guidsById[id].num;
}

const DATNode* DATManager::FindLeaf(u32 id) const {
  const auto found = leaves.find(id);
  return found == leaves.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------------------------
// Changes

void DATManager::Insert(u32 id, const AABB& box) {
  if (!box.IsFinite()) {
    Core::Log::App()->warn("DATManager : box of entity {0} is not finite; it is not entered",
                           id < guidsById.size() ? guidsById[id].num : 0);
    return;
  }
  auto [entry, inserted] = leaves.try_emplace(id);
  if (!inserted) return;  // callers insert only ids without leaf
  DATNode* leaf = &entry->second;
  leaf->centre = box.centre;
  leaf->halfExtents = box.halfExtents * kFatFactor;
  leaf->id = id;

  if (root == nullptr) {
    root = leaf;
    return;
  }
  const AABB leafBox = leaf->Box();
  DATNode* s = root;
  while (!s->IsLeaf()) {
    const f32 dL = AABB::Area(AABB::Union(leafBox, s->left->Box())) - AABB::Area(s->left->Box());
    const f32 dR = AABB::Area(AABB::Union(leafBox, s->right->Box())) - AABB::Area(s->right->Box());
    s = dR > dL ? s->left : s->right;
  }
  DATNode* p = NewNode();
  Replace(s, p);
  p->left = s;
  p->right = leaf;
  s->parent = p;
  leaf->parent = p;
  RefitFrom(p);
}

void DATManager::Update(u32 id, const AABB& box) {
  const auto found = leaves.find(id);
  if (found == leaves.end()) return;
  if (!box.IsFinite()) {
    Core::Log::App()->warn("DATManager : box of entity {0} is not finite; it leaves the tree",
                           id < guidsById.size() ? guidsById[id].num : 0);
    Remove(id);
    return;
  }
  const DATNode& leaf = found->second;
  const f32 ratio = Core::Math::LengthSquared(box.halfExtents) / Core::Math::LengthSquared(leaf.halfExtents);
  const Vec3 lMax = leaf.centre + leaf.halfExtents;
  const Vec3 lMin = leaf.centre - leaf.halfExtents;
  const Vec3 bMax = box.Max();
  const Vec3 bMin = box.Min();
  const bool inside = lMax.x >= bMax.x && lMax.y >= bMax.y && lMax.z >= bMax.z && lMin.x <= bMin.x &&
                      lMin.y <= bMin.y && lMin.z <= bMin.z;
  if (!(ratio < kKeepRatio) && inside) return;
  Remove(id);
  Insert(id, box);
}

void DATManager::Remove(u32 id) {
  const auto found = leaves.find(id);
  if (found == leaves.end()) return;
  if (id < guidsById.size()) provisional.erase(guidsById[id].num);
  DATNode* leaf = &found->second;
  if (leaf == root) {
    root = nullptr;
  } else {
    DATNode* p = leaf->parent;
    DATNode* s = p->left == leaf ? p->right : p->left;
    Replace(p, s);
    FreeNode(p);
    if (s->parent != nullptr) RefitFrom(s->parent);
  }
  leaves.erase(found);
}

void DATManager::Replace(DATNode* from, DATNode* to) {
  DATNode* parent = from->parent;
  to->parent = parent;
  if (parent == nullptr) {
    root = to;
  } else if (parent->left == from) {
    parent->left = to;
  } else {
    parent->right = to;
  }
}

void DATManager::RefitFrom(DATNode* p) {
  while (p != nullptr) {
    const AABB box = AABB::Union(p->left->Box(), p->right->Box());
    p->centre = box.centre;
    p->halfExtents = box.halfExtents;
    p->height = static_cast<u16>(1 + std::max(p->left->height, p->right->height));
    if (p->left->height > p->right->height + 1) {
      Rotate(p, p->left);
    } else if (p->right->height > p->left->height + 1) {
      Rotate(p, p->right);
    } else {
      p = p->parent;
    }
  }
}

void DATManager::Rotate(DATNode* p, DATNode* c) {
  Replace(p, c);
  const bool gIsLeft = c->left->height < c->right->height;
  DATNode* g = gIsLeft ? c->left : c->right;
  (gIsLeft ? c->left : c->right) = p;
  p->parent = c;
  (p->left == c ? p->left : p->right) = g;
  g->parent = p;
}

DATNode* DATManager::NewNode() {
  if (m_FreeNodes.empty()) {
    m_NodeBlocks.push_back(std::make_unique<DATNode[]>(kNodeBlock));
    DATNode* block = m_NodeBlocks.back().get();
    for (std::size_t i = kNodeBlock; i-- > 0;) m_FreeNodes.push_back(block + i);
  }
  DATNode* node = m_FreeNodes.back();
  m_FreeNodes.pop_back();
  *node = DATNode();
  return node;
}

void DATManager::FreeNode(DATNode* node) { m_FreeNodes.push_back(node); }

void DATManager::Clear() {
  root = nullptr;
  m_NodeBlocks.clear();
  m_FreeNodes.clear();
  leaves.clear();
  modelBoxes.clear();
  guidsById.clear();
  idsByGuid.clear();
  provisional.clear();
}

// ---------------------------------------------------------------------------------------------
// Entity boxes

AABB DATManager::ComputeLocalBox(i32 mesh, const ResourceHandle* model, bool* settled) {
  if (settled != nullptr) *settled = true;
  if (mesh == kPlaneMesh) return AABB{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.01f}};
  if (mesh != kCustomModelMesh || model == nullptr) return AABB{};

  const Core::GUID key(model->GetGUID());
  const auto cached = modelBoxes.find(key);
  if (cached != modelBoxes.end()) return cached->second;
  const ResourceManager* manager = ResourceManager::Active();
  if (manager == nullptr || manager->FindResource(key.num) == nullptr) return AABB{};
  const std::shared_ptr<Model> loaded = model->Get<Model>();
  // Registered but not loaded yet (or mid-task): the unit box stands in, and is not kept, so the
  // model's own bounds are taken as soon as it has loaded.
  if (!loaded || !loaded->loaded || loaded->pending) {
    if (settled != nullptr) *settled = false;
    return AABB{};
  }
  const ModelData& data = loaded->data;
  const Vec3 mx{data.maxCorner[0], data.maxCorner[1], data.maxCorner[2]};
  const Vec3 mn{data.minCorner[0], data.minCorner[1], data.minCorner[2]};
  const AABB box = AABB::FromCorners(mn, mx);
  modelBoxes[key] = box;
  return box;
}

void DATManager::UpdateEntity(u64 guid, const EntityMesh* mesh) {
  if (mesh == nullptr) {
    Remove(GUIDToInternal(guid));
    return;
  }
  bool settled = true;
  const AABB box = AABB::Transform(ComputeLocalBox(mesh->mesh, mesh->model, &settled), mesh->world);
  const u32 id = GUIDToInternal(guid);
  if (leaves.count(id) != 0) {
    Update(id, box);
  } else {
    Insert(id, box);
  }
  if (!settled && leaves.count(id) != 0) {
    provisional.insert(guid);
  } else {
    provisional.erase(guid);
  }
}

// ---------------------------------------------------------------------------------------------
// Ray casts

u64 DATManager::RayCastDistance(const Vec3& origin, const Vec3& direction, f32& distance) const {
  return Nearest(origin, direction, kFloatMax, distance);
}

u64 DATManager::Nearest(const Vec3& origin, const Vec3& direction, f32 limit, f32& distance) const {
  Vec3 d;
  if (!PrepareRay(origin, direction, d) || root == nullptr) return 0;
  const SlabRay ray(origin, d);
  const f32 rootDistance = SlabDistance(ray, root->centre - root->halfExtents, root->centre + root->halfExtents);
  if (rootDistance < 0.0f || rootDistance > limit) return 0;

  // The answer is that of a left-before-right walk of every subtree the ray meets, keeping the
  // first hit of the smallest distance. It is found faster by visiting the nearer child first
  // and skipping subtrees entered beyond the best hit so far (a box inside a subtree is never
  // entered before the subtree's own box). A leaf's place in the left-before-right order is its
  // path from the root, left 0 and right 1, read from the top bit down: of two leaves at the
  // same distance the one with the smaller path wins, as the plain walk would have it.
  struct Visit {
    const DATNode* node;
    f32 distance;  // where the ray enters the node's box
    u32 depth;     // the node's depth
    u64 path;      // the turns from the root, from bit 63 down
  };
  constexpr std::size_t kStack = 128;
  constexpr u32 kMaxDepth = 63;
  Visit stack[kStack];  // NOLINT: filled before read
  std::size_t top = 0;
  stack[top++] = Visit{root, rootDistance, 0, 0};
  // Nothing beyond `limit` can be the answer: such subtrees are skipped as if a hit lay there.
  f32 best = limit;
  u64 bestPath = 0;
  const DATNode* bestLeaf = nullptr;
  while (top > 0) {
    const Visit v = stack[--top];
    if (v.distance > best) continue;
    const DATNode* n = v.node;
    if (n->IsLeaf()) {
      if (bestLeaf == nullptr || v.distance < best || (v.distance == best && v.path < bestPath)) {
        best = v.distance;
        bestPath = v.path;
        bestLeaf = n;
      }
      continue;
    }
    if (v.depth >= kMaxDepth || top + 2 > kStack) {
      // A balanced tree never gets this deep (it would need more than 2^40 leaves).
      Core::Log::App()->error("DATManager : ray cast too deep; the tree is not balanced");
      break;
    }
    const DATNode* l = n->left;
    const DATNode* r = n->right;
    const Visit left{l, SlabDistance(ray, l->centre - l->halfExtents, l->centre + l->halfExtents), v.depth + 1,
                     v.path};
    const Visit right{r, SlabDistance(ray, r->centre - r->halfExtents, r->centre + r->halfExtents), v.depth + 1,
                      v.path | (u64{1} << (kMaxDepth - v.depth))};
    const bool leftFirst = !(right.distance >= 0.0f && left.distance >= 0.0f) || left.distance <= right.distance;
    const Visit& first = leftFirst ? left : right;
    const Visit& second = leftFirst ? right : left;
    if (second.distance >= 0.0f && !(second.distance > best)) stack[top++] = second;
    if (first.distance >= 0.0f && !(first.distance > best)) stack[top++] = first;
  }
  if (bestLeaf == nullptr) return 0;
  distance = best;
  return InternalToGUID(bestLeaf->id);
}

u64 DATManager::RayCast(const Vec3& origin, const Vec3& direction) const {
  f32 distance = 0.0f;
  return RayCastDistance(origin, direction, distance);
}

u64 DATManager::RayCastWithin(const Vec3& origin, const Vec3& direction, f32 maxDistance) const {
  f32 distance = 0.0f;
  // No distance is greater than a NaN maximum: the nearest hit counts, wherever it is.
  if (std::isnan(maxDistance)) return RayCastDistance(origin, direction, distance);
  return Nearest(origin, direction, std::min(maxDistance, kFloatMax), distance);
}

}  // namespace Quor
