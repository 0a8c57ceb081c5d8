// The settings window in headless frames on an engine's settings objects, in a temporary
// project folder: closing writes "Config.ini", "Editor.ini", "General.ini" and "Renderer.ini"
// and never "Audio.ini" or "Collision.ini", keeping the "Save*" marks; "FullScreen" switches the
// window and its "Save" writes "Config.ini" and applies the cursor; tags through the pop-up and
// "x"; layers added to 16 and removed down to 2 with the removed layer's collision rules
// cleared, renamed with both maps agreeing; the collision matrix's six boxes for three layers in
// their order and a toggle reaching the matrix; the Graphics push rule; the audio settings.
#include "editor/ImSettings.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/PopUp.h"
#include "graphics/RendererState.h"
#include "platform/KeyCodes.h"
#include "tests/editor/support/EngineWindows.h"

namespace fs = std::filesystem;

namespace {

using Quor::Editor::ImSettings;
using Quor::Editor::ItemProbe::Find;

class ImSettingsTest : public EditorTest::EngineWindows {
protected:
  void SetUp() override {
    EngineWindows::SetUp();
    ImSettings::generalUnsaved = false;
    ImSettings::editorUnsaved = false;
    ImSettings::graphicsUnsaved = false;
    settings = std::make_unique<ImSettings>(editor.get());
    settings->open = true;
    Draw(*settings);
  }
  void TearDown() override {
    settings.reset();
    EngineWindows::TearDown();
  }
  // Clicks the probe's item `label` with the window drawn.
  void Click(const std::string& label) { ClickItem(*settings, label); }
  // Whether `label` was drawn in a new frame.
  bool Drawn(const std::string& label) {
    Quor::Editor::ItemProbe::Clear();
    Draw(*settings);
    return Find(label, nullptr, nullptr);
  }
  // Presses on `label`, drags `dx` pixels to the right over two frames, releases.
  void Drag(const std::string& label, float dx) {
    const ImVec2 at = Quor::Editor::ItemProbe::Centre(label);
    ASSERT_GE(at.x, 0.0f) << label;
    EditorTest::MouseTo(at);
    Draw(*settings);
    EditorTest::MouseButton(0, true);
    Draw(*settings);
    EditorTest::MouseTo(ImVec2(at.x + dx, at.y));
    Draw(*settings);
    EditorTest::MouseButton(0, false);
    Draw(*settings);
  }
  static bool ConfigFile(const char* name) { return fs::exists(std::string("Assets/Config/") + name); }

  std::unique_ptr<ImSettings> settings;
};

TEST_F(ImSettingsTest, ClosingWritesTheFourFilesButNeitherAudioNorCollisionAndKeepsTheMarks) {
  Click("EditorSettings");
  Drag("##FlySpeed", 20.0f);
  EXPECT_GT(engine->editorSettings.FlySpeed, 1.0f);
  EXPECT_TRUE(ImSettings::editorUnsaved);
  engine->audioSettings.MasterVolume = 0.25f;

  settings->open = false;
  Draw(*settings);
  for (const char* name : {"Config.ini", "Editor.ini", "General.ini", "Renderer.ini"}) EXPECT_TRUE(ConfigFile(name)) << name;
  EXPECT_FALSE(ConfigFile("Audio.ini"));
  EXPECT_FALSE(ConfigFile("Collision.ini"));
  EditorSettings read;
  ASSERT_TRUE(read.Load());
  EXPECT_EQ(read.FlySpeed, engine->editorSettings.FlySpeed);
  EXPECT_TRUE(ImSettings::editorUnsaved);  // "Save*" until pressed

  settings->open = true;
  Draw(*settings);
  EXPECT_TRUE(Drawn("EditorSettings Save"));
  Click("EditorSettings Save");
  EXPECT_FALSE(ImSettings::editorUnsaved);
}

TEST_F(ImSettingsTest, FullScreenSwitchesTheWindowAndSaveWritesConfigAndAppliesTheCursor) {
  Click("General");
  Click("##FullScreen");
  EXPECT_TRUE(engine->config.Fullscreen);
  EXPECT_TRUE(timeline.Has("window SetFullscreen 1"));
  EXPECT_TRUE(ImSettings::generalUnsaved);
  EXPECT_FALSE(ConfigFile("Config.ini"));

  engine->config.Cursor = "Assets/Icons/other.cur";
  Click("General Save");
  EXPECT_FALSE(ImSettings::generalUnsaved);
  Config read;
  ASSERT_TRUE(read.Load());
  EXPECT_TRUE(read.Fullscreen);
  EXPECT_TRUE(timeline.Has("window SetCursor Assets/Icons/other.cur"));
  EXPECT_FALSE(ConfigFile("Editor.ini"));
}

TEST_F(ImSettingsTest, TagsAreAddedThroughThePopUpAndRemovedButDefaultStaysAndSixteenHideThePlus) {
  std::vector<Quor::Editor::PopUpData> posted;
  Core::Event::Subscriptions subscriptions;
  subscriptions.Add<Quor::Editor::PopUpEvent>(
      [](void* self, Quor::Editor::PopUpEvent e) {
        static_cast<std::vector<Quor::Editor::PopUpData>*>(self)->push_back(e.data);
        return true;
      },
      &posted);
  Click("Tags and Layers");
  Click("Tags");
  Click("Tags +");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]._title, std::string(Quor::Editor::Icons::Tag) + " Add new tag");
  EXPECT_EQ(posted[0]._displayText, "Enter new name for the tag:");
  ASSERT_EQ(posted[0].mode, Quor::Editor::PopUpData::kStringInput);
  const auto answer = std::get<Quor::Editor::TextCallback>(posted[0].callback);
  answer("Enemy");
  answer("Enemy");  // the set ignores a repeated name
  EXPECT_EQ(engine->generalSettings.Tags, (std::set<std::string>{"Default", "Enemy"}));

  EXPECT_FALSE(Drawn("Tags x Default"));
  ASSERT_TRUE(Drawn("Tags x Enemy"));
  Click("Tags x Enemy");
  EXPECT_EQ(engine->generalSettings.Tags, (std::set<std::string>{"Default"}));

  for (int i = 1; i < 16; ++i) answer("Tag" + std::to_string(i));
  EXPECT_FALSE(Drawn("Tags +"));
}

TEST_F(ImSettingsTest, LayersGrowToSixteenShrinkToTwoAndTheRemovedLayersRulesAreCleared) {
  GeneralSettings& general = engine->generalSettings;
  Physics::CollisionMatrix& matrix = engine->physicsWorld.matrix;
  Click("Tags and Layers");
  Click("Layers");
  Click("Layers +");
  ASSERT_EQ(general.Layers.size(), 2u);
  EXPECT_EQ(general.Layers.at(1), "");  // a new layer has no name
  EXPECT_FALSE(Drawn("Layers -"));      // two layers stay
  while (Drawn("Layers +")) Click("Layers +");
  EXPECT_EQ(general.Layers.size(), 16u);

  matrix.SetCollision(15, 15, false);
  matrix.SetCollision(3, 15, false);
  matrix.SetCollision(3, 14, false);
  ASSERT_TRUE(Drawn("Layers -"));
  Click("Layers -");
  EXPECT_EQ(general.Layers.size(), 15u);
  EXPECT_EQ(general.Layers.count(15), 0u);
  EXPECT_TRUE(matrix.ShouldCollide(15, 15));
  EXPECT_TRUE(matrix.ShouldCollide(3, 15));
  EXPECT_FALSE(matrix.ShouldCollide(3, 14));  // other layers keep theirs
  while (Drawn("Layers -")) Click("Layers -");
  EXPECT_EQ(general.Layers.size(), 2u);
  EXPECT_TRUE(matrix.ShouldCollide(3, 14));
  EXPECT_TRUE(Drawn("Layers +"));
}

TEST_F(ImSettingsTest, RenamingALayerInPlaceKeepsBothMapsInStep) {
  GeneralSettings& general = engine->generalSettings;
  general.AddLayer("Ground");
  general.AddLayer("Water");
  Click("Tags and Layers");
  Click("Layers");
  Click("Layer 1 ##");
  EditorTest::Type("Wet");
  Draw(*settings);
  EditorTest::Key(Platform::Key::Return, true);
  Draw(*settings);
  EditorTest::Key(Platform::Key::Return, false);
  Draw(*settings);
  EXPECT_EQ(general.Layers.at(1), "GroundWet");
  EXPECT_EQ(general.layerIndices.count("Ground"), 0u);
  ASSERT_EQ(general.layerIndices.count("GroundWet"), 1u);
  EXPECT_EQ(general.layerIndices.at("GroundWet"), 1);
  EXPECT_EQ(general.layerIndices.at("Water"), 2);
  for (const auto& [name, index] : general.layerIndices) EXPECT_EQ(general.Layers.at(index), name);
}

TEST_F(ImSettingsTest, ThreeLayersGiveSixBoxesInTheUpperTriangleAndAToggleSetsTheMatrix) {
  engine->generalSettings.AddLayer("One");
  engine->generalSettings.AddLayer("Two");
  Click("Collision");
  ASSERT_TRUE(Drawn("##collisionMatrix00"));
  const char* boxes[] = {"02", "01", "00", "12", "11", "22"};
  for (const char* box : boxes) EXPECT_TRUE(Find(std::string("##collisionMatrix") + box, nullptr, nullptr)) << box;
  for (const char* absent : {"10", "20", "21"}) {
    EXPECT_FALSE(Find(std::string("##collisionMatrix") + absent, nullptr, nullptr)) << absent;
  }
  // Columns from the highest layer down, rows from layer 0 down the window.
  const auto centre = [](const char* box) { return Quor::Editor::ItemProbe::Centre(std::string("##collisionMatrix") + box); };
  EXPECT_LT(centre("02").x, centre("01").x);
  EXPECT_LT(centre("01").x, centre("00").x);
  EXPECT_FLOAT_EQ(centre("12").x, centre("02").x);
  EXPECT_LT(centre("02").y, centre("12").y);
  EXPECT_LT(centre("12").y, centre("22").y);

  Click("##collisionMatrix01");
  EXPECT_FALSE(engine->physicsWorld.matrix.ShouldCollide(0, 1));
  EXPECT_TRUE(engine->physicsWorld.matrix.ShouldCollide(1, 1));
  Click("##collisionMatrix01");
  EXPECT_TRUE(engine->physicsWorld.matrix.ShouldCollide(0, 1));
  EXPECT_TRUE(engine->physicsWorld.matrix.Matrix.empty());
}

TEST_F(ImSettingsTest, AGraphicsChangePushesItsValueAndEveryValueBelowItOnly) {
  RenderSettings& render = engine->renderSettings;
  render.TurnOffAllLights = true;
  render.IsFogOn = true;
  render.FogMaxDist = 30.0f;
  render.UseLightOptimizer = true;
  render.centerOfAttentionRadius = 12.0f;
  render.ShadowRadius = 40.0f;
  render.renderResolution = 1;
  Vantor::turnOffAllLights = false;
  Vantor::useLightOptimizer = false;
  Vantor::centerOfAttentionRadius = 0.0f;
  Vantor::shadowRadius = 0.0f;
  const i32 resolution = Vantor::renderResolution;

  Click("Graphics");
  // Without a game-view camera: the lights switch, the resolution and the save button.
  EXPECT_FALSE(Drawn("##isFogActive"));
  EXPECT_FALSE(Find("##isLightsOptimizer", nullptr, nullptr));
  EXPECT_TRUE(Find("##RenderResolution", nullptr, nullptr));
  EXPECT_TRUE(Find("Graphics Save", nullptr, nullptr));

  // A game-view camera with a fog record (the framebuffer entry needs no GL object here).
  constexpr u64 kCamera = 4242;
  Vantor::frameBuffers[Vantor::kGameViewFrameBuffer] = nullptr;
  Vantor::frameBufferCameras[Vantor::kGameViewFrameBuffer] = {kCamera};
  Vantor::cameraFogs[kCamera] = 77;
  Vantor::fogs[77] = Vantor::FogSettings();
  const Vantor::FogSettings fogBefore = Vantor::fogs[77];
  ASSERT_TRUE(Drawn("##isFogActive"));
  ASSERT_TRUE(Find("##fogMaxDist", nullptr, nullptr));

  Click("##isFogActive");  // fog off: pushed, then everything below it
  EXPECT_FALSE(render.IsFogOn);
  EXPECT_EQ(Vantor::fogs[77].on, 0);
  EXPECT_EQ(Vantor::fogs[77].maxDistance, fogBefore.maxDistance);  // hidden now: not pushed
  EXPECT_TRUE(Vantor::useLightOptimizer);
  EXPECT_EQ(Vantor::centerOfAttentionRadius, 12.0f);
  EXPECT_EQ(Vantor::shadowRadius, 40.0f);
  EXPECT_EQ(Vantor::renderResolution, 1);
  EXPECT_FALSE(Vantor::turnOffAllLights);  // above the change: not pushed
  EXPECT_TRUE(ImSettings::graphicsUnsaved);

  Click("Graphics Save");
  EXPECT_FALSE(ImSettings::graphicsUnsaved);
  RenderSettings read;
  ASSERT_TRUE(LoadRenderSettings(read));
  EXPECT_FALSE(read.IsFogOn);
  EXPECT_EQ(read.ShadowRadius, 40.0f);

  Vantor::frameBuffers.erase(Vantor::kGameViewFrameBuffer);
  Vantor::frameBufferCameras.erase(Vantor::kGameViewFrameBuffer);
  Vantor::cameraFogs.erase(kCamera);
  Vantor::fogs.erase(77);
  Vantor::renderResolution = resolution;
}

TEST_F(ImSettingsTest, AudioWidgetsEditTheSettingsUnclampedAndNoAudioFileIsWritten) {
  Click("Audio");
  Click("##MasterMute");
  EXPECT_TRUE(engine->audioSettings.MasterMute);
  Drag("##MasterVolume", -2000.0f);
  EXPECT_LT(engine->audioSettings.MasterVolume, 0.0f);  // passed on as it is
  settings->open = false;
  Draw(*settings);
  EXPECT_FALSE(ConfigFile("Audio.ini"));
}

}  // namespace
