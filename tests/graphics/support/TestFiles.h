// Test helpers for the renderer tests: a temporary folder that is removed afterwards, the demo
// project's shader folder, and a capture of the "APP" logger's output.
#pragma once
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

namespace VantorTest {

// A fresh, empty folder under the system's temporary folder, removed with all it holds.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder in the engine's "/" form.
  std::string Path() const;
  // Writes `text` to the file `name` inside the folder.
  void Write(const std::string& name, const std::string& text) const;
  // Copies every file of `folder` into this one.
  void CopyFrom(const std::string& folder) const;

private:
  std::filesystem::path root;  // the folder
};

// The demo project's "Assets/Shaders" in the source tree.
std::string DemoShaderFolder();

// While it exists, "APP" writes into a string at trace level instead of its own sinks.
class AppLogCapture {
public:
  AppLogCapture();
  ~AppLogCapture();
  AppLogCapture(const AppLogCapture&) = delete;
  AppLogCapture& operator=(const AppLogCapture&) = delete;

  // Everything logged so far, one message per line ("[level] text").
  std::string Text() const;

private:
  std::ostringstream text;                  // the captured messages
  std::vector<spdlog::sink_ptr> savedSinks;  // the logger's own sinks
  spdlog::level::level_enum savedLevel = spdlog::level::off;
};

}  // namespace VantorTest
