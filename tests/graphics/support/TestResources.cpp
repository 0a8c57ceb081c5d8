// Resources for the render component and system tests, entered without files.
#include "TestResources.h"

#include "engine/ResourceTypeTable.h"
#include "resources/Resource.h"

namespace VantorTest {

// Supplies models and textures to tests through an active resource manager, without reading files.
// The Add methods enter a resource under its GUID and its path, so both lookups lead to it. A
// resource added unloaded can be given its data later with the same static Load the Add methods
// use, which lets a test play out a late load. Destruction leaves no manager active.
TestResources::TestResources() {
  RegisterResourceReflection();
  RegisterResourceTypes(manager);
  ResourceManager::SetActive(&manager);
}

TestResources::~TestResources() { ResourceManager::SetActive(nullptr); }

std::shared_ptr<Model> TestResources::AddModel(u64 guid, const std::string& name, bool loaded) {
  auto model = std::make_shared<Model>();
  model->guid = guid;
  model->path = "Assets/" + name + ".model";
  if (loaded) Load(*model);
  manager.resources[guid] = model;
  manager.guidsByPath[model->path] = guid;
  return model;
}

void TestResources::Load(Model& model) {
  MeshData mesh;
  const f32 corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const auto& corner : corners) {
    ModelVertex vertex;
    for (int i = 0; i < 3; ++i) vertex.position[i] = corner[i];
    // The normal agrees with the winding: edge (1, 0, 0) cross edge (0, 1, 0) is (0, 0, 1).
    vertex.normal[2] = 1.0f;
    mesh.vertices.push_back(vertex);
  }
  mesh.indices = {0, 1, 2};
  // Starting from empty data keeps the model at one mesh when Load is called again.
  model.data = ModelData();
  model.data.meshes.push_back(mesh);
  model.data.rootNode.transform = Core::Math::Mat4x4::Identity();
  model.data.globalInverse = Core::Math::Mat4x4::Identity();
  model.loaded = true;
}

std::shared_ptr<Texture> TestResources::AddTexture(u64 guid, const std::string& name, bool loaded) {
  auto texture = std::make_shared<Texture>();
  texture->guid = guid;
  texture->path = "Assets/" + name + ".tex";
  if (loaded) Load(*texture);
  manager.resources[guid] = texture;
  manager.guidsByPath[texture->path] = guid;
  return texture;
}

void TestResources::Load(Texture& texture) {
  texture.width = 2;
  texture.height = 2;
  texture.channels = 4;
  // 2 x 2 pixels of 4 channels take 16 bytes; alpha is 200 too, so the texture is not fully
  // opaque.
  texture.pixels.assign(16, 200);
  texture.loaded = true;
}

i32 TestResources::Count(u64 guid) const {
  // Uses find so that asking about an unknown GUID adds no entry.
  const auto found = manager.requiredCounts.find(guid);
  return found == manager.requiredCounts.end() ? 0 : found->second;
}

ResourceHandle HandleOf(const std::string& extension, u64 guid) {
  ResourceHandle handle(extension);
  handle.SetGUID(guid);
  return handle;
}

}  // namespace VantorTest
