// ResourceHandle: how a component (a mesh renderer's model and textures, an audio slot's sound,
// an animator's controller) names a resource without owning it. A handle holds the resource's
// GUID, the extension of its slot, and a weak reference to the resource object once filled.
//
// Every handle whose reference is alive counts once in the active manager's required count of
// that resource, and the manager keeps count-managed resources loaded while their count is above
// zero. Copies, moves, assignments, releases and destruction keep the counts exact:
//
//   operation          old resource                  new resource
//   copy construction  -                              +1 if the reference is alive
//   move construction  -                              unchanged (moves with the reference)
//   copy assignment    -1 if the old one was alive    +1 if the new reference is alive
//   move assignment    -1 if the old one was alive    unchanged (moves with the reference)
//   destruction        -1 if the reference is alive   -
//   Fill               -1 if the old one was alive    +1 if the GUID is registered
//   SetGUID(0)         unchanged                      -
//
// A handle whose resource object is gone (the resource was deleted) counts nowhere. Counts are
// changed without a lock: handles are made, copied, filled and destroyed on the main thread
// only. Get<T> only locks the weak reference, which is safe from any thread.
//
// Reflected as "ResourceHandle" with "Extension" (the member) and "GUID" (GetGUID / SetGUID),
// in that order, so a handle read from JSON ({"Extension": ".tex", "GUID": 1234}) is filled at
// once.
//
// A slot made for one kind of resource (a mesh renderer's ".model" slot) keeps that kind whatever
// a file says: filling it with the GUID of a resource of another kind (a texture's) is refused
// with a warning (noted as not taken when a file is being read), the slot stays empty, and its
// extension stays the slot's, so it is never written back with the wrong extension.
#pragma once
#include <memory>
#include <string>

#include <rttr/type>

#include "core/Types.h"
#include "resources/Resource.h"

class ResourceHandle {
public:
  // An empty slot: no extension, GUID 0, no reference.
  ResourceHandle() = default;
  // A slot for resources of `extension` (".model", ".tex", ...): GUID 0, no reference.
  explicit ResourceHandle(std::string extension);
  // A handle with an empty extension and `guid`, filled at once.
  static ResourceHandle ConstructFromGUID(u64 guid);

  ResourceHandle(const ResourceHandle& other);
  ResourceHandle(ResourceHandle&& other) noexcept;
  ResourceHandle& operator=(const ResourceHandle& other);
  ResourceHandle& operator=(ResourceHandle&& other) noexcept;
  // Releases the handle.
  ~ResourceHandle();

  // Gives up the reference (lowering its count when it is alive) and sets the GUID to 0.
  void Release();
  // Resolves the GUID: gives up the reference held so far, then looks the GUID up in the active
  // manager. Registered: counts, takes the resource's own extension and refers to it. Otherwise
  // logs "Failed to fill up resource with guid: {0}" and keeps the GUID without a reference. A
  // slot of one kind refuses a resource of another (see above): GUID kept, no reference.
  void Fill();
  // Stores `guid` and fills the handle; 0 is stored without any look-up (the reference held so
  // far is kept).
  void SetGUID(u64 guid);
  // The GUID; 0 means none.
  u64 GetGUID() const { return GUID; }
  // Whether the handle's reference and `reference` name the same resource object (or both none),
  // without locking either: lets a caller that keeps a plain pointer tell that it still holds.
  bool RefersTo(const std::weak_ptr<Resource>& reference) const {
    return !m_Reference.owner_before(reference) && !reference.owner_before(m_Reference);
  }

  // The resource as class T, or null when the handle has no live reference or the resource is of
  // another class. The resource need not be loaded; test Resource::loaded where it matters.
  template <typename T>
  std::shared_ptr<T> Get() const {
    return std::dynamic_pointer_cast<T>(m_Reference.lock());
  }

  std::string Extension;  // the slot's extension; the resource's own once filled

  RTTR_ENABLE()

private:
  // Lowers the count of the referenced resource when the reference is alive, and empties it.
  void GiveUpReference();

  u64 GUID = 0;                         // the resource's GUID; 0 means none
  std::weak_ptr<Resource> m_Reference;  // the resource object once filled
  std::string m_Slot;                   // the kind of resource the slot takes; empty: any
};
