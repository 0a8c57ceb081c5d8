// The program on damaged copies of the demo project: one file of each kind the program reads
// (every settings file, a ".meta" sidecar, the scene, the sub-scene, a prefab, a converted texture
// and model, the window icon and the cursor) damaged in each way that applies to it (cut short,
// the wrong kind of JSON value, a misspelt key, a key given twice, an unknown enumerator, a
// byte-order mark, a FIFO or a link to /dev/zero in its place, a file over its kind's size limit),
// and a file whose name holds "\..". For each the program starts, names the file in its log
// (unless the damage is harmless), shuts down on SIGTERM with exit code 0, and leaves the
// damaged bytes where they were or in a backup beside them; nothing is written outside the
// project. A hang fails the case by its own time limit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/UserFile.h"
#include "ecs/Archetype.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "engine/Engine.h"
#include "graphics/MeshRenderer.h"
#include "resources/ConvertedFiles.h"
#include "scene/Transform.h"
#include "tests/resources/support/ModelSamples.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The files the fixture adds to the demo: a prefab whose mesh renderer draws a model with a
// texture, so that all three are read at start-up.
constexpr u64 kTextureGuid = 7130250000000009001ull;
constexpr u64 kModelGuid = 7130250000000009002ull;
constexpr u64 kPrefabGuid = 7130250000000009003ull;
constexpr u64 kCrateId = 7130250000000009101ull;
constexpr const char* kTexture = "Assets/Textures/Wood.tex";
constexpr const char* kModel = "Assets/Models/Crate.model";
constexpr const char* kPrefab = "Assets/Prefab/Crate.prefab";

// How long the program may take to start and to stop; past that the case fails as a hang.
constexpr std::chrono::seconds kTimeLimit{90};

enum class Damage {
  Truncated,     // the second half cut off
  WrongKind,     // a JSON array where the object should be
  MisspeltKey,   // the first key misspelt
  DuplicateKey,  // the first key given twice, the first time as null
  UnknownEnum,   // an enumerator that does not exist
  ByteOrderMark, // a UTF-8 byte-order mark before the text (harmless)
  Fifo,          // a FIFO in the file's place
  DevZero,       // a link to /dev/zero in the file's place
  OverTheLimit,  // longer than its kind may be (a sparse file: nothing is written to disk)
  BackslashName, // a copy of the file named "a\..\..\..\Escape.tex" beside it
};

struct DamageCase {
  std::string name;
  std::string file;  // relative to the project folder
  Damage damage;
  u64 limit;         // the kind's size limit
};

const char* DamageName(Damage d) {
  switch (d) {
    case Damage::Truncated: return "Truncated";
    case Damage::WrongKind: return "WrongKind";
    case Damage::MisspeltKey: return "MisspeltKey";
    case Damage::DuplicateKey: return "DuplicateKey";
    case Damage::UnknownEnum: return "UnknownEnum";
    case Damage::ByteOrderMark: return "ByteOrderMark";
    case Damage::Fifo: return "Fifo";
    case Damage::DevZero: return "DevZero";
    case Damage::OverTheLimit: return "OverTheLimit";
    case Damage::BackslashName: return "BackslashName";
  }
  return "?";
}

std::vector<DamageCase> Cases() {
  struct Kind {
    const char* name;
    const char* file;
    const Core::FileKind& kind;
    bool hasEnum;
  };
  const Kind jsonKinds[] = {
      {"Config", "Assets/Config/Config.ini", Core::FileKinds::Settings, false},
      {"General", "Assets/Config/General.ini", Core::FileKinds::Settings, false},
      {"Renderer", "Assets/Config/Renderer.ini", Core::FileKinds::Settings, false},
      {"Editor", "Assets/Config/Editor.ini", Core::FileKinds::Settings, false},
      {"Audio", "Assets/Config/Audio.ini", Core::FileKinds::Settings, false},
      {"Collision", "Assets/Config/Collision.ini", Core::FileKinds::Settings, false},
      {"Meta", "Assets/Scenes/Playground.subscene.meta", Core::FileKinds::Meta, false},
      {"Scene", "Assets/Scenes/Playground.scene", Core::FileKinds::Scene, false},
      {"Subscene", "Assets/Scenes/Playground.subscene", Core::FileKinds::Subscene, true},
      {"Prefab", kPrefab, Core::FileKinds::Prefab, true},
  };
  const Kind binaryKinds[] = {
      {"Texture", kTexture, Core::FileKinds::Texture, false},
      {"Model", kModel, Core::FileKinds::Model, false},
      {"Icon", "Assets/Textures/Icon/TambleIcon_Orange.ico", Core::FileKinds::Icon, false},
      {"Cursor", "Assets/Icons/cursor.cur", Core::FileKinds::Cursor, false},
  };
  std::vector<DamageCase> cases;
  auto add = [&](const Kind& k, Damage d) {
    cases.push_back({std::string(k.name) + "_" + DamageName(d), k.file, d, k.kind.maxBytes});
  };
  for (const Kind& k : jsonKinds) {
    for (Damage d : {Damage::Truncated, Damage::WrongKind, Damage::MisspeltKey, Damage::DuplicateKey,
                     Damage::ByteOrderMark, Damage::Fifo, Damage::DevZero, Damage::OverTheLimit})
      add(k, d);
    if (k.hasEnum) add(k, Damage::UnknownEnum);
  }
  for (const Kind& k : binaryKinds) {
    for (Damage d : {Damage::Truncated, Damage::Fifo, Damage::DevZero, Damage::OverTheLimit}) add(k, d);
  }
  add(binaryKinds[0], Damage::BackslashName);
  return cases;
}

std::string MetaText(u64 guid) {
  return "{\n    \"Version\": 1,\n    \"GUID\": " + std::to_string(guid) +
         ",\n    \"Priority\": 3,\n    \"Dependencies\": []\n}";
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  return Core::WriteStringToFile(bytes, path.string());
}

// The prefab: one master entity whose mesh renderer draws the model with the texture.
std::string PrefabText() {
  RegisterEngineReflection();
  Zolt::EcsContext ecs;
  ecs.registry.RegisterComponentTypes();
  Zolt::EntityManager& entities = ecs.ActiveWorld()->entityManager;
  const u64 id = entities.GetBaseArchetype()->CreateEntity(kCrateId);
  entities.GetComponent<Zolt::Entity>(id)->Name = "Crate";
  entities.AddComponent<Quor::Transform>(id);
  entities.AddComponent<Quor::MeshRenderer>(id);
  entities.AddComponent<Zolt::MasterPrefab>(id);
  Quor::MeshRenderer* renderer = entities.GetComponent<Quor::MeshRenderer>(id);
  renderer->Mesh = VT::MeshID::CUSTOM_MODEL;
  renderer->Model.SetGUID(kModelGuid);
  renderer->DiffuseMap.SetGUID(kTextureGuid);
  Core::JsonArchive archive;
  Core::JsonWriter& w = archive.GetWriter();
  w.StartObject();
  w.Key("Prefab");
  w.StartArray();
  w.StartObject();
  ecs.ActiveWorld()->WriteEntity(id, archive);
  w.EndObject();
  w.EndArray();
  w.EndObject();
  return archive.GetString();
}

// What is at a path: its inode and kind, or nothing.
struct Entry {
  bool exists = false;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
};

Entry EntryAt(const fs::path& path) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0) return {};
  return {true, s.st_ino, s.st_mode, s.st_size};
}

class DamagedProjectTest : public ::testing::TestWithParam<DamageCase> {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (the CI runs the tests under xvfb-run)";
    sandbox = fs::temp_directory_path() / ("quor_damaged_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(sandbox);
    project = sandbox / "project";
    fs::create_directories(project);
    fs::copy(QUOR_DEMO_ASSETS, project / "Assets", fs::copy_options::recursive);
    fs::remove_all(project / "Assets/Prefab/Temp");
    ASSERT_TRUE(WriteFile(project / kTexture, TestSupport::TextureBytes(TestSupport::SmallTexture())));
    ASSERT_TRUE(WriteFile(project / kModel, TestSupport::ModelBytes(TestSupport::TwoMeshModel())));
    ASSERT_TRUE(WriteFile(project / kPrefab, PrefabText()));
    for (const auto& [path, guid] : {std::pair{kTexture, kTextureGuid}, std::pair{kModel, kModelGuid},
                                     std::pair{kPrefab, kPrefabGuid}}) {
      ASSERT_TRUE(WriteFile(project / (std::string(path) + ".meta"), MetaText(guid)));
    }
  }
  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code error;
    if (!sandbox.empty()) fs::remove_all(sandbox, error);
  }

  // Damages the case's file; the bytes it then holds (empty for special files and sparse ones).
  std::string Spoil() {
    const DamageCase& c = GetParam();
    const fs::path file = project / c.file;
    const std::string original = Core::ReadFileToString(file.string()).text;
    std::string damaged = original;
    const std::size_t firstKey = original.find('"');
    const std::size_t keyEnd = original.find('"', firstKey + 1);
    switch (c.damage) {
      case Damage::Truncated: damaged = original.substr(0, original.size() / 2); break;
      case Damage::WrongKind: damaged = "[" + original + "]"; break;
      case Damage::MisspeltKey: damaged = original.substr(0, keyEnd) + "x" + original.substr(keyEnd); break;
      case Damage::DuplicateKey:
        damaged = "{" + original.substr(firstKey, keyEnd - firstKey + 1) + ": null," + original.substr(original.find('{') + 1);
        break;
      case Damage::UnknownEnum: {
        const std::size_t at = original.find("\"Mesh\": \"");
        EXPECT_NE(at, std::string::npos);
        damaged = original.substr(0, at) + "\"Mesh\": \"NO_SUCH_MESH\"" +
                  original.substr(original.find('"', at + 9) + 1);
        break;
      }
      case Damage::ByteOrderMark: damaged = "\xEF\xBB\xBF" + original; break;
      case Damage::Fifo:
        fs::remove(file);
        EXPECT_EQ(::mkfifo(file.c_str(), 0644), 0);
        return {};
      case Damage::DevZero:
        fs::remove(file);
        fs::create_symlink("/dev/zero", file);
        return {};
      case Damage::OverTheLimit:
        EXPECT_EQ(::truncate(file.c_str(), static_cast<off_t>(c.limit + 1)), 0);
        return {};
      case Damage::BackslashName:
        EXPECT_TRUE(WriteFile(file.parent_path() / "a\\..\\..\\..\\Escape.tex", original));
        return original;
    }
    EXPECT_TRUE(Core::WriteStringToFile(damaged, file.string()));
    return damaged;
  }

  void Start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (project / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, project.c_str());
    std::string program = QUOR_PELVANE_PATH;
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::string Output() const { return Core::ReadFileToString((project / "output.txt").string()).text; }
  // Waits until the output holds `text` (true) or the program has ended or the time is up.
  bool WaitForOutput(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kTimeLimit;
    while (std::chrono::steady_clock::now() < end) {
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
  // Waits for the program to end: its exit code, or -1 when it was killed or did not end in time.
  int WaitForExit() {
    const auto end = std::chrono::steady_clock::now() + kTimeLimit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // The file and its backups, in name order.
  std::vector<fs::path> Places(const fs::path& file) const {
    std::vector<fs::path> places{file};
    for (int n = 1; n <= Core::kBackupNames; ++n) places.push_back(file.string() + ".bak" + (n == 1 ? "" : std::to_string(n)));
    return places;
  }

  fs::path sandbox;  // holds only the project: anything else was written outside it
  fs::path project;
  pid_t pid = 0;
};

TEST_P(DamagedProjectTest, StartsLogsKeepsTheBytesAndWritesNothingOutside) {
  const DamageCase& c = GetParam();
  const fs::path file = project / c.file;
  const std::string damaged = Spoil();
  const Entry before = EntryAt(file);
  ASSERT_TRUE(before.exists);

  Start();
  ASSERT_TRUE(WaitForOutput("Engine Initialized!")) << Output();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << Output();
  const std::string output = Output();

  // The log names the damaged file (or, for the odd name, says it is skipped).
  if (c.damage == Damage::BackslashName) {
    EXPECT_NE(output.find("Skipped \""), std::string::npos) << output;
  } else if (c.damage == Damage::ByteOrderMark) {
    EXPECT_EQ(output.find(c.file + "\" is not read"), std::string::npos) << output;
    EXPECT_EQ(output.find(c.file + "\" was not read whole"), std::string::npos) << output;
    EXPECT_FALSE(EntryAt(file.string() + ".bak").exists) << "a file read whole needs no backup";
  } else {
    EXPECT_NE(output.find(c.file), std::string::npos) << output;
  }

  // The damaged bytes are still there: in place, or kept beside it under a backup name.
  if (c.damage != Damage::ByteOrderMark) {
    bool kept = false;
    for (const fs::path& place : Places(file)) {
      const Entry now = EntryAt(place);
      if (!now.exists || now.inode != before.inode) continue;
      kept = damaged.empty() ? now.mode == before.mode && now.size == before.size
                             : Core::ReadFileToString(place.string()).text == damaged;
      if (kept) break;
    }
    EXPECT_TRUE(kept) << c.file;
  }

  // Nothing outside the project, and nothing beside "Assets" but the program's own files (its
  // output, the editor's layout, the compiled scripts).
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(sandbox)) outside.push_back(e.path().filename().string());
  EXPECT_EQ(outside, std::vector<std::string>{"project"});
  for (const auto& e : fs::directory_iterator(project)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "Assets" || name == "output.txt" || name == "imgui.ini" || name == "QuorScripts.dll") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedProjectTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
