// Settings objects and files: defaults without files, the exact text of each file, round trips,
// partial files, unreadable files that are neither read nor lost, and the layer and tag rules
// of GeneralSettings. Every test runs in its own temporary project folder.
#include "engine/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace {

// Collects what "APP" logs while it lives, in place of its console output.
class LogCapture {
public:
  // The logger's sinks and level are copied before the body replaces them. The trace level lets
  // messages of every severity reach the ring buffer, whatever level the logger had before.
  LogCapture() : m_Sinks(Core::Log::App()->sinks()), m_Level(Core::Log::App()->level()) {
    Core::Log::App()->sinks() = {m_Sink};
    Core::Log::App()->set_level(spdlog::level::trace);
  }
  // The logger is shared by the whole process, so both settings must go back, or the next test
  // would keep logging into this buffer.
  ~LogCapture() {
    Core::Log::App()->sinks() = m_Sinks;
    Core::Log::App()->set_level(m_Level);
  }
  // Joins the formatted lines, which carry the logger's pattern around each message, so the tests
  // search for a part of the text instead of comparing it whole.
  std::string Text() const {
    std::string all;
    for (const auto& line : m_Sink->last_formatted()) all += line;
    return all;
  }

private:
  // Holds the last 64 messages; a 65th pushes out the oldest.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  std::vector<spdlog::sink_ptr> m_Sinks;  // the logger's own sinks, put back at the end
  spdlog::level::level_enum m_Level = spdlog::level::off;
};

// Compared character by character with both the object form and the saved file, so key order,
// four-space indentation and the missing newline at the end all count.
const char* const kConfigText = R"({
    "Editor": true,
    "Console": true,
    "Logger": true,
    "VSync": false,
    "ShowCursor": true,
    "Cursor": "Assets/Icons/cursor.cur",
    "Fullscreen": false,
    "SPS": 60.0,
    "AppIcon": "Assets/Textures/Icon/TambleIcon_Orange.ico",
    "Title": "Quor",
    "Width": 1600,
    "Height": 900,
    "StartingScene": "Assets/Scenes/Playground.scene"
})";

const char* const kGeneralText = R"({
    "Tags": [
        "Default"
    ],
    "Layers": [
        "Default"
    ]
})";

const char* const kRendererText = R"({
    "IsFogOn": false,
    "FogMaxDist": 0.0,
    "FogMinDist": 0.0,
    "FogColor": {
        "r": 1.0,
        "g": 1.0,
        "b": 1.0,
        "a": 1.0
    },
    "UseLightOptimizer": false,
    "centerOfAttentionRadius": 0.0,
    "TurnOffAllLights": false,
    "ShadowRadius": 0.0,
    "renderResolution": 0
})";

// The number is the float nearest to 0.1 written out as a double, which is why it is not plain
// 0.1.
const char* const kEditorText = R"({
    "FlySpeed": 0.10000000149011612
})";

const char* const kAudioText = R"({
    "MasterVolume": 1.0,
    "MasterMute": false,
    "BGMVolume": 1.0,
    "BGMMute": false,
    "SFXVolume": 1.0,
    "SFXMute": false
})";

// The values of a settings object as text: its object form (GeneralSettings: every member).
template <typename T>
std::string State(const T& settings) {
  // Two objects with equal text are equal only in what the archive writes; a member left out of
  // the object form goes unnoticed here.
  Core::JsonArchive archive;
  archive.WriteObject(settings);
  return archive.GetString();
}
// Being a plain function, this overload is chosen over the template for GeneralSettings. With one
// added layer "Water" it gives "tags:Default, layers:0=Default,1=Water,
// indices:Default=0,Water=1,". Unlike the object form it also shows layerIndices, so a mismatch
// between the two maps becomes visible.
std::string State(const GeneralSettings& g) {
  std::string s = "tags:";
  for (const auto& t : g.Tags) s += t + ",";
  s += " layers:";
  for (const auto& [i, n] : g.Layers) s += std::to_string(i) + "=" + n + ",";
  // Sorted as text, so the result does not depend on the order in which layerIndices is walked.
  std::vector<std::string> indices;
  for (const auto& [n, i] : g.layerIndices) indices.push_back(n + "=" + std::to_string(i));
  std::sort(indices.begin(), indices.end());
  s += " indices:";
  for (const auto& i : indices) s += i + ",";
  return s;
}

// One settings file: how to save its defaults and how to load it into a fresh object.
struct SettingsFile {
  const char* name;
  const char* path;
  const char* defaultText;       // the file its defaults write
  // Plain function pointers let objects of different types share one table; each pointer is a
  // template instance that knows its own type.
  bool (*saveDefaults)();        // saves a default-constructed object
  bool (*loadFresh)(std::string& state);  // loads into a default-constructed object; its State
  std::string (*defaultState)();
};

// The file operations of each object: its own members, or the engine's functions for the
// renderer's settings.
template <typename T>
bool SaveOf(const T& settings) {
  return settings.Save();
}
// For the renderer and audio types these exact matches win over the template, which would need a
// Save member. They stand ahead of SaveDefaults and LoadFresh so that the calls inside those
// templates find them.
bool SaveOf(const RenderSettings& settings) { return SaveRenderSettings(settings); }
bool SaveOf(const AudioSettings& settings) { return SaveAudioSettings(settings); }
template <typename T>
bool LoadInto(T& settings) {
  return settings.Load();
}
bool LoadInto(RenderSettings& settings) { return LoadRenderSettings(settings); }
bool LoadInto(AudioSettings& settings) { return LoadAudioSettings(settings); }

template <typename T>
bool SaveDefaults() {
  return SaveOf(T());
}
// The state is filled in even when loading fails, so a caller can check that a failed load left
// the defaults untouched.
template <typename T>
bool LoadFresh(std::string& state) {
  T settings;
  const bool read = LoadInto(settings);
  state = State(settings);
  return read;
}
template <typename T>
std::string DefaultState() {
  return State(T());
}

// Binds one settings type to the three templates; after this the table needs no knowledge of the
// type.
template <typename T>
SettingsFile File(const char* name, const char* path, const char* text) {
  return {name, path, text, &SaveDefaults<T>, &LoadFresh<T>, &DefaultState<T>};
}

// The tests that loop over this table cover a new settings file once it has a row here; its file
// name must then also join the list in EachFileHasItsExactText.
const SettingsFile kFiles[] = {
    File<Config>("Config", kConfigFile, kConfigText),
    File<GeneralSettings>("General", kGeneralSettingsFile, kGeneralText),
    File<RenderSettings>("Renderer", kRenderSettingsFile, kRendererText),
    File<EditorSettings>("Editor", kEditorSettingsFile, kEditorText),
    File<AudioSettings>("Audio", kAudioSettingsFile, kAudioText),
};

// A temporary project folder as the working folder, with an empty "Assets/Config".
class SettingsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterSettingsReflection(); }
  void SetUp() override {
    previous = fs::current_path();
    // The process id and test name keep test processes running at the same time out of each
    // other's folders.
    root = fs::temp_directory_path() / ("quor_settings_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, so that each test
    // starts with an empty config folder.
    fs::remove_all(root);
    fs::create_directories(root / kConfigFolder);
    // The settings paths are relative, so changing the working folder is what sends every load and
    // save into the temporary project.
    fs::current_path(root);
  }
  void TearDown() override {
    // The working folder must be restored first: otherwise the process would stand in a deleted
    // folder, and the next SetUp could not read its current path.
    fs::current_path(previous);
    fs::remove_all(root);
  }
  // A failed ASSERT leaves only this helper, not the calling test, which carries on with the
  // failure recorded.
  static void Write(const char* path, const std::string& text) { ASSERT_TRUE(Core::WriteStringToFile(text, path)); }
  static std::string Read(const std::string& path) { return Core::ReadFileToString(path).text; }
  // Names in "Assets/Config", sorted.
  static std::vector<std::string> ConfigEntries() {
    // Directory iteration has no defined order, hence the sort before comparing.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kConfigFolder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path previous;
  fs::path root;
};

TEST_F(SettingsTest, DefaultsWithoutFiles) {
  // Removes the folder too, not just the files, so the loads below meet a missing path at every
  // level.
  fs::remove_all("Assets");
  for (const SettingsFile& f : kFiles) {
    std::string state;
    EXPECT_FALSE(f.loadFresh(state)) << f.name;
    EXPECT_EQ(state, f.defaultState()) << f.name;
  }
  // The defaults themselves, as the object forms show them.
  EXPECT_EQ(State(Config()), kConfigText);
  EXPECT_EQ(State(RenderSettings()), kRendererText);
  EXPECT_EQ(State(EditorSettings()), kEditorText);
  EXPECT_EQ(State(AudioSettings()), kAudioText);
  // State puts a comma after every element, the last one included, so the trailing commas belong
  // to the expected text.
  EXPECT_EQ(State(GeneralSettings()), "tags:Default, layers:0=Default, indices:Default=0,");
  EXPECT_FALSE(fs::exists("Assets"));  // loading creates nothing

  // Starts after the loads, so the text searched below can come only from the failing save.
  LogCapture log;
  EXPECT_FALSE(Config().Save());  // no folder: reported, not created
  EXPECT_FALSE(fs::exists("Assets"));
  EXPECT_NE(log.Text().find("Cannot save Settings file \"Assets/Config/Config.ini\""), std::string::npos);
}

TEST_F(SettingsTest, EachFileHasItsExactText) {
  for (const SettingsFile& f : kFiles) {
    ASSERT_TRUE(f.saveDefaults()) << f.name;
    EXPECT_EQ(Read(f.path), f.defaultText) << f.name;
  }
  // Listing the whole folder also proves that a save leaves no temporary or backup file behind
  // when there was nothing to keep.
  EXPECT_EQ(ConfigEntries(), (std::vector<std::string>{"Audio.ini", "Config.ini", "Editor.ini", "General.ini",
                                                       "Renderer.ini"}));
}

// Every value set here differs from its default, so a key that is not written or not read back
// shows up as a difference.
TEST_F(SettingsTest, SavedValuesLoadBackUnchanged) {
  Config config;
  config.Editor = false;
  config.Console = false;
  config.Logger = false;
  config.VSync = true;
  config.ShowCursor = false;
  config.Fullscreen = true;
  config.SPS = 120.5f;
  config.AppIcon = "Assets/Icon.ico";
  config.Cursor = "Assets/C.cur";
  // The quotes have to be escaped in the file and unescaped on loading.
  config.Title = "Game \"One\"";
  config.Width = 3840;
  config.Height = 2160;
  config.StartingScene = "Assets/Scenes/Menu.scene";
  ASSERT_TRUE(config.Save());
  // A fresh object, so any match with the saved one can only have come through the file.
  Config readConfig;
  EXPECT_TRUE(readConfig.Load());
  EXPECT_EQ(State(readConfig), State(config));

  RenderSettings render;
  render.IsFogOn = true;
  render.FogMaxDist = 100.0f;
  // 0.1 has no exact binary form, so the file must carry enough digits to give back the same
  // float.
  render.FogMinDist = 0.1f;
  render.FogColor = Color4(0.5f, 0.25f, 0.0f, 0.75f);
  render.UseLightOptimizer = true;
  render.centerOfAttentionRadius = 30.0f;
  render.TurnOffAllLights = true;
  render.ShadowRadius = 55.5f;
  render.renderResolution = 2;
  ASSERT_TRUE(SaveRenderSettings(render));
  RenderSettings readRender;
  EXPECT_TRUE(LoadRenderSettings(readRender));
  EXPECT_EQ(State(readRender), State(render));

  EditorSettings editor;
  editor.FlySpeed = 2.5f;
  ASSERT_TRUE(editor.Save());
  EditorSettings readEditor;
  EXPECT_TRUE(readEditor.Load());
  EXPECT_EQ(readEditor.FlySpeed, 2.5f);

  AudioSettings audio;
  audio.MasterVolume = 0.25f;
  audio.MasterMute = true;
  // Zero must come back as zero and not be taken for a missing value, which would leave the
  // default 1.0.
  audio.BGMVolume = 0.0f;
  audio.BGMMute = true;
  audio.SFXVolume = 0.75f;
  audio.SFXMute = true;
  ASSERT_TRUE(SaveAudioSettings(audio));
  AudioSettings readAudio;
  EXPECT_TRUE(LoadAudioSettings(readAudio));
  EXPECT_EQ(State(readAudio), State(audio));
}

TEST_F(SettingsTest, PartialConfigKeepsTheOtherDefaultsAndNormalisesPaths) {
  // In the raw string the double backslash is the JSON escape for one backslash, so the loader
  // sees Assets\Icons\game.cur and has to turn it into forward slashes. The text "wide" cannot
  // fill a number, so Width stays 1600 while Load still returns true.
  Write(kConfigFile, R"({"Title": "Game", "Cursor": "Assets\\Icons\\game.cur", "Width": "wide"})");
  Config config;
  EXPECT_TRUE(config.Load());
  Config expected;
  expected.Title = "Game";
  expected.Cursor = "Assets/Icons/game.cur";  // Width of the wrong kind is skipped
  EXPECT_EQ(State(config), State(expected));
}

// --- Unreadable files --------------------------------------------------------------------

struct BadFile {
  const char* name;
  const char* text;
};
// Three ways to fail: the text breaks off in the middle, it is valid JSON with an array at the
// top, or it has no content at all.
const BadFile kBadFiles[] = {
    {"truncated", "{\"Title\": \"Mine\", \"Tags\": [\"Mine\"],"},
    {"not an object", "[\"Mine\"]"},
    {"empty", ""},
};

TEST_F(SettingsTest, UnreadableFileIsNeitherReadNorLost) {
  for (const SettingsFile& f : kFiles) {
    for (const BadFile& bad : kBadFiles) {
      SCOPED_TRACE(std::string(f.name) + ", " + bad.name);
      // Each of the 15 combinations of file and bad text starts with a new folder; backups left by
      // the previous one would change the names expected below.
      fs::remove_all(kConfigFolder);
      fs::create_directories(kConfigFolder);
      Write(f.path, bad.text);

      std::string state;
      EXPECT_FALSE(f.loadFresh(state));
      EXPECT_EQ(state, f.defaultState());
      EXPECT_EQ(Read(f.path), bad.text);  // reading leaves it alone

      LogCapture log;
      // The object saved here is a new one that never loaded the file, so keeping the backup must
      // not depend on the object whose load failed.
      ASSERT_TRUE(f.saveDefaults());
      const std::string backup = std::string(f.path) + ".bak";
      EXPECT_EQ(Read(backup), bad.text);  // the user's file, kept beside the new one
      EXPECT_EQ(Read(f.path), f.defaultText);
      EXPECT_NE(log.Text().find(std::string("Settings file \"") + f.path +
                                "\" was not read whole when it was loaded; it is kept as \"" + backup + "\""),
                std::string::npos)
          << log.Text();

      // The new file is readable: saving again keeps no second copy.
      ASSERT_TRUE(f.saveDefaults());
      EXPECT_FALSE(fs::exists(backup + "2"));
      // A later unreadable file never replaces the earlier backup.
      Write(f.path, "{");
      // The load comes before the save because the backup is tied to a load that could not read
      // the file; the second bad text then goes to ".bak2", as ".bak" is taken.
      EXPECT_FALSE(f.loadFresh(state));
      ASSERT_TRUE(f.saveDefaults());
      EXPECT_EQ(Read(backup), bad.text);
      EXPECT_EQ(Read(backup + "2"), "{");
    }
  }
}

// A file that parses but is not read whole (a misspelt key, a value of the wrong kind, a
// duplicate key) gives what it can; the first save keeps it as a backup and logs that, the next
// one keeps no second copy.
TEST_F(SettingsTest, PartlyReadFileIsKeptByTheFirstSave) {
  struct Case {
    const char* path;
    const char* text;
    bool (*load)();
    bool (*save)();
  };
  // Static objects can be used by lambdas without a capture, and only such lambdas convert to the
  // plain function pointers in Case.
  static GeneralSettings general;
  static AudioSettings audio;
  static Config config;
  // The rows hold, in order, a misspelt "Layer", a misspelt "MasterVolum" beside a good key, and a
  // Width of the wrong kind together with a second Title.
  const Case cases[] = {
      {kGeneralSettingsFile, R"({"Tags": ["Default"], "Layer": ["Default", "Water"]})", [] { return general.Load(); },
       [] { return general.Save(); }},
      {kAudioSettingsFile, R"({"MasterVolum": 0.5, "SFXMute": true})", [] { return LoadAudioSettings(audio); },
       [] { return SaveAudioSettings(audio); }},
      {kConfigFile, R"({"Title": "Mine", "Width": "wide", "Title": "Other"})", [] { return config.Load(); },
       [] { return config.Save(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Write(c.path, c.text);
    // Starts before the load this time, because the load itself has to log that the file was not
    // read whole.
    LogCapture log;
    EXPECT_TRUE(c.load()) << "what can be read is taken";
    EXPECT_NE(log.Text().find("was not read whole"), std::string::npos) << log.Text();
    ASSERT_TRUE(c.save());
    EXPECT_EQ(Read(std::string(c.path) + ".bak"), c.text);
    ASSERT_TRUE(c.save());
    EXPECT_FALSE(fs::exists(std::string(c.path) + ".bak2"));
  }
  EXPECT_TRUE(audio.SFXMute);
  EXPECT_EQ(audio.MasterVolume, 1.0f);
  // Of the two Title keys the first one wins.
  EXPECT_EQ(config.Title, "Mine");
  // A file that was parsed but has no usable "Layers" key empties the list; the built-in "Default"
  // layer does not come back.
  EXPECT_EQ(general.Layers.size(), 0u) << "the file's layers were under a misspelt key";
}

// A failed load must change nothing, including layers added in memory since construction: "Water"
// keeps index 1.
TEST_F(SettingsTest, UnreadableGeneralFileKeepsTheCurrentLayers) {
  GeneralSettings general;
  general.AddLayer("Water");
  Write(kGeneralSettingsFile, "{\"Layers\": [\"A\"");
  EXPECT_FALSE(general.Load());
  EXPECT_EQ(State(general), "tags:Default, layers:0=Default,1=Water, indices:Default=0,Water=1,");
}

// --- GeneralSettings ---------------------------------------------------------------------

struct LayerCase {
  const char* name;
  const char* file;   // text of "General.ini"; null: no file
  bool read;          // Load's result
  const char* state;  // State() after loading
};

// The rows show that the tag "Default" is present after every load, whereas layers come from the
// file alone. Skipped elements leave no gap: "X", {}, "Y" become 0 and 1. A repeated name keeps
// both layers, but its lookup gives the first index.
const LayerCase kLayerCases[] = {
    {"no file", nullptr, false, "tags:Default, layers:0=Default, indices:Default=0,"},
    {"empty layers", R"({"Tags": ["Player"], "Layers": []})", true, "tags:Default,Player, layers: indices:"},
    {"no keys", "{}", true, "tags:Default, layers: indices:"},
    {"renumbered in file order", R"({"Layers": ["UI", "Default", "Water"]})", true,
     "tags:Default, layers:0=UI,1=Default,2=Water, indices:Default=1,UI=0,Water=2,"},
    {"repeated name", R"({"Layers": ["Default", "Water", "Water"]})", true,
     "tags:Default, layers:0=Default,1=Water,2=Water, indices:Default=0,Water=1,"},
    {"elements that are not strings", R"({"Tags": ["A", 5, null], "Layers": ["X", {}, "Y"]})", true,
     "tags:A,Default, layers:0=X,1=Y, indices:X=0,Y=1,"},
    {"keys of the wrong kind", R"({"Tags": "A", "Layers": {"0": "X"}})", true, "tags:Default, layers: indices:"},
};

TEST_F(SettingsTest, GeneralSettingsLoadRules) {
  for (const LayerCase& c : kLayerCases) {
    SCOPED_TRACE(c.name);
    // Drops the file of the previous row, so that a null text really means no file.
    fs::remove(kGeneralSettingsFile);
    if (c.file != nullptr) Write(kGeneralSettingsFile, c.file);
    GeneralSettings general;
    EXPECT_EQ(general.Load(), c.read);
    EXPECT_EQ(State(general), c.state);
  }
}

TEST_F(SettingsTest, RepeatedLayerNameSurvivesSaveAndLoad) {
  GeneralSettings general;
  general.AddLayer("Water");
  general.AddLayer("Water");
  EXPECT_EQ(State(general), "tags:Default, layers:0=Default,1=Water,2=Water, indices:Default=0,Water=1,");
  general.Tags.insert("Enemy");
  ASSERT_TRUE(general.Save());
  // Only names are stored, in index order with repeats kept; the lookup from name to index is not
  // in the file and has to be rebuilt by Load.
  EXPECT_EQ(Read(kGeneralSettingsFile), R"({
    "Tags": [
        "Default",
        "Enemy"
    ],
    "Layers": [
        "Default",
        "Water",
        "Water"
    ]
})");
  GeneralSettings read;
  EXPECT_TRUE(read.Load());
  EXPECT_EQ(State(read), State(general));
}

TEST_F(SettingsTest, LayersStopAt256) {
  GeneralSettings general;
  // "Default" already holds index 0, so L1 to L255 fill indices 1 to 255 and make 256 layers.
  for (int i = 1; i < 256; ++i) general.AddLayer("L" + std::to_string(i));
  ASSERT_EQ(general.Layers.size(), 256u);
  EXPECT_EQ(general.Layers.at(255), "L255");
  LogCapture log;
  general.AddLayer("Extra");
  EXPECT_EQ(general.Layers.size(), 256u);
  EXPECT_EQ(general.Layers.at(0), "Default");  // index 0 is not taken over
  // The refused name still gets an entry that points to 0, so looking up "Extra" gives the
  // "Default" layer.
  EXPECT_EQ(general.layerIndices.at("Extra"), 0);
  EXPECT_NE(log.Text().find("layer \"Extra\" not added"), std::string::npos);
}

TEST_F(SettingsTest, RenamingAndRemovingLayersKeepBothMapsInStep) {
  GeneralSettings general;
  general.AddLayer("Ground");
  general.AddLayer("Water");
  general.AddLayer("Ground");  // a repeated name: looked up by its first index
  // The steps act on one object in turn, so each expected state builds on the one before and their
  // order matters.
  struct Step {
    const char* what;
    std::function<bool(GeneralSettings&)> act;
    const char* state;
  };
  // Starts from 1=Ground, 2=Water, 3=Ground. Renaming index 1 hands the name "Ground" over to
  // index 3. Renaming index 3 to "Water" drops "Ground" from the lookup but leaves Water=2, the
  // lower index. Removing layer 3 therefore keeps that entry, and only removing layer 2 erases it.
  const Step steps[] = {
      {"rename the first Ground", [](GeneralSettings& g) { return g.RenameLayer(1, "Sand"); },
       "tags:Default, layers:0=Default,1=Sand,2=Water,3=Ground, indices:Default=0,Ground=3,Sand=1,Water=2,"},
      {"rename to a known name", [](GeneralSettings& g) { return g.RenameLayer(3, "Water"); },
       "tags:Default, layers:0=Default,1=Sand,2=Water,3=Water, indices:Default=0,Sand=1,Water=2,"},
      {"remove the last", [](GeneralSettings& g) { return g.RemoveLastLayer(); },
       "tags:Default, layers:0=Default,1=Sand,2=Water, indices:Default=0,Sand=1,Water=2,"},
      {"remove the last again", [](GeneralSettings& g) { return g.RemoveLastLayer(); },
       "tags:Default, layers:0=Default,1=Sand, indices:Default=0,Sand=1,"},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(step.act(general)) << step.what;
    EXPECT_EQ(State(general), step.state) << step.what;
  }
  // Only layers 0 and 1 are left, so index 7 is refused and nothing changes.
  EXPECT_FALSE(general.RenameLayer(7, "None"));
  EXPECT_TRUE(general.RemoveLastLayer());
  EXPECT_FALSE(general.RemoveLastLayer());  // layer 0 stays
  EXPECT_EQ(State(general), "tags:Default, layers:0=Default, indices:Default=0,");
}

}  // namespace
