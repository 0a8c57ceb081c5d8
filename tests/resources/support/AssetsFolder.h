// Test helper: a temporary project folder holding "Assets", made the working folder while the
// helper lives (the registry walks "Assets" relative to the working folder, as the engine does).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/Types.h"

namespace TestSupport {

class AssetsFolder {
public:
  // Creates <temp>/quor_assets_<pid>_<test name>/Assets and enters the project folder.
  AssetsFolder();
  // Returns to the previous working folder and removes the project folder.
  ~AssetsFolder();
  AssetsFolder(const AssetsFolder&) = delete;
  AssetsFolder& operator=(const AssetsFolder&) = delete;

  // Writes `bytes` to `path` (relative to the project folder, folders created); returns `path`.
  std::string Write(const std::string& path, const std::string& bytes = "data") const;
  // The whole file at `path`, or "<missing>".
  std::string Read(const std::string& path) const;
  // True when `path` exists.
  bool Exists(const std::string& path) const;

  std::filesystem::path project;   // the temporary project folder
  std::filesystem::path previous;  // the working folder before
};

// The exact text the registry writes into a ".meta" file.
std::string MetaText(u64 guid, unsigned priority, const std::vector<u64>& dependencies = {});

}  // namespace TestSupport
