// The resource type table: which resource class a file gets, decided by its extension. Each row
// names the extension, the reflected name of the class (what the editor's resource picker shows
// as the kind of a slot), whether the type is loaded on demand, the version written into its
// ".meta" files, and the factory that makes the object.
//
// On-demand types (".subscene", ".scene", ".prefab", ".bt", ".bb") are loaded and unloaded only
// by their users; the others are loaded while a live ResourceHandle refers to them and unloaded
// when none does. Extensions match exactly: "Level.SCENE" is not a scene.
#pragma once
#include <array>
#include <memory>

#include "core/Types.h"
#include "resources/Resource.h"

// One row of the type table. The rows are static and read-only; the manager keeps pointers to
// them.
struct ResourceTypeEntry {
  const char* extension = nullptr;                   // the file extension with its dot (".tex")
  const char* typeName = nullptr;                    // reflected name of the resource class
  bool onDemand = false;                             // true: loaded only by explicit calls
  u32 metaVersion = 1;                               // written as "Version" into ".meta" files
  std::shared_ptr<Resource> (*factory)() = nullptr;  // a new default-constructed object
};

// Number of rows of the table.
inline constexpr std::size_t kResourceTypeCount = 12;

// The twelve rows in the order the engine enters them into the manager: ".subscene", ".scene",
// ".prefab", ".model", ".tex", ".cs", ".ogg", ".ttf", ".modelanim", ".animcon", ".bt", ".bb".
const std::array<ResourceTypeEntry, kResourceTypeCount>& ResourceTypeTable();
