// Reading and writing the settings files, the backup of unreadable ones, and the layer and tag
// rules of GeneralSettings.
#include "engine/Settings.h"

#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Loads `path` into `archive`; false (logged) when the file cannot be read or is not an object.
bool LoadSettingsArchive(Core::JsonArchive& archive, const std::string& path) {
  if (!archive.LoadFromFile(path)) {
    Core::Log::App()->warn("Settings file {0} could not be read; keeping the defaults", path);
    return false;
  }
  if (!archive.GetDocument().IsObject()) {
    Core::Log::App()->warn("Settings file {0} does not hold a JSON object; keeping the defaults", path);
    return false;
  }
  return true;
}

// True when a file exists at `path` that does not hold a readable JSON object.
bool HoldsUnreadableFile(const std::string& path) {
  if (!Exists(path)) return false;
  Core::JsonArchive archive;
  return !archive.LoadFromFile(path) || !archive.GetDocument().IsObject();
}

// A name beside `path` that is not taken: "<path>.bak", then "<path>.bak2", "<path>.bak3", ...
std::string FreeBackupName(const std::string& path) {
  const std::string first = path + ".bak";
  if (!Exists(first)) return first;
  for (int n = 2; n < 1000; ++n) {
    const std::string name = first + std::to_string(n);
    if (!Exists(name)) return name;
  }
  return {};
}

void ReadStrings(const rapidjson::Value* array, const char* key, const std::string& path,
                 void (*take)(GeneralSettings&, const std::string&), GeneralSettings& settings) {
  if (array == nullptr) return;
  if (!array->IsArray()) {
    Core::Log::App()->warn("{0}: \"{1}\" is not an array; ignored", path, key);
    return;
  }
  for (rapidjson::SizeType i = 0; i < array->Size(); ++i) {
    const rapidjson::Value& item = (*array)[i];
    if (!item.IsString()) {
      Core::Log::App()->warn("{0}: element {1} of \"{2}\" is not a string; skipped", path, i, key);
      continue;
    }
    take(settings, std::string(item.GetString(), item.GetStringLength()));
  }
}

// The object form of `object` saved to `path`.
template <typename T>
bool SaveObject(const T& object, const char* path) {
  Core::JsonArchive archive;
  archive.WriteObject(object);
  return WriteSettingsFile(archive, path);
}

}  // namespace

bool ReadSettingsFile(const std::string& path, rttr::instance target) {
  if (!Exists(path)) return false;
  Core::JsonArchive archive;
  if (!LoadSettingsArchive(archive, path)) return false;
  return Core::JsonArchive::ReadObject(archive.GetDocument(), target);
}

bool WriteSettingsFile(Core::JsonArchive& archive, const std::string& path) {
  if (HoldsUnreadableFile(path)) {
    // Never write over a file the user may still want: keep it beside the new one.
    const std::string backup = FreeBackupName(path);
    std::error_code ec;
    if (backup.empty()) ec = std::make_error_code(std::errc::file_exists);
    if (!backup.empty()) fs::rename(path, backup, ec);
    if (ec) {
      Core::Log::App()->error("Settings file {0} could not be read and cannot be kept aside ({1}); not saved", path,
                              ec.message());
      return false;
    }
    Core::Log::App()->warn("Settings file {0} could not be read; kept as {1}", path, backup);
  }
  return archive.SaveToFile(path);
}

// --- Config, RenderSettings, EditorSettings, AudioSettings -----------------------------------

bool Config::Load() {
  const bool read = ReadSettingsFile(kConfigFile, *this);
  AppIcon = Core::NormalizePath(AppIcon);
  Cursor = Core::NormalizePath(Cursor);
  StartingScene = Core::NormalizePath(StartingScene);
  return read;
}

bool Config::Save() const { return SaveObject(*this, kConfigFile); }

bool LoadRenderSettings(RenderSettings& settings) { return ReadSettingsFile(kRenderSettingsFile, settings); }

bool SaveRenderSettings(const RenderSettings& settings) { return SaveObject(settings, kRenderSettingsFile); }

bool EditorSettings::Load() { return ReadSettingsFile(kEditorSettingsFile, *this); }

bool EditorSettings::Save() const { return SaveObject(*this, kEditorSettingsFile); }

bool AudioSettings::Load() { return ReadSettingsFile(kAudioSettingsFile, *this); }

bool AudioSettings::Save() const { return SaveObject(*this, kAudioSettingsFile); }

// --- GeneralSettings -------------------------------------------------------------------------

GeneralSettings::GeneralSettings() {
  Tags.insert("Default");
  AddLayer("Default");
}

void GeneralSettings::AddLayer(const std::string& name) {
  const u8 index = static_cast<u8>(Layers.size());
  if (Layers.size() > 0xff) {
    Core::Log::App()->warn("Layer \"{0}\" not added: all 256 layer indices are taken", name);
  }
  layerIndices.emplace(name, index);  // a known name keeps its first index
  Layers.emplace(index, name);        // only when the index is free
}

bool GeneralSettings::Load() {
  const std::string path = kGeneralSettingsFile;
  if (!Exists(path)) return false;
  Core::JsonArchive archive;
  // Parse first: an unreadable file leaves the layers as they are.
  if (!LoadSettingsArchive(archive, path)) return false;
  const rapidjson::Value& root = archive.GetDocument();
  layerIndices.clear();
  Layers.clear();
  ReadStrings(
      Core::JsonArchive::FindMember(root, "Tags"), "Tags", path,
      [](GeneralSettings& s, const std::string& tag) { s.Tags.insert(tag); }, *this);
  ReadStrings(
      Core::JsonArchive::FindMember(root, "Layers"), "Layers", path,
      [](GeneralSettings& s, const std::string& layer) { s.AddLayer(layer); }, *this);
  return true;
}

bool GeneralSettings::Save() const {
  Core::JsonArchive archive;
  auto& w = archive.GetWriter();
  w.StartObject();
  w.Key("Tags");
  w.StartArray();
  for (const std::string& tag : Tags) w.String(tag.data(), static_cast<rapidjson::SizeType>(tag.size()));
  w.EndArray();
  w.Key("Layers");
  w.StartArray();
  for (const auto& [index, name] : Layers) w.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  w.EndArray();
  w.EndObject();
  return WriteSettingsFile(archive, kGeneralSettingsFile);
}
