// Test helpers for the render components and systems: a resource manager made the active one,
// with model and texture resources entered straight into its registry (no files), and the JSON
// form of a component as the entity records write and read it (the descriptor's Serialize and
// Deserialize).
#pragma once
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "core/JsonArchive.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "resources/Model.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

namespace VantorTest {

// A resource manager that is the active one while the object lives.
class TestResources {
public:
  TestResources();
  ~TestResources();
  TestResources(const TestResources&) = delete;
  TestResources& operator=(const TestResources&) = delete;

  // Enters a model under `guid` at "Assets/<name>.model"; with `loaded` it holds one mesh of a
  // triangle (three vertices at (0, 0, 0), (1, 0, 0), (0, 1, 0)) and is marked loaded.
  std::shared_ptr<Model> AddModel(u64 guid, const std::string& name, bool loaded);
  // Gives `model` its triangle mesh and marks it loaded (as a finished load does).
  static void Load(Model& model);
  // Enters a texture under `guid` at "Assets/<name>.tex"; with `loaded` it holds 2 x 2 RGBA
  // pixels and is marked loaded.
  std::shared_ptr<Texture> AddTexture(u64 guid, const std::string& name, bool loaded);
  // Gives `texture` its pixels and marks it loaded.
  static void Load(Texture& texture);
  // The required count of `guid` (0 when it has no entry).
  i32 Count(u64 guid) const;

  ResourceManager manager;  // the active manager
};

// A handle of slot `extension` set to `guid` (filled when the GUID is registered).
ResourceHandle HandleOf(const std::string& extension, u64 guid);

// The JSON text of one component value as an entity record's data object holds it:
// {"<serialized name>": {...}}.
template <typename T>
std::string RecordText(const T& value) {
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  Zolt::DescriptorOf<T>().Serialize(&value, out);
  out.GetWriter().EndObject();
  return out.GetString();
}

// Reads the data object `text` into `value` as an entity record does; false when the text
// does not parse.
template <typename T>
bool ReadRecordText(const std::string& text, T& value) {
  Core::JsonArchive in;
  if (!in.LoadFromString(text)) return false;
  Zolt::DescriptorOf<T>().Deserialize(&value, in, in.GetDocument());
  return true;
}

}  // namespace VantorTest
