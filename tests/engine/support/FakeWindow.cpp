// Test helpers for the engine's lifecycle: the timeline, its log sink, the fake window and input,
// the recorded platform and the project folder.
#include "tests/engine/support/FakeWindow.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include "core/Log.h"

namespace fs = std::filesystem;

namespace TestSupport {
namespace {

// Adds every message to a timeline as "log <NAME>: <message>".
class TimelineSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
  // Keeps a reference, so the timeline must outlive the sink.
  explicit TimelineSink(Timeline& timeline) : m_Timeline(timeline) {}

protected:
  // The base class holds its mutex during this call. The payload is the bare message without the
  // logger's pattern, and it is copied by length because the view need not end in a null.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string text(msg.payload.data(), msg.payload.size());
    m_Timeline.Add("log " + std::string(msg.logger_name.data(), msg.logger_name.size()) + ": " + text);
  }
  void flush_() override {}

private:
  Timeline& m_Timeline;
};

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

void Timeline::Add(std::string entry) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Entries.push_back(std::move(entry));
}

// Returns a copy made under the lock, so callers can walk it while other threads keep adding.
std::vector<std::string> Timeline::Entries() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Entries;
}

// Takes no lock of its own: Entries locks the mutex, and locking it twice on one thread would
// hang.
std::vector<std::string> Timeline::With(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& e : Entries()) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

bool Timeline::Has(const std::string& entry) const {
  const std::vector<std::string> all = Entries();
  return std::find(all.begin(), all.end(), entry) != all.end();
}

void Timeline::Clear() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Entries.clear();
}

TimelineLog::TimelineLog(Timeline& timeline) {
  m_Sink = std::make_shared<TimelineSink>(timeline);
  const bool quiet = std::getenv("QUOR_TEST_LOG") == nullptr;
  // The existing sinks are muted before the timeline sink is added, so that one keeps its level.
  // Their old levels are stored first for the destructor.
  for (const auto* logger : {&Core::Log::Core(), &Core::Log::App()}) {
    if (quiet) {
      for (const spdlog::sink_ptr& other : (*logger)->sinks()) {
        m_Quieted.emplace_back(other, other->level());
        other->set_level(spdlog::level::off);
      }
    }
    (*logger)->sinks().push_back(m_Sink);
  }
  // Nothing here changes the loggers' own levels; they are saved so that changes made during the
  // test are undone.
  m_CoreLevel = Core::Log::Core()->level();
  m_AppLevel = Core::Log::App()->level();
}

TimelineLog::~TimelineLog() {
  for (const auto* logger : {&Core::Log::Core(), &Core::Log::App()}) {
    auto& sinks = (*logger)->sinks();
    // Removes only the timeline sink; sinks added in the meantime stay.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_Sink), sinks.end());
  }
  for (const auto& [other, level] : m_Quieted) {
    other->set_level(static_cast<spdlog::level::level_enum>(level));
  }
  Core::Log::Core()->set_level(static_cast<spdlog::level::level_enum>(m_CoreLevel));
  Core::Log::App()->set_level(static_cast<spdlog::level::level_enum>(m_AppLevel));
}

// The line is added before the real call, so anything the call logs comes after it. Without a
// timeline the call is only passed on.
void RecordingInput::Init() {
  if (m_Timeline != nullptr) m_Timeline->Add("input Init");
  real.Init();
}

void RecordingInput::Shutdown() {
  if (m_Timeline != nullptr) m_Timeline->Add("input Shutdown");
  real.Shutdown();
}

void RecordingInput::Update() {
  // Off by default, since a line per update would crowd the timeline.
  if (m_Timeline != nullptr && recordUpdates) m_Timeline->Add("input Update");
  real.Update();
}

// The window's own recorded calls use the timeline unchecked, so it must not be null for them;
// only the input accepts null.
FakeWindow::FakeWindow(Timeline* timeline, const WindowProps& props)
    : title(props.title),
      width(static_cast<i32>(props.width)),
      height(static_cast<i32>(props.height)),
      m_Timeline(timeline),
      input(std::make_unique<RecordingInput>(timeline)) {}

void FakeWindow::PollMessages() {
  ++polls;
  std::vector<std::function<void(FakeWindow&)>> actions;
  // Swapping first means that an action which queues another one does not disturb this loop; the
  // new action waits for the next pump.
  actions.swap(pending);
  for (auto& action : actions) action(*this);
}

void FakeWindow::Close() { open = false; }

void FakeWindow::SetTitle(const std::string& text) {
  title = text;
  m_Timeline->Add("window SetTitle " + text);
}

void FakeWindow::SetVSync(bool on) {
  vSync = on;
  m_Timeline->Add("window SetVSync " + Flag(on));
}

void FakeWindow::SetFullscreen(bool on) {
  fullscreen = on;
  m_Timeline->Add("window SetFullscreen " + Flag(on));
}

void FakeWindow::SetSize(i32 w, i32 h) {
  width = w;
  height = h;
}

void FakeWindow::ShowCursor(bool show) { m_Timeline->Add("window ShowCursor " + Flag(show)); }

void FakeWindow::SetCursor(const char* file) { m_Timeline->Add(std::string("window SetCursor ") + file); }

void FakeWindow::SetIcon(const std::string& file) { m_Timeline->Add("window SetIcon " + file); }

void FakeWindow::Maximize() { m_Timeline->Add("window Maximize"); }

bool FakeWindow::GetOuterSize(i32& w, i32& h) const {
  w = width;
  h = height;
  return true;
}

RecordedPlatform::RecordedPlatform(Timeline* timeline_) : timeline(timeline_) {}

// The callbacks capture this object, so it must stay in place for as long as the engine uses them.
// They read the flags when called, so a test may still change windowOpens or rendererStarts after
// Make.
EnginePlatform RecordedPlatform::Make() {
  EnginePlatform p;
  p.createWindow = [this](const WindowProps& props) -> std::unique_ptr<IWindow> {
    timeline->Add("window Create " + props.title + " " + std::to_string(props.width) + "x" +
                  std::to_string(props.height));
    auto made = std::make_unique<FakeWindow>(timeline, props);
    made->open = windowOpens;
    // The raw pointer is taken before ownership passes to the caller, and is valid only while the
    // engine keeps the window.
    window = made.get();
    return made;
  };
  p.rendererInit = [this](IWindow&, const Vantor::RendererStartup& s) {
    // Recorded before the result is returned, so a start-up made to fail leaves its line too.
    timeline->Add("renderer Init " + std::to_string(s.configWidth) + "x" + std::to_string(s.configHeight) +
                  " editor " + Flag(s.editorEnabled));
    return rendererStarts;
  };
  p.resizeViewport = [this] {
    timeline->Add("renderer ResizeViewport");
    return true;
  };
  p.setSwapInterval = [this](int interval) {
    timeline->Add("swap interval " + std::to_string(interval));
    return swapIntervalWorks;
  };
  p.rendererShutdown = [this] {
    // Calling an empty std::function would throw, hence the check. The hook runs before the line
    // is added, so its own entries come first.
    if (beforeRendererShutdown) beforeRendererShutdown();
    timeline->Add("renderer Shutdown");
  };
  p.runConverter = [this] {
    timeline->Add("converter");
    return true;
  };
  p.openConsole = [this](DebugConsole&) { timeline->Add("console Open"); };
  return p;
}

ProjectFolder::ProjectFolder() {
  previous = fs::current_path();
  root = fs::temp_directory_path() / ("quor_engine_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root);
  fs::current_path(root);
}

ProjectFolder::~ProjectFolder() {
  fs::current_path(previous);
  std::error_code error;
  // The error code overload does not throw when the folder cannot be removed; an exception leaving
  // a destructor would end the program.
  fs::remove_all(root, error);
}

void ProjectFolder::Write(const std::string& path, const std::string& text) const {
  const fs::path full = root / path;
  fs::create_directories(full.parent_path());
  // Binary mode keeps line endings as given. The temporary stream closes at the end of the
  // statement, so the text is in the file before the method returns.
  std::ofstream(full, std::ios::binary) << text;
}

bool ProjectFolder::Exists(const std::string& path) const { return fs::exists(root / path); }

}  // namespace TestSupport
