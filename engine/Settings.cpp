// Reading and writing the settings files, the backup of unreadable ones, and the layer and tag
// rules of GeneralSettings.
#include "engine/Settings.h"

#include <iterator>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/UserFile.h"

namespace {

// Hands each string element of the array to take, in file order. A missing key is silent, while a
// value of the wrong kind is noted and skipped. The callback is a plain function pointer, so it
// can capture nothing and gets the settings object as an argument.
void ReadStrings(const rapidjson::Value* array, const char* key,
                 void (*take)(GeneralSettings&, const std::string&), GeneralSettings& settings) {
  if (array == nullptr) return;
  if (!array->IsArray()) {
    Core::NoteNotTaken("\"{0}\" is {1}, not an array; it is not read", key, Core::JsonKindName(*array));
    return;
  }
  for (rapidjson::SizeType i = 0; i < array->Size(); ++i) {
    const rapidjson::Value& item = (*array)[i];
    if (!item.IsString()) {
      Core::NoteNotTaken("element {0} of \"{1}\" is {2}, not a string; it is not read", i, key,
                         Core::JsonKindName(item));
      continue;
    }
    // Built with the explicit length, so a string containing a null character is not cut short
    // there.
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
  // The callback runs only for a file that could be read, which is why target stays untouched
  // otherwise.
  const Core::UserFileRead read = Core::ReadUserFile(path, Core::FileKinds::Settings, [&](const rapidjson::Value& root) {
    Core::JsonArchive::ReadObject(root, target);
  });
  return read.Taken();
}

bool WriteSettingsFile(Core::JsonArchive& archive, const std::string& path) {
  return archive.SaveToFile(path, Core::FileKinds::Settings);
}

// --- Config, RenderSettings, EditorSettings, AudioSettings -----------------------------------

bool Config::Load() {
  const bool read = ReadSettingsFile(kConfigFile, *this);
  // Done whether or not the file was read, so default paths and loaded ones end up in the same
  // form.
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

bool LoadAudioSettings(AudioSettings& settings) { return ReadSettingsFile(kAudioSettingsFile, settings); }

bool SaveAudioSettings(const AudioSettings& settings) { return SaveObject(settings, kAudioSettingsFile); }

// --- GeneralSettings -------------------------------------------------------------------------

GeneralSettings::GeneralSettings() {
  Tags.insert("Default");
  // Goes through AddLayer so that both maps get the entry for layer 0.
  AddLayer("Default");
}

void GeneralSettings::AddLayer(const std::string& name) {
  // The size is the next free index only while the indices run from 0 without gaps, which holds
  // because layers are removed from the end. With 3 layers the new index is 3; with 256 the cast
  // gives 0, and the emplace into Layers leaves the existing layer 0 alone.
  const u8 index = static_cast<u8>(Layers.size());
  if (Layers.size() > 0xff) {
    Core::NoteNotTaken("layer \"{0}\" not added: all 256 layer indices are taken", name);
  }
  layerIndices.emplace(name, index);  // a known name keeps its first index
  Layers.emplace(index, name);        // only when the index is free
}

namespace {

// Files `name` under the lowest index of `layers` that holds it, or drops it when none does.
void RefileLayerName(const std::map<u8, std::string>& layers, std::unordered_map<std::string, u8>& indices,
                     const std::string& name) {
  indices.erase(name);
  for (const auto& [index, layerName] : layers) {
    if (layerName == name) {
      indices.emplace(name, index);
      return;
    }
  }
}

}  // namespace

// Layers is changed first, because RefileLayerName searches it to rebuild each name's look-up.
// With layers 0 "Default", 1 "A" and 2 "A", renaming 1 to "B" makes "A" look up 2 and "B" look up
// 1.
bool GeneralSettings::RenameLayer(u8 index, const std::string& name) {
  const auto layer = Layers.find(index);
  if (layer == Layers.end()) return false;
  if (layer->second == name) return true;
  // A copy, since the next assignment overwrites the string it comes from.
  const std::string old = layer->second;
  layer->second = name;
  RefileLayerName(Layers, layerIndices, old);
  // The new name may already belong to another layer. If index 3 holds it and index 1 now takes
  // it, the look-up moves from 3 to 1.
  RefileLayerName(Layers, layerIndices, name);
  return true;
}

bool GeneralSettings::RemoveLastLayer() {
  // Also covers an empty map, where std::prev would have no element to step back to.
  if (Layers.size() <= 1) return false;
  const auto last = std::prev(Layers.end());
  const std::string name = last->second;
  Layers.erase(last);
  // If a lower layer has the same name, the look-up goes to that layer instead of disappearing.
  RefileLayerName(Layers, layerIndices, name);
  return true;
}

bool GeneralSettings::Load() {
  // An unreadable file never reaches the taker, so it leaves the layers as they are.
  const Core::UserFileRead read =
      Core::ReadUserFile(kGeneralSettingsFile, Core::FileKinds::Settings, [&](const rapidjson::Value& root) {
        Core::NoteUnknownKeys(root, {"Tags", "Layers"}, "the root object");
        // Both maps must be empty before the names are added, because AddLayer numbers from the
        // current size. With the constructor's "Default" still there, the first layer of the file
        // would get index 1 instead of 0.
        layerIndices.clear();
        Layers.clear();
        // Tags are not cleared, so "Default" and tags added earlier survive the load; the set
        // absorbs duplicates.
        ReadStrings(
            Core::JsonArchive::FindMember(root, "Tags"), "Tags",
            [](GeneralSettings& s, const std::string& tag) { s.Tags.insert(tag); }, *this);
        ReadStrings(
            Core::JsonArchive::FindMember(root, "Layers"), "Layers",
            [](GeneralSettings& s, const std::string& layer) { s.AddLayer(layer); }, *this);
      });
  return read.Taken();
}

// Written key by key because the file holds Layers as a plain array of names, while in memory it
// is a map. The indices are not saved: a name's position in the array stands for its index, and
// Load rebuilds both maps from it.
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
  // The map iterates in ascending index order, which keeps array positions equal to indices as
  // long as there are no gaps.
  for (const auto& [index, name] : Layers) w.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  w.EndArray();
  w.EndObject();
  return WriteSettingsFile(archive, kGeneralSettingsFile);
}
