// The six tag types: no data and no column, only a bit in an entity's signature.
#pragma once

namespace Zolt {

// The entity is switched off; the standard queries exclude it.
struct Disabled {};
// The entity belongs to a disabled sub-scene; the standard queries exclude it.
struct SceneDisabled {};
// Root entity of a loaded prefab's master copy; excluded; a clone of it becomes an instance.
struct MasterPrefab {};
// Descendant of a prefab master; excluded; removed from clones.
struct MasterPrefabChild {};
// The entity is marked static in the editor's inspector.
struct Static {};

}  // namespace Zolt

// The entity is selected in the editor.
struct Tag_Selected {};
