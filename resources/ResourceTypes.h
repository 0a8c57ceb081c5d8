// The rows of the resource type table: which resource class a file gets, decided by its
// extension. Each row names the extension, the reflected name of the class (what the editor's
// resource picker shows as the kind of a slot), whether the type is loaded on demand, the version
// written into its ".meta" files, and the factory that makes the object.
//
// Every subsystem that has resource classes defines its own rows next to them (scene/, audio/,
// scripting/, animation/, ai/ and these three) and registers their reflected names; the engine
// enters all of them into its resource manager at start-up, in the table's order
// (engine/ResourceTypeTable.h). This library knows no other subsystem's classes.
//
// On-demand types (".subscene", ".scene", ".prefab", ".bt", ".bb") are loaded and unloaded only
// by their users; the others are loaded while a live ResourceHandle refers to them and unloaded
// when none does. Extensions match exactly: "Level.SCENE" is not a scene.
#pragma once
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

// The factory of a row: one allocation for the object and its control block, base fields at
// their construction values.
template <typename T>
std::shared_ptr<Resource> MakeResource() {
  return std::make_shared<T>();
}

// The rows of this library's resource classes (resources/Model.h, Texture.h, Font.h).
extern const ResourceTypeEntry kModelResourceType;    // ".model", "Model", count-managed
extern const ResourceTypeEntry kTextureResourceType;  // ".tex", "Texture", count-managed
extern const ResourceTypeEntry kFontResourceType;     // ".ttf", "Font", count-managed
