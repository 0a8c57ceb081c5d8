// The type registry: Zolt::Entity at construction, the rest of the fixed table in three passes.
#include "ecs/ComponentRegistry.h"

#include "core/Log.h"
#include "ecs/Entity.h"

namespace Zolt {

// Gives descriptors ids that serve both as index into m_Descriptors and as bit in a Signature; the
// constructor's Entity entry takes index 0, which RegisterTable relies on.
ComponentRegistry::ComponentRegistry() {
  ComponentTypeDescriptor& entity = DescriptorOf<Entity>();
  entity.id = 0;
  m_TypeMap.Insert(entity.typeHash, &entity);
  m_Descriptors.push_back(&entity);
}

bool ComponentRegistry::RegisterTable(ComponentTypeDescriptor* const (&table)[kTypeCount - 1]) {
  if (m_NextId != 1 || m_Descriptors.size() != 1) {
    Core::Log::Core()->error("Component types are already registered");
    return false;
  }
  // Checked before any id is handed out, so a missing row leaves the registry unchanged.
  for (ComponentTypeDescriptor* d : table) {
    if (d == nullptr) {
      Core::Log::Core()->error("Component type table has an empty row");
      return false;
    }
  }
  for (ComponentTypeDescriptor* d : table) d->id = m_NextId++;
  for (ComponentTypeDescriptor* d : table) {
    // On a duplicate hash the map keeps the first descriptor; the later one still has its id and
    // gets listed.
    if (m_TypeMap.Insert(d->typeHash, d) == nullptr) {
      Core::Log::Core()->error("Component type \"{0}\" is filed twice", d->name);
    }
  }
  for (ComponentTypeDescriptor* d : table) m_Descriptors.push_back(d);
  return true;
}

Signature MakeSignature(const DescriptorList& descriptors) {
  Signature signature;
  // Ids 0 and 5 give the value 33; a repeated descriptor changes nothing.
  for (const ComponentTypeDescriptor* d : descriptors) signature.set(d->id);
  return signature;
}

namespace Detail {
void DestructNothing(void*) {}
}  // namespace Detail

}  // namespace Zolt
