// The demo project in "Assets" is what the engine itself writes: this test builds the demo's
// settings, its scene, sub-scene and entities with the engine's own writers (the settings' Save,
// the physics world's settings, the world's entity records, the registry's ".meta" files with
// the demo's fixed GUIDs) in a temporary project and compares every file with the one in the
// source tree. Run it with QUOR_WRITE_DEMO=1 to write the files into the source tree instead
// (after a change to the engine's file forms or to the demo's content).
//
// The scene: a camera, a tilted directional light, an ambient light, a ground plane and a few
// built-in meshes (cube, sphere, cylinder, torus), each an entity with its name, its Transform and
// its Camera, Light or MeshRenderer; over them the UI: a title text in the demo's font at the top
// left and a button at the top right.
// The ".scene" file lists the one sub-scene {"Subscenes": [{"Disabled", "GUID"}],
// "ActiveSubscene"}; the ".subscene" file holds {"Entities": [entity records]}.
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/UserFile.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "engine/Engine.h"
#include "engine/ResourceTypeTable.h"
#include "engine/Settings.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/MeshRenderer.h"
#include "physics/PhysicsWorld.h"
#include "resources/Font.h"
#include "resources/ResourceManager.h"
#include "scene/Transform.h"
#include "ui/UIButton.h"
#include "ui/UIText.h"

namespace fs = std::filesystem;
using Core::Math::Vec3;

namespace {

// The demo's fixed GUIDs: its files and its entities.
constexpr u64 kSceneGuid = 7130250000000000001ull;     // Assets/Scenes/Playground.scene
constexpr u64 kSubsceneGuid = 7130250000000000002ull;  // Assets/Scenes/Playground.subscene
constexpr u64 kFontGuid = 7130250000000000003ull;      // Assets/FreeTypeFont/DejaVuSans.ttf (copied by the set-up)

// One entity of the demo scene: its pose and what it is besides.
struct DemoEntity {
  u64 id;
  const char* name;
  Vec3 position;
  Vec3 eulerAngles;  // degrees
  Vec3 scale;
  std::function<void(Zolt::EntityManager&, u64)> make;  // adds and sets its other components
};

// A built-in mesh of the given colour and metallic factor.
std::function<void(Zolt::EntityManager&, u64)> Mesh(VT::MeshID mesh, Color4 color, f32 metallic = 0.0f) {
  return [mesh, color, metallic](Zolt::EntityManager& entities, u64 id) {
    ASSERT_TRUE(entities.AddComponent<Quor::MeshRenderer>(id));
    Quor::MeshRenderer* renderer = entities.GetComponent<Quor::MeshRenderer>(id);
    renderer->SetMesh(mesh);
    renderer->SetColor(color);
    renderer->SetMetallic(metallic);
    renderer->SetRoughness(0.45f);
  };
}

// A light of the given type and intensity.
std::function<void(Zolt::EntityManager&, u64)> Lamp(Vantor::LightType type, f32 intensity, bool shadow) {
  return [type, intensity, shadow](Zolt::EntityManager& entities, u64 id) {
    ASSERT_TRUE(entities.AddComponent<Quor::Light>(id));
    Quor::Light* light = entities.GetComponent<Quor::Light>(id);
    light->SetType(type);
    light->SetIntensity(intensity);
    light->SetCreateShadow(shadow);
  };
}

// The main camera.
void MainCamera(Zolt::EntityManager& entities, u64 id) {
  ASSERT_TRUE(entities.AddComponent<Quor::Camera>(id));
  entities.GetComponent<Quor::Camera>(id)->SetSetThisAsMainCamera(true);
}

// A text in the demo's font.
std::function<void(Zolt::EntityManager&, u64)> Label(const char* text, u32 size) {
  return [text, size](Zolt::EntityManager& entities, u64 id) {
    ASSERT_TRUE(entities.AddComponent<Quor::UIText>(id));
    Quor::UIText* label = entities.GetComponent<Quor::UIText>(id);
    label->SetText(text);
    label->SetFontSize(size);
    ResourceHandle font(".ttf");
    font.SetGUID(kFontGuid);
    label->SetFont(font);
  };
}

// A plain button of the given colour.
std::function<void(Zolt::EntityManager&, u64)> Button(Color4 color) {
  return [color](Zolt::EntityManager& entities, u64 id) {
    ASSERT_TRUE(entities.AddComponent<Quor::UIButton>(id));
    entities.GetComponent<Quor::UIButton>(id)->SetColor(color);
  };
}

const std::vector<DemoEntity> kEntities = {
    {7130250000000001001ull, "Main Camera", {0.0f, 3.0f, 9.0f}, {15.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, &MainCamera},
    {7130250000000001002ull, "Directional Light", {0.0f, 10.0f, 0.0f}, {50.0f, 150.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Lamp(Vantor::LightType::DIRECTIONAL, 3.0f, true)},
    {7130250000000001003ull, "Ambient Light", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Lamp(Vantor::LightType::AMBIENT, 0.3f, false)},
    {7130250000000001004ull, "Ground", {0.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 1.0f},
     Mesh(VT::MeshID::PLANE, {0.6f, 0.6f, 0.6f, 1.0f})},
    {7130250000000001005ull, "Cube", {-3.0f, 0.5f, 0.0f}, {0.0f, 30.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Mesh(VT::MeshID::CUBE, {0.8f, 0.2f, 0.2f, 1.0f})},
    {7130250000000001006ull, "Sphere", {-1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Mesh(VT::MeshID::SPHERE, {0.2f, 0.6f, 0.9f, 1.0f})},
    {7130250000000001007ull, "Cylinder", {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Mesh(VT::MeshID::CYLINDER, {0.3f, 0.8f, 0.3f, 1.0f})},
    {7130250000000001008ull, "Torus", {3.0f, 0.5f, 0.0f}, {60.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Mesh(VT::MeshID::TORUS, {0.9f, 0.7f, 0.2f, 1.0f}, 0.9f)},
    // UI units: 16 x 9 across the picture, the origin in its middle.
    {7130250000000001009ull, "Title", {-7.6f, 3.8f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
     Label("Quor Playground", 12)},
    {7130250000000001010ull, "Button", {6.7f, 3.9f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.2f, 0.7f, 1.0f},
     Button({0.2f, 0.45f, 0.85f, 1.0f})},
};

// The demo's settings: the defaults, but started as the game (the editor is not part of the
// program yet, and the game draws its picture straight into the window).
void WriteSettings() {
  Config config;
  config.Editor = false;
  ASSERT_TRUE(config.Save());
  ASSERT_TRUE(GeneralSettings().Save());
  ASSERT_TRUE(SaveRenderSettings(RenderSettings()));
  ASSERT_TRUE(EditorSettings().Save());
  ASSERT_TRUE(SaveAudioSettings(AudioSettings()));
  PhysicsWorld physics;
  physics.SaveSettings();
}

// The sub-scene file: every demo entity's record, in list order. The font the texts name is
// registered while they are made, as the registry holds it when the program runs.
void WriteSubscene(const std::string& path) {
  ResourceManager resources;
  auto font = std::make_shared<Font>();
  font->guid = kFontGuid;
  font->path = "Assets/FreeTypeFont/DejaVuSans.ttf";
  resources.resources[kFontGuid] = font;
  ResourceManager::SetActive(&resources);
  struct Inactive {
    ~Inactive() { ResourceManager::SetActive(nullptr); }
  } inactive;
  Zolt::EcsContext ecs;
  ecs.registry.RegisterComponentTypes();
  Zolt::World* world = ecs.ActiveWorld();
  Zolt::EntityManager& entities = world->entityManager;
  for (const DemoEntity& e : kEntities) {
    Zolt::Archetype* base = entities.GetBaseArchetype();
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->CreateEntity(e.id), e.id);
    entities.GetComponent<Zolt::Entity>(e.id)->Name = e.name;
    ASSERT_TRUE(entities.AddComponent<Quor::Transform>(e.id));
    Quor::Transform* t = entities.GetComponent<Quor::Transform>(e.id);
    t->SetPosition(e.position);
    t->SetEulerAngles(e.eulerAngles);
    t->SetScale(e.scale);
    e.make(entities, e.id);
  }
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key("Entities");
  writer.StartArray();
  for (const DemoEntity& e : kEntities) {
    writer.StartObject();
    ASSERT_TRUE(world->WriteEntity(e.id, archive));
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  ASSERT_TRUE(archive.SaveToFile(path));
}

// The scene file: the one sub-scene, enabled and active.
void WriteScene(const std::string& path) {
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key("Subscenes");
  writer.StartArray();
  writer.StartObject();
  writer.Key("Disabled");
  writer.Bool(false);
  writer.Key("GUID");
  writer.Uint64(kSubsceneGuid);
  writer.EndObject();
  writer.EndArray();
  writer.Key("ActiveSubscene");
  writer.Uint64(kSubsceneGuid);
  writer.EndObject();
  ASSERT_TRUE(archive.SaveToFile(path));
}

// The ".meta" files as the registry writes them, with the demo's GUIDs: a sidecar holding only
// the GUID and the priority of a new file (3) is registered and written back in full.
void WriteMetas(const std::vector<std::pair<std::string, u64>>& files) {
  for (const auto& [path, guid] : files) {
    ASSERT_TRUE(Core::WriteStringToFile("{\"GUID\": " + std::to_string(guid) + ", \"Priority\": 3}", path + ".meta"));
  }
  ResourceManager resources;
  RegisterResourceTypes(resources);
  for (const auto& [path, guid] : files) {
    ASSERT_EQ(resources.RegisterAssetFile(path), guid) << path;
    resources.WriteMeta(guid);
  }
}

class DemoProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineReflection();
    previous = fs::current_path();
    root = fs::temp_directory_path() / ("quor_demo_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Assets/Config");
    fs::create_directories(root / "Assets/Scenes");
    fs::create_directories(root / "Assets/FreeTypeFont");
    fs::current_path(root);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }

  fs::path root;
  fs::path previous;
};

TEST_F(DemoProjectTest, TheDemoFilesAreWhatTheEngineWrites) {
  WriteSettings();
  WriteScene("Assets/Scenes/Playground.scene");
  WriteSubscene("Assets/Scenes/Playground.subscene");
  ASSERT_TRUE(Core::WriteStringToFile("", "Assets/FreeTypeFont/DejaVuSans.ttf"));
  WriteMetas({{"Assets/Scenes/Playground.scene", kSceneGuid},
              {"Assets/Scenes/Playground.subscene", kSubsceneGuid},
              {"Assets/FreeTypeFont/DejaVuSans.ttf", kFontGuid}});
  fs::remove("Assets/FreeTypeFont/DejaVuSans.ttf");  // the font itself comes from Debian's package

  const fs::path source = QUOR_DEMO_ASSETS;
  const bool write = std::getenv("QUOR_WRITE_DEMO") != nullptr;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator("Assets")) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), "Assets").generic_string();
    const std::string made = Core::ReadFileToString(entry.path().string()).text;
    ++files;
    if (write) {
      fs::create_directories((source / relative).parent_path());
      ASSERT_TRUE(Core::WriteStringToFile(made, (source / relative).string())) << relative;
      continue;
    }
    const Core::FileReadResult kept = Core::ReadFileToString((source / relative).string());
    EXPECT_TRUE(kept.success) << relative << " is missing from the demo project";
    EXPECT_EQ(kept.text, made) << relative << " differs from what the engine writes (QUOR_WRITE_DEMO=1 rewrites it)";
  }
  EXPECT_EQ(files, 11);  // six settings files, two scene files, three sidecars
}

// The other half of the golden files: the demo's settings files read back and written again are
// the same bytes, and nothing in the demo's files is noted as not read. (The sub-scene's records
// are read whole, but not written back byte for byte: a Transform's setters derive its rotation
// again from the Euler angles read after it, which moves the last bits of some floats.)
TEST_F(DemoProjectTest, TheDemoFilesReadBackIntoTheSameBytes) {
  const fs::path source = QUOR_DEMO_ASSETS;
  fs::copy(source / "Config", "Assets/Config", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  struct Settings {
    const char* file;
    bool (*roundTrip)();
  };
  const Settings settings[] = {
      {"Config.ini", [] { Config c; return c.Load() && c.Save(); }},
      {"General.ini", [] { GeneralSettings g; return g.Load() && g.Save(); }},
      {"Renderer.ini", [] { RenderSettings r; return LoadRenderSettings(r) && SaveRenderSettings(r); }},
      {"Editor.ini", [] { EditorSettings e; return e.Load() && e.Save(); }},
      {"Audio.ini", [] { AudioSettings a; return LoadAudioSettings(a) && SaveAudioSettings(a); }},
      {"Collision.ini", [] { PhysicsWorld physics; physics.SaveSettings(); return true; }},
  };
  for (const Settings& f : settings) {
    ASSERT_TRUE(f.roundTrip()) << f.file;
    EXPECT_EQ(Core::ReadFileToString(std::string("Assets/Config/") + f.file).text,
              Core::ReadFileToString((source / "Config" / f.file).string()).text)
        << f.file;
    EXPECT_FALSE(fs::exists(std::string("Assets/Config/") + f.file + ".bak")) << f.file << " was read whole";
  }

  // The sub-scene's records into a world and out again.
  const std::string subscene = Core::ReadFileToString((source / "Scenes/Playground.subscene").string()).text;
  Zolt::EcsContext ecs;
  ecs.registry.RegisterComponentTypes();
  Zolt::World* world = ecs.ActiveWorld();
  ASSERT_TRUE(Core::WriteStringToFile(subscene, "Assets/Scenes/Playground.subscene"));
  std::vector<u64> ids;
  const Core::UserFileRead read = Core::ReadUserFile(
      "Assets/Scenes/Playground.subscene", Core::FileKinds::Subscene, [&](const rapidjson::Document& root) {
        for (const rapidjson::Value& record : root["Entities"].GetArray()) {
          u64 id = 0;
          EXPECT_TRUE(world->entityManager.ReadEntity(record, id));
          ids.push_back(id);
        }
      });
  EXPECT_EQ(read.status, Core::FileReadStatus::ReadWhole);
  EXPECT_EQ(ids.size(), kEntities.size());
}

}  // namespace
