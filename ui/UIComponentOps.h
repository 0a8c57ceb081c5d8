// The entity world's operations for the five UI components. They are the usual ones but for
// Relocate: a value the world moves to another row of its archetype (compaction) keeps every
// byte, the refresh flag and the runtime flags included, as if it had not moved. Copies and
// assignments between rows (cloning, archetype changes) go through the components' own copy
// operations and their copy rules.
#pragma once
#include <new>

#include "ecs/ComponentFamily.h"

namespace Quor {

template <typename T>
struct UIComponentOps : Zolt::DefaultComponentOps<T> {
  static constexpr bool kMoveIsCopy = true;
  static void Relocate(void* source, void* storage) {
    auto* from = static_cast<T*>(source);
    auto* to = ::new (storage) T();
    to->CopyExactly(*from);
    from->~T();
  }
};

}  // namespace Quor
