// Quor::DATManager, the engine's dynamic bounding-volume tree of entity boxes: the world boxes of
// the entities with an active MeshRenderer, kept height-balanced, answering ray casts (the editor
// viewport's picking and prefab drops, the path finder's line-of-sight tests).
//
// Leaves hold fat boxes (half extents grown by 10 %): an entity that moves within that margin
// keeps its leaf. Insertion descends to the sibling with the least growth of surface area (a
// tie goes right); refitting climbs to the root with single rotations that keep the heights of
// every node's two children within one of each other. Entities are known by an internal id,
// dense in the order they are first met, never reused until Clear.
//
// The tree knows no render component: the bounding-volume updater (graphics/DebugBVUpdater.h)
// reads an entity's mesh and world matrix and hands them in as an EntityMesh; the mesh kinds are
// the values of VT_MeshID (graphics/RenderEnums.h). Draw hands each box to the caller's function,
// which adds it to the debug lines.
//
// Threads: every change (Insert, Update, Remove, UpdateEntity, Clear, GUIDToInternal of a new
// GUID) happens on the main thread. The ray casts only read the tree and guidsById, so several
// jobs may cast at once while the main thread changes nothing (the path finder's pass). A
// direction that is zero or not finite, or an origin that is not finite, is refused with a
// warning and hits nothing; a box that is not finite is never entered.
#pragma once
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/GUID.h"
#include "core/Math.h"
#include "core/Types.h"

class ResourceHandle;

namespace Quor {

// An axis-aligned box as centre and half extents; the default is the unit cube at the origin.
struct AABB {
  using Vec3 = Core::Math::Vec3;
  using Mat4x4 = Core::Math::Mat4x4;

  Vec3 centre{0.0f, 0.0f, 0.0f};       // centre
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // half the edge lengths

  Vec3 Min() const { return centre - halfExtents; }  // minimum corner
  Vec3 Max() const { return centre + halfExtents; }  // maximum corner
  // Whether all six numbers are finite.
  bool IsFinite() const;
  // The box spanned by the two corners (min <= max on every axis).
  static AABB FromCorners(const Vec3& minCorner, const Vec3& maxCorner);
  // The smallest box holding both.
  static AABB Union(const AABB& a, const AABB& b);
  // The box spanned by the eight corners of `box`, each transformed as M x (corner, 1).
  static AABB Transform(const AABB& box, const Mat4x4& m);
  // 8 (hx hy + hy hz + hz hx): the surface area.
  static f32 Area(const AABB& box);
};

// One node of the tree: a leaf (an entity's fat box) or an internal node with exactly two
// children whose box is the union of theirs.
struct DATNode {
  Core::Math::Vec3 centre{0.0f, 0.0f, 0.0f};       // centre of the node's box
  Core::Math::Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // half extents of the node's box
  DATNode* left = nullptr;                         // first child; null for a leaf
  DATNode* right = nullptr;                        // second child; null for a leaf
  DATNode* parent = nullptr;                       // parent; null for the root
  u32 id = 0;                                      // internal id of the entity (leaves)
  u16 height = 0;                                  // 0 for a leaf, 1 + the taller child's otherwise

  bool IsLeaf() const { return left == nullptr; }
  AABB Box() const { return AABB{centre, halfExtents}; }
};

// What the tree needs of an entity's mesh to box it: the MeshRenderer's kind and model, and the
// Transform's world matrix.
struct EntityMesh {
  i32 mesh = 0;                               // a VT_MeshID value
  const ResourceHandle* model = nullptr;      // the model shown as CUSTOM_MODEL; may be null
  Core::Math::Mat4x4 world = Core::Math::Mat4x4::Identity();  // the entity's world matrix
};

class DATManager {
public:
  using Vec3 = Core::Math::Vec3;

  // The VT_MeshID values the local box depends on.
  static constexpr i32 kPlaneMesh = 1;        // VT_MeshID PLANE: 0.02 thick
  static constexpr i32 kCustomModelMesh = 7;  // VT_MeshID CUSTOM_MODEL: the model's bounds
  // Half extents of a leaf = the box's half extents times this.
  static constexpr f32 kFatFactor = 1.1f;
  // Update keeps a leaf while |h|^2 / |H|^2 is at least this (h new, H fat half extents).
  static constexpr f32 kKeepRatio = 0.8f;

  DATManager() = default;
  // Frees every internal node (the pool's blocks), then the maps.
  ~DATManager();
  DATManager(const DATManager&) = delete;
  DATManager& operator=(const DATManager&) = delete;

  // The entity's internal id; a GUID not met before is appended to guidsById. Main thread.
  u32 GUIDToInternal(u64 guid);
  // guidsById[id]; an id beyond the array logs "DATManager : InternalToGUID(ui32 id) has invalid
  // id" and gives 0. Any thread.
  u64 InternalToGUID(u32 id) const;

  // Enters a leaf for `id` (which has none) with `box` made fat. A box that is not finite is
  // refused with a warning.
  void Insert(u32 id, const AABB& box);
  // Keeps the leaf when `box` fits in it and has not shrunk below kKeepRatio; otherwise enters it
  // again. A box that is not finite takes the leaf out, with a warning.
  void Update(u32 id, const AABB& box);
  // Takes the leaf out; an id without leaf is ignored.
  void Remove(u32 id);
  // Files one entity: no mesh (null) takes its leaf out; otherwise its world box is updated or
  // inserted. An entity whose custom model is registered but not loaded yet gets the unit box,
  // and is re-boxed by every later call until the model has loaded (see IsProvisional).
  void UpdateEntity(u64 guid, const EntityMesh* mesh);
  // The entity's box in its own space by mesh kind: a custom model's bounds (cached by model
  // GUID once it has loaded), a plane 0.02 thick, the unit box for the rest. `settled`, when
  // given, is false when the answer stands in for a registered model that has not loaded yet.
  AABB ComputeLocalBox(i32 mesh, const ResourceHandle* model, bool* settled = nullptr);

  // The nearest entity whose fat box the ray hits (distances along the normalised direction,
  // 0 from inside a box; the first in visiting order wins a tie), or 0. Any thread while the
  // tree does not change.
  u64 RayCast(const Vec3& origin, const Vec3& direction) const;
  // As RayCast, but 0 when the nearest hit is farther than `maxDistance` (exactly at it counts).
  u64 RayCastWithin(const Vec3& origin, const Vec3& direction, f32 maxDistance) const;
  // As RayCast, also giving the distance of the hit (unchanged on a miss).
  u64 RayCastDistance(const Vec3& origin, const Vec3& direction, f32& distance) const;

  // Empties everything: nodes, leaves, model boxes and the id tables. The cached models are not
  // unloaded (the scene that follows still needs most of them).
  void Clear();

  // The debug display from `node` down (call with root, 0): level -2 the leaves, -1 every node,
  // 0 or more the nodes at that depth; anything below -2 nothing. `drawBox`(max corner, min
  // corner, colour) is called for each box shown, left subtree before right.
  template <typename F>
  void Draw(const DATNode* node, i32 depth, i32 level, F&& drawBox) const {
    if (node == nullptr || level < -2) return;
    const bool shown = level == -1 || (level == -2 && node->IsLeaf()) || level == depth;
    if (shown) drawBox(node->centre + node->halfExtents, node->centre - node->halfExtents, debugColour);
    if (level >= 0 && depth >= level) return;  // nothing deeper is at that depth
    Draw(node->left, depth + 1, level, drawBox);
    Draw(node->right, depth + 1, level, drawBox);
  }

  // The leaf of `id`, or null.
  const DATNode* FindLeaf(u32 id) const;
  // Whether the entity's leaf holds a stand-in box for a model that has not loaded yet.
  bool IsProvisional(u64 guid) const { return provisional.count(guid) != 0; }

  DATNode* root = nullptr;                              // root of the tree; null when empty
  std::unordered_map<u32, DATNode> leaves;              // internal id -> its leaf (a node-based map: values never move)
  Color4 debugColour{1.0f, 1.0f, 1.0f, 1.0f};           // colour of the debug boxes
  std::unordered_map<Core::GUID, AABB> modelBoxes;      // model GUID -> its local box, once loaded
  std::vector<Core::GUID> guidsById;                    // internal id -> entity GUID
  std::unordered_map<Core::GUID, u32> idsByGuid;        // entity GUID -> internal id
  std::unordered_set<u64> provisional;                  // entities boxed before their model loaded

private:
  // The nearest hit (as RayCastDistance) among the boxes entered no farther than `limit`.
  u64 Nearest(const Vec3& origin, const Vec3& direction, f32 limit, f32& distance) const;
  // Refits from `node` up to the root, rotating where the children's heights differ by two.
  void RefitFrom(DATNode* node);
  // Turns `p` with its taller child `c`, which takes p's place.
  void Rotate(DATNode* p, DATNode* c);
  // Puts `to` in the place of `from` under from's parent (or as the root).
  void Replace(DATNode* from, DATNode* to);
  // A fresh internal node from the pool; FreeNode gives it back.
  DATNode* NewNode();
  void FreeNode(DATNode* node);

  // Internal nodes live in blocks of this many, so a walk down the tree touches few pages.
  static constexpr std::size_t kNodeBlock = 1024;
  std::vector<std::unique_ptr<DATNode[]>> m_NodeBlocks;  // the tree's internal nodes
  std::vector<DATNode*> m_FreeNodes;                     // nodes of the blocks not in use
};

}  // namespace Quor
