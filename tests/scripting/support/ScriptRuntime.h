// Test helpers of the scripting tests: the one Mono runtime of the test program, and temporary
// projects that hold the fixture assembly.
//
// Mono starts once per process, so every test of the program shares one runtime: it is started
// on first use with the engine's internal calls and the test probes ("QuorTest.Probe::Twice",
// "QuorTest.Probe::Throws") registered, kept when a scripting system shuts down, and stopped when
// the program's tests are over.
#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../resources/support/AssetsFolder.h"
#include "core/Types.h"
#include "ecs/EcsContext.h"

namespace TestSupport {

// Starts the shared runtime unless it runs; true when it runs.
bool SharedRuntime();

// The fixture assembly CMake built from tests/scripting/fixtures with the engine-side sources.
std::string FixtureAssemblyPath();
// The second build: tests/scripting/fixtures_v2 with the engine-side sources.
std::string FixtureV2AssemblyPath();
// The engine-side C# sources in the source tree.
std::string EngineSourceFolder();

// A temporary project folder made the working folder, holding the fixture assembly as
// "QuorScripts.dll"; with `load`, the scripts are loaded (the editor hidden: no build).
class ScriptProject : public AssetsFolder {
public:
  explicit ScriptProject(bool load = true);
  // Unloads the scripts, then leaves and removes the folder.
  ~ScriptProject();
  // Rebuilds (editor shown) or reloads (hidden) the scripts in this folder.
  void Compile(bool editorShown);
  // Puts the assembly at `path` in place of "QuorScripts.dll" and loads it as a reload does:
  // the scripts are loaded anew and the assembly generation goes up by one.
  void Reload(const std::string& path);
};

// A test with a script project and a world with the engine's type table, which the scripting
// link points at while the test runs.
class ScriptWorldTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new entity named `name` with a Transform.
  u64 Create(const std::string& name = "Entity");
  // A new entity without components.
  u64 CreateBare(const std::string& name = "Entity");

  std::unique_ptr<ScriptProject> project;
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
};

}  // namespace TestSupport
