// The five settings objects of a project and their files in "Assets/Config": Config
// ("Config.ini"), GeneralSettings ("General.ini"), RenderSettings ("Renderer.ini"),
// EditorSettings ("Editor.ini") and AudioSettings ("Audio.ini"). Each file is a JSON object
// whose keys are the object's reflected property names, which are also the labels of the
// editor's settings window. The engine object owns one of each, reads all five once at start-up
// and writes "General.ini" and "Audio.ini" at shutdown; the settings window writes the others.
//
// Files are read with Core::ReadUserFile and saved with Core::SaveUserFile (core/UserFile.h). A
// missing file keeps the defaults. A file that exists but cannot be read (it does not parse, or
// its top level is not an object) also keeps the defaults; one read in part (a misspelt key, a
// value of the wrong kind) keeps the defaults of what it could not give. Either is never
// silently overwritten: the first save keeps it as a backup beside it ("General.ini.bak") and
// logs that on "APP".
#pragma once
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include <rttr/type>

#include "core/Math.h"
#include "core/Types.h"
#include "audio/AudioSettings.h"
#include "graphics/RenderSettings.h"

namespace Core {
class JsonArchive;
}

// Folder of the settings files, relative to the working folder (the project folder).
inline constexpr const char* kConfigFolder = "Assets/Config/";
inline constexpr const char* kConfigFile = "Assets/Config/Config.ini";
inline constexpr const char* kGeneralSettingsFile = "Assets/Config/General.ini";
inline constexpr const char* kRenderSettingsFile = "Assets/Config/Renderer.ini";
inline constexpr const char* kEditorSettingsFile = "Assets/Config/Editor.ini";
inline constexpr const char* kAudioSettingsFile = "Assets/Config/Audio.ini";

// Reads the settings file `path` into `target` with JsonArchive::ReadObject; keys missing from
// the file leave their properties unchanged, keys that name no property are noted as not read.
// False, with `target` untouched, when the file does not exist (silently) or cannot be read
// (logged).
bool ReadSettingsFile(const std::string& path, rttr::instance target);
// Saves the text of `archive` to the settings file `path` with Core::SaveUserFile (a file there
// that was not read whole is first kept as a backup; when it cannot be, nothing is written).
// False when the file was not written.
bool WriteSettingsFile(Core::JsonArchive& archive, const std::string& path);

// Application settings, reflected as "Config" (file "Config.ini"). The six flags come first in
// memory; the file and reflection order is Editor, Console, Logger, VSync, ShowCursor, Cursor,
// Fullscreen, SPS, AppIcon, Title, Width, Height, StartingScene.
struct Config {
  bool Editor = true;       // run as the editor; at run time also the editor-shown flag (F1)
  bool Console = true;      // open the debug console at start-up
  bool Logger = true;       // loggers at trace level, else off
  bool VSync = false;       // swap interval 1, else 0
  bool ShowCursor = true;   // mouse cursor visible over the window
  bool Fullscreen = false;  // start in full screen
  f32 SPS = 60.0f;          // fixed steps per second
  std::string AppIcon = "Assets/Textures/Icon/TambleIcon_Orange.ico";  // window icon file
  std::string Cursor = "Assets/Icons/cursor.cur";                      // cursor file, used only with the editor off
  std::string Title = "Quor";                                          // window title
  u32 Width = 1600;                                                    // window width at creation (outer size)
  u32 Height = 900;                                                    // window height at creation (outer size)
  std::string StartingScene = "Assets/Scenes/Playground.scene";        // registered path of the first scene

  // Reads "Config.ini" (see ReadSettingsFile); the three paths are given "/" separators.
  bool Load();
  // Writes the thirteen keys in reflection order to "Config.ini".
  bool Save() const;
};

// The project's tag set and layer names, reflected as "GeneralSettings" with "Tags" first and
// "Layers" second (file "General.ini"). Starts with the tag "Default" and layer 0 "Default".
struct GeneralSettings {
  GeneralSettings();

  std::map<u8, std::string> Layers;                  // layer index -> name, indices from 0
  std::unordered_map<std::string, u8> layerIndices;  // name -> index of its first entry (not reflected)
  std::set<std::string> Tags;                        // tag names, sorted

  // Gives `name` the next layer index (the number of layers, as u8). A name already known keeps
  // its first index for look-ups but gets a second entry in Layers; once all 256 indices are
  // taken nothing more is added to Layers (logged) and a new name looks up as index 0.
  void AddLayer(const std::string& name);
  // Gives layer `index` the name `name` in both maps: the old name then looks up the lowest
  // index still holding it (or nothing), the new one its lowest index. False when there is no
  // such layer.
  bool RenameLayer(u8 index, const std::string& name);
  // Removes the layer with the highest index from both maps (layer 0 stays); false when only
  // layer 0 is left.
  bool RemoveLastLayer();
  // Reads "General.ini" when it exists and can be read: the tags are added to the current ones,
  // the layers replace the current ones and are numbered from 0 in file order. Elements that are
  // not strings are skipped (logged). False, with nothing changed, when nothing was read.
  bool Load();
  // Writes {"Tags": [sorted names], "Layers": [names in index order]} to "General.ini".
  bool Save() const;
};

// Renderer settings (graphics/RenderSettings.h): the engine owns the file "Renderer.ini".
// Reads it into `settings`; true when the file was read (the renderer then takes
// renderResolution).
bool LoadRenderSettings(RenderSettings& settings);
// Writes the keys in reflection order to "Renderer.ini".
bool SaveRenderSettings(const RenderSettings& settings);

// Editor settings, reflected as "EditorSettings" (file "Editor.ini").
struct EditorSettings {
  f32 FlySpeed = 0.1f;  // the editor camera's fly speed

  // Reads "Editor.ini".
  bool Load();
  // Writes {"FlySpeed": ...} to "Editor.ini".
  bool Save() const;
};

// Audio settings (audio/AudioSettings.h): the engine owns the file "Audio.ini".
// Reads it into `settings`; true when the file was read.
bool LoadAudioSettings(AudioSettings& settings);
// Writes the six keys in reflection order to "Audio.ini".
bool SaveAudioSettings(const AudioSettings& settings);

// Registers the five settings types with the reflection once (RenderSettings and AudioSettings
// through their subsystems' own registrations); later calls do nothing. Needs the
// core types registered first (Core::RegisterCoreReflection).
void RegisterSettingsReflection();

namespace SettingsDetail {
// The registrations, spread over several files to keep their compile times short.
void RegisterConfigReflection();
void RegisterOtherSettingsReflection();
}  // namespace SettingsDetail
