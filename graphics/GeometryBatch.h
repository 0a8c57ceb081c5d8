// Vantor::GeometryBatch: a group of geometry instances the renderer draws together, as entity
// ids split into an opaque and a transparent set, with the transparent ids put into drawing
// order for each camera.
//
// Four batches are renderer globals: Vantor::dynamicBatch holds every instance that is not
// screen-space UI, Vantor::uiBatch every UI quad, Vantor::staticBatch and Vantor::previewBatch
// nothing (the static one is refreshed and cleared with the others). Instances enter a batch when
// they are created and leave it when removed; adding or removing marks the batch dirty, and the
// refresh at the start of each frame files a dirty batch's ids again by alpha (below 1:
// transparent), dropping ids whose instance is gone. A colour change moves an instance between
// the sets only once something marks the batch dirty (the render system does when it copies a
// colour). The sets are ordered by id, so opaque instances draw in a stable order.
//
// The UI batch keeps every id in its transparent set whatever its alpha (its refresh does
// nothing) and sorts by ascending z, lowest first.
//
// Main thread only; no lock.
#pragma once
#include <set>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/GeometryInstance.h"

namespace Vantor {

class GeometryBatch {
public:
  virtual ~GeometryBatch() = default;

  // Empties both sets and the sorted list; `dirty` is unchanged.
  virtual void Clear();
  // Files `id` into the transparent or the opaque set and marks the batch dirty; nothing when
  // the batch already holds it (in either set).
  virtual void Add(u64 id, bool transparent);
  // Takes `id` out of its set and marks the batch dirty; nothing when the batch does not hold it.
  virtual void Remove(u64 id);
  // When dirty: files every id again by its instance's alpha (below 1 transparent), drops ids
  // without an instance, and clears dirty.
  virtual void Refresh(const GeometryInstanceMap& instances);
  // Rebuilds `sorted` from the transparent set, farthest from `eye` first (squared distance of
  // the instance's world translation, elements 12 to 14 of its model matrix).
  virtual void Sort(const GeometryInstanceMap& instances, const Core::Math::Vec3& eye);
  // Draws each active instance of the transparent set (which == 1) or of the opaque set
  // (anything else), in ascending id order: each drawable packet with the instance's records.
  virtual void Draw(const GeometryInstanceMap& instances, i32 which);

  // 0 when neither set holds `id`, 1 when the opaque set does, 2 when the transparent set does.
  i32 Find(u64 id) const;
  // Whether either set holds `id`.
  bool Contains(u64 id) const { return Find(id) != 0; }

  bool dirty = true;            // the sets must be filed again at the next refresh
  u64 revision = 0;             // counts every change of the sets (add, remove, clear, refresh)
  std::set<u64> opaque;         // ids drawn in the opaque passes, ascending
  std::set<u64> transparent;    // ids drawn in the forward pass, ascending
  std::vector<u64> sorted;      // the transparent ids in drawing order after the last sort
};

// Every instance that is not screen-space UI, with the list the directional shadow pass walks.
class DynamicBatching : public GeometryBatch {
public:
  // Rebuilds shadowList (every opaque id ascending, then every transparent id ascending) when the
  // sets changed since it was built, or when its length differs from their total. The length
  // alone would miss an exchange of members (one instance removed, another added).
  void RefreshShadowList();

  std::vector<u64> shadowList;   // the shadow casters' candidates, in drawing order
  u64 shadowListRevision = ~0ull;  // `revision` when shadowList was built (none yet)
};

// Refreshed each frame and cleared when play stops; nothing files instances into it.
class StaticBatching : public GeometryBatch {};

// Made with the renderer and never used.
class PreviewBatching : public GeometryBatch {};

// Screen-space UI quads: all transparent, drawn by ascending z.
class UIBatching : public GeometryBatch {
public:
  // Takes `id` out of the transparent set and marks the batch dirty when the batch holds it; an
  // id in the opaque set stays there.
  void Remove(u64 id) override;
  // Nothing: UI ids stay transparent whatever their alpha.
  void Refresh(const GeometryInstanceMap& instances) override;
  // Rebuilds `sorted` from the transparent set by ascending z of the world translation
  // (element 14 of the model matrix); the eye is not used.
  void Sort(const GeometryInstanceMap& instances, const Core::Math::Vec3& eye) override;
  // Files `id` into the transparent set and marks the batch dirty; nothing when it is held.
  virtual void AddUI(u64 id);
};

}  // namespace Vantor
