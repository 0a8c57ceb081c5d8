// Mellifer, the asset converter: it turns the source images (PNG, JPEG, TGA, BMP, through
// stb_image) and models (glTF, GLB, OBJ, FBX, through assimp) under a project's "Assets" folder
// into the engine's ".tex" and ".model" files, and every animation of a model into a
// ".modelanim" clip, written beside each source at the format versions of ConvertedFiles. A
// source is converted when its converted file (".tex" or ".model") is missing or older than it.
//
// The program runs without arguments from the project folder (the engine's working folder),
// logs what it converts and exits with 1 when a file failed, 2 when there is no "Assets" folder.
// Each source is converted in a child process of its own, so that a source that crashes or
// hangs the importers (a node chain deep enough to overflow the stack, a skin naming a joint
// that does not exist) fails that file alone, reported by name, and the batch goes on. A
// converted file is written beside its target and renamed over it, so a failed conversion never
// destroys the previous good file.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/ConvertedFiles.h"
#include "resources/ModelData.h"

struct aiScene;

namespace Mellifer {

// What a file under "Assets" is to the converter.
enum class SourceKind {
  None,   // not a source: copied files, converted files, ".meta" sidecars...
  Image,  // ".png", ".jpg", ".jpeg", ".tga", ".bmp" in any letter case
  Model,  // ".gltf", ".glb", ".obj", ".fbx" in any letter case
};

// The kind of `file`, from its extension.
SourceKind SourceKindOf(const std::filesystem::path& file);
// The converted file of a source: the source's path with ".tex" or ".model" in place of its
// extension.
std::filesystem::path ConvertedPathOf(const std::filesystem::path& source, SourceKind kind);

// Longest time one source may take before its conversion is stopped as failed.
inline constexpr std::chrono::seconds kSourceTimeLimit{120};

// Counts of one run.
struct ConvertReport {
  int converted = 0;                       // sources converted in this run
  int upToDate = 0;                        // sources whose converted file was newer
  int failed = 0;                          // sources that could not be converted (each logged)
  std::vector<std::string> failedSources;  // the sources that failed, "/"-separated, in walk order
};

// Converts every source under `assetsFolder` (walked depth first in name order) whose converted
// file is missing or older than the source.
ConvertReport ConvertAssets(const std::filesystem::path& assetsFolder);

// Decodes the image at `source` into texture pixels: its own channel count (grey and alpha
// widened to RGBA, which the renderer can upload), bottom row first. False with `error` set
// when it cannot be decoded or is larger than the ".tex" format allows.
bool LoadImageFile(const std::filesystem::path& source, ConvertedFiles::TextureImage& out,
                   std::string& error);
// Imports the model at `source` into model data: triangles only, smooth normals where missing,
// tangents, at most four bone weights per vertex; a model without bones has its node transforms
// baked into its vertices. False with `error` set when it cannot be imported.
bool LoadModelFile(const std::filesystem::path& source, ModelData& out, std::string& error);
// Builds the model data of an imported scene (as LoadModelFile does after importing).
bool BuildModelData(const aiScene& scene, ModelData& out, std::string& error);
// Writes each animation of an imported scene (given as imported, before a model without bones
// is flattened) beside the source as "<stem>_<animation>.modelanim", the clip's own name the
// same: the animation's name when it passes Core::IsValidFileName and the whole name is new (in
// any letter case) and at most 63 bytes, else "<stem>_<index>" (the stem cut to fit, "_<n>"
// added until it is new). Channels are named as the ".model" names nodes (cut to 63 bytes; a
// second channel of a node is dropped); a kind of key a channel lacks gets one key of the node's
// bind value at time 0; keys that are not finite are dropped, the rest sorted by time; each
// rotation key is put on the hemisphere of the one before it. A duration of 0 or less becomes
// the last key time (1 tick when that is 0); a negative rate becomes 0 (the default, 25). False
// with `error` set when a clip cannot be written.
bool ConvertModelAnimations(const aiScene& scene, const std::filesystem::path& source,
                            std::string& error);

// Converts `source` (of `kind`) into `target` in a child process: false with `error` set when
// the conversion fails, crashes (the signal is named) or takes longer than `timeLimit` (the child
// is then stopped).
bool ConvertIsolated(SourceKind kind, const std::filesystem::path& source, const std::filesystem::path& target,
                     std::string& error, std::chrono::seconds timeLimit = kSourceTimeLimit);

// Converts the image `source` into the ".tex" file `target`; false with `error` set on failure.
bool ConvertImage(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::string& error);
// Converts the model `source` into the ".model" file `target` and its clips beside it; false
// with `error` set on failure.
bool ConvertModel(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::string& error);
// Writes `bytes` to `target` through a file beside it that is then renamed over it.
bool SaveConvertedFile(const std::filesystem::path& target, const std::string& bytes,
                       std::string& error);

// The program: converts "Assets" in the working folder; returns the exit code.
int Run(int argc, char** argv);

}  // namespace Mellifer
