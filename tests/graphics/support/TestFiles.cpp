// Temporary folders, the demo shader folder and the "APP" log capture for the renderer tests.
#include "TestFiles.h"

#include <atomic>
#include <fstream>

#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace VantorTest {

// Gives tests private folders on disk and a view of what the "APP" logger writes, both undone by
// destructors. A folder name joins the process id and a counter, such as "quor_graphics_4242_0"
// and then "quor_graphics_4242_1", so parallel processes do not collide; leftovers under a reused
// id are removed first.
TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  root = std::filesystem::temp_directory_path() /
         ("quor_graphics_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
}

TempFolder::~TempFolder() {
  // With an error code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

std::string TempFolder::Path() const { return Core::ToEnginePath(root); }

void TempFolder::Write(const std::string& name, const std::string& text) const {
  std::ofstream out(root / name, std::ios::binary);
  out << text;
}

void TempFolder::CopyFrom(const std::string& folder) const {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Subfolders are skipped, and copy_file throws if the name already exists here.
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), root / entry.path().filename());
  }
}

std::string DemoShaderFolder() { return QUOR_SHADER_FOLDER; }

AppLogCapture::AppLogCapture()
    : savedSinks(Core::Log::App()->sinks()), savedLevel(Core::Log::App()->level()) {
  // The sink keeps a reference to the text member, so the destructor must take it off the logger
  // before that member dies.
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(text);
  sink->set_pattern("[%l] %v");
  Core::Log::App()->sinks() = {sink};
  Core::Log::App()->set_level(spdlog::level::trace);
}

AppLogCapture::~AppLogCapture() {
  Core::Log::App()->sinks() = savedSinks;
  Core::Log::App()->set_level(savedLevel);
}

std::string AppLogCapture::Text() const { return text.str(); }

}  // namespace VantorTest
