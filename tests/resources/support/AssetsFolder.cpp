// The temporary project folder of the registry tests.
#include "tests/resources/support/AssetsFolder.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace TestSupport {

// Gives one test a private project folder and makes it the process's working folder until the
// object dies. The constructor saves the old working folder before entering the new one, and the
// destructor goes back there and deletes the tree. Write, Read and Exists resolve their paths
// against project instead of the working folder.
AssetsFolder::AssetsFolder() {
  project =
      fs::temp_directory_path() / ("quor_assets_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what a run with the same process id and test name may have left behind.
  fs::remove_all(project);
  fs::create_directories(project / "Assets");
  previous = fs::current_path();
  fs::current_path(project);
}

AssetsFolder::~AssetsFolder() {
  // Leave first, so that the process does not stand in a folder that is being deleted.
  fs::current_path(previous);
  // With an error code remove_all reports failure without throwing, which in a destructor would
  // end the program.
  std::error_code ec;
  fs::remove_all(project, ec);
}

std::string AssetsFolder::Write(const std::string& path, const std::string& bytes) const {
  const fs::path file = project / path;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
  return path;
}

std::string AssetsFolder::Read(const std::string& path) const {
  std::ifstream in(project / path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool AssetsFolder::Exists(const std::string& path) const { return fs::exists(project / path); }

std::string MetaText(u64 guid, unsigned priority, const std::vector<u64>& dependencies) {
  std::string text = "{\n    \"Version\": 1,\n    \"GUID\": " + std::to_string(guid) +
                     ",\n    \"Priority\": " + std::to_string(priority) +
                     ",\n    \"Dependencies\": [";
  bool first = true;
  for (const u64 d : dependencies) {
    text += (first ? "\n        " : ",\n        ") + std::to_string(d);
    first = false;
  }
  // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its own.
  text += dependencies.empty() ? "]\n}" : "\n    ]\n}";
  return text;
}

}  // namespace TestSupport
