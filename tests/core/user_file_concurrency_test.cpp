// Reads and saves of the user's files from several threads at once, as load jobs do: each
// thread's notes go to its own read, and each file not read whole is kept exactly once.
#include "core/UserFile.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"

namespace fs = std::filesystem;

namespace {

TEST(UserFileConcurrency, ThreadsReadAndSaveTheirOwnFilesWithOneBackupEach) {
  const fs::path root = fs::temp_directory_path() / ("quor_user_file_threads_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  constexpr int kThreads = 8;
  constexpr int kFilesEach = 20;
  std::atomic<int> wrongCounts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int f = 0; f < kFilesEach; ++f) {
        const std::string path = (root / ("f" + std::to_string(t) + "_" + std::to_string(f) + ".json")).string();
        // Every other file holds an unknown key: read in part, with exactly one note.
        const bool damaged = f % 2 == 0;
        Core::WriteStringToFile(damaged ? R"({"a": 1, "typo": 2})" : R"({"a": 1})", path);
        const Core::UserFileRead read = Core::ReadUserFile(path, Core::FileKinds::Json, [](const rapidjson::Document& d) {
          Core::NoteUnknownKeys(d, {"a"}, "the root object");
        });
        if (read.notTaken.size() != (damaged ? 1u : 0u)) ++wrongCounts;
        for (int save = 0; save < 3; ++save) Core::SaveUserFile(path, R"({"a": 1})", Core::FileKinds::Json);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrongCounts.load(), 0);
  int backups = 0;
  int seconds = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) ++backups;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".bak2") == 0) ++seconds;
  }
  EXPECT_EQ(backups, kThreads * kFilesEach / 2);
  EXPECT_EQ(seconds, 0);
  fs::remove_all(root);
}

}  // namespace
