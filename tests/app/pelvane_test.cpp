// The program end to end under a display: Pelvane started on a temporary project (as the game and
// as the editor, and on a copy of the demo project in "Assets") logs "Engine Initialized!", and on
// SIGTERM closes its window, shuts down in order (the worker threads stop last) and exits with 0,
// having written "General.ini", "Audio.ini" and "Collision.ini"; the editor's temporary prefab
// folder exists while it runs and is gone after. The demo starts on its registered starting
// scene, and running it as the game leaves its files as they were.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/FileUtils.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ProgramCase {
  const char* name;
  bool editor;  // Config "Editor" (of a new project)
  bool demo;    // the project is a copy of the demo project (its own Config, the game)
};

const ProgramCase kCases[] = {{"Game", false, false}, {"Editor", true, false}, {"DemoProject", false, true}};

// The demo's files that the game run writes back or must not touch.
const char* const kDemoFiles[] = {"Config/Config.ini",  "Config/General.ini",       "Config/Audio.ini",
                                  "Config/Collision.ini", "Scenes/Playground.scene", "Scenes/Playground.subscene"};

class PelvaneTest : public ::testing::TestWithParam<ProgramCase> {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (the CI runs the tests under xvfb-run)";
    root = fs::temp_directory_path() / ("quor_pelvane_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(root);
    if (GetParam().demo) {
      fs::create_directories(root);
      fs::copy(QUOR_DEMO_ASSETS, root / "Assets", fs::copy_options::recursive);
      fs::remove_all(root / "Assets/Prefab/Temp");
      return;
    }
    fs::create_directories(root / "Assets/Config");
    fs::create_directories(root / "Assets/Scenes");
    fs::copy(QUOR_SHADER_FOLDER, root / "Assets/Shaders", fs::copy_options::recursive);
    const std::string config = std::string(R"({"Editor": )") + (GetParam().editor ? "true" : "false") +
                               R"(, "Console": false, "Width": 320, "Height": 240})";
    ASSERT_TRUE(Core::WriteStringToFile(config, (root / "Assets/Config/Config.ini").string()));
    ASSERT_TRUE(Core::WriteStringToFile("{}", (root / "Assets/Scenes/Playground.scene").string()));
  }
  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }

  // Starts the program in the project folder, its output going to "output.txt" there.
  void Start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (root / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    std::string program = QUOR_PELVANE_PATH;
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::string Output() const { return Core::ReadFileToString((root / "output.txt").string()).text; }
  // Waits until the output holds `text` or the program has ended; true when it holds it.
  bool WaitForOutput(const std::string& text) {
    for (int i = 0; i < 1200; ++i) {
      if (Output().find(text) != std::string::npos) return true;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;
        return Output().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits for the program to end; its exit status, or -1 when it was killed or did not end.
  int WaitForExit() {
    for (int i = 0; i < 1200; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  bool Exists(const std::string& path) const { return fs::exists(root / path); }

  fs::path root;
  pid_t pid = 0;
};

TEST_P(PelvaneTest, StartsOnAProjectAndShutsDownInOrderOnSigterm) {
  Start();
  ASSERT_TRUE(WaitForOutput("Engine Initialized!")) << Output();
  EXPECT_EQ(Exists("Assets/Prefab/Temp"), GetParam().editor);
  if (!GetParam().demo) {
    EXPECT_FALSE(Exists("Assets/Config/General.ini"));
  }

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << Output();
  const std::string output = Output();
  // The worker threads stop at the very end of the shutdown.
  const std::size_t initialized = output.find("Engine Initialized!");
  const std::size_t stopped = output.find("woke up to terminate itself.");
  EXPECT_NE(stopped, std::string::npos) << output;
  EXPECT_LT(initialized, stopped);
  for (const char* file : {"General.ini", "Audio.ini", "Collision.ini"}) {
    EXPECT_TRUE(Exists(std::string("Assets/Config/") + file)) << file;
  }
  EXPECT_FALSE(Exists("Assets/Prefab/Temp"));
  if (!GetParam().demo) return;
  EXPECT_EQ(output.find("is not a registered file"), std::string::npos) << output;
  for (const char* file : kDemoFiles) {
    const std::string kept = Core::ReadFileToString(std::string(QUOR_DEMO_ASSETS) + "/" + file).text;
    EXPECT_EQ(Core::ReadFileToString((root / "Assets" / file).string()).text, kept) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PelvaneTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
