// Resource handles: the required-count bookkeeping of copies, moves and fills.
#include "resources/ResourceHandle.h"

#include <utility>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/UserFile.h"
#include "resources/ResourceManager.h"

namespace {

// One more live handle of `guid` (the entry is made on first use).
void RaiseCount(u64 guid) {
  // operator[] starts a missing entry at 0, so the first live handle leaves it at 1; with no
  // active manager nothing is counted.
  if (ResourceManager* manager = ResourceManager::Active()) ++manager->requiredCounts[guid];
}

// One live handle of `guid` fewer; nothing when the GUID has no entry.
void LowerCount(u64 guid) {
  ResourceManager* manager = ResourceManager::Active();
  if (manager == nullptr) return;
  const auto it = manager->requiredCounts.find(guid);
  // The entry stays in the map at 0, which LoadAllResources treats like a missing one: the
  // resource is unloaded.
  if (it != manager->requiredCounts.end()) --it->second;
}

}  // namespace

// Extension is declared before m_Slot, so it is copied before the parameter is moved from.
ResourceHandle::ResourceHandle(std::string extension) : Extension(extension), m_Slot(std::move(extension)) {}

ResourceHandle ResourceHandle::ConstructFromGUID(u64 guid) {
  ResourceHandle handle;
  handle.GUID = guid;
  // The slot kind is empty here, so Fill accepts a resource of any extension.
  handle.Fill();
  return handle;
}

ResourceHandle::ResourceHandle(const ResourceHandle& other)
    : Extension(other.Extension), GUID(other.GUID), m_Reference(other.m_Reference), m_Slot(other.m_Slot) {
  if (const std::shared_ptr<Resource> resource = m_Reference.lock()) RaiseCount(resource->guid);
}

ResourceHandle::ResourceHandle(ResourceHandle&& other) noexcept
    : Extension(std::move(other.Extension)),
      GUID(other.GUID),
      m_Reference(std::move(other.m_Reference)),
      m_Slot(other.m_Slot) {
  // The count travels with the reference, so the source must end up without one or its destructor
  // would lower the count again.
  other.m_Reference.reset();
}

ResourceHandle& ResourceHandle::operator=(const ResourceHandle& other) {
  // Giving up the reference first would empty the very one about to be copied.
  if (this == &other) return *this;
  GiveUpReference();
  Extension = other.Extension;
  GUID = other.GUID;
  m_Reference = other.m_Reference;
  if (m_Slot.empty()) m_Slot = other.m_Slot;  // a slot keeps its own kind
  if (const std::shared_ptr<Resource> resource = m_Reference.lock()) RaiseCount(resource->guid);
  return *this;
}

ResourceHandle& ResourceHandle::operator=(ResourceHandle&& other) noexcept {
  if (this == &other) return *this;
  GiveUpReference();
  Extension = std::move(other.Extension);
  GUID = other.GUID;
  m_Reference = std::move(other.m_Reference);
  if (m_Slot.empty()) m_Slot = other.m_Slot;  // a slot keeps its own kind
  other.m_Reference.reset();
  return *this;
}

ResourceHandle::~ResourceHandle() { Release(); }

void ResourceHandle::GiveUpReference() {
  // The count is found through the resource's own guid, not the handle's GUID, which SetGUID may
  // already have changed. Locking also keeps the object alive while its guid is read.
  if (const std::shared_ptr<Resource> resource = m_Reference.lock()) LowerCount(resource->guid);
  m_Reference.reset();
}

void ResourceHandle::Release() {
  GiveUpReference();
  GUID = 0;
}

void ResourceHandle::Fill() {
  // Done before the look-up, so every early return leaves no reference, and refilling with the
  // same GUID goes from 1 to 0 and back to 1.
  GiveUpReference();
  ResourceManager* manager = ResourceManager::Active();
  std::shared_ptr<Resource> resource = manager != nullptr ? manager->FindResource(GUID) : nullptr;
  if (!resource) {
    Core::Log::App()->warn("Failed to fill up resource with guid: {0}", GUID);
    return;
  }
  const std::string extension = Core::GetExtensionString(resource->path);
  // For example, a ".model" slot given the GUID of a ".tex" file stops here, before anything is
  // counted.
  if (!m_Slot.empty() && extension != m_Slot) {
    Core::NoteNotTaken("GUID {0} is \"{1}\", not a \"{2}\" asset; the \"{2}\" slot stays empty", GUID,
                       resource->path, m_Slot);
    // Extension is a public member that may have been overwritten, so the slot's kind is put back.
    Extension = m_Slot;
    return;
  }
  RaiseCount(GUID);
  Extension = extension;
  m_Reference = resource;
}

void ResourceHandle::SetGUID(u64 guid) {
  GUID = guid;
  // Fill would find nothing for 0 and log a warning.
  if (guid != 0) Fill();
}
