// The converter's walk over "Assets": which files are sources, whether they are up to date,
// and how a converted file replaces the previous one.
#include "tools/Mellifer.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace Mellifer {
namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// True when `target` exists and was written no earlier than `source`.
bool IsUpToDate(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  const fs::file_time_type targetTime = fs::last_write_time(target, ec);
  if (ec) return false;
  const fs::file_time_type sourceTime = fs::last_write_time(source, ec);
  return !ec && targetTime >= sourceTime;
}

}  // namespace

SourceKind SourceKindOf(const fs::path& file) {
  const std::string ext = Lowered(Core::GetExtensionString(file));
  if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp")
    return SourceKind::Image;
  if (ext == ".gltf" || ext == ".glb" || ext == ".obj" || ext == ".fbx") return SourceKind::Model;
  return SourceKind::None;
}

fs::path ConvertedPathOf(const fs::path& source, SourceKind kind) {
  fs::path target = source;
  target.replace_extension(kind == SourceKind::Image ? ".tex" : ".model");
  return target;
}

bool SaveConvertedFile(const fs::path& target, const std::string& bytes, std::string& error) {
  fs::path temporary = target;
  temporary += ".tmp";
  if (!Core::WriteStringToFile(bytes, temporary.string())) {
    error = "cannot write " + Core::ToEnginePath(temporary);
    std::error_code ec;
    fs::remove(temporary, ec);
    return false;
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    error = "cannot replace " + Core::ToEnginePath(target) + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

ConvertReport ConvertAssets(const fs::path& assetsFolder) {
  ConvertReport report;
  std::set<fs::path> targets;  // converted files met in this run, to catch two sources of one
  const bool walked = Core::ForEachFileRecursive(assetsFolder, [&](const fs::path& source) {
    const SourceKind kind = SourceKindOf(source);
    if (kind == SourceKind::None) return;
    const fs::path target = ConvertedPathOf(source, kind);
    const std::string sourceName = Core::ToEnginePath(source);
    if (!targets.insert(target).second) {
      Core::Log::App()->warn("Skipped {0}: another source converts into {1}", sourceName,
                             Core::ToEnginePath(target));
      return;
    }
    if (IsUpToDate(source, target)) {
      ++report.upToDate;
      return;
    }
    Core::Log::App()->info("Converting {0}", sourceName);
    std::string error;
    const bool ok = kind == SourceKind::Image ? ConvertImage(source, target, error)
                                              : ConvertModel(source, target, error);
    if (!ok) {
      Core::Log::App()->error("Failed to convert {0}: {1}", sourceName, error);
      ++report.failed;
      return;
    }
    Core::Log::App()->info("Wrote {0}", Core::ToEnginePath(target));
    ++report.converted;
  });
  if (!walked) ++report.failed;  // a folder that could not be listed (logged by the walk)
  return report;
}

int Run(int argc, char** argv) {
  Core::InitLogging();
  if (argc > 1) {
    Core::Log::App()->error("{0} takes no arguments; run it from the project folder", argv[0]);
    return 2;
  }
  const fs::path assets = "Assets";
  std::error_code ec;
  if (!fs::is_directory(assets, ec)) {
    Core::Log::App()->error("No \"Assets\" folder in {0}; nothing converted",
                            Core::ToEnginePath(fs::current_path(ec)));
    return 2;
  }
  const ConvertReport report = ConvertAssets(assets);
  Core::Log::App()->info("Mellifer: {0} converted, {1} up to date, {2} failed", report.converted,
                         report.upToDate, report.failed);
  return report.failed == 0 ? 0 : 1;
}

}  // namespace Mellifer
