// Test helpers of the scripting tests: the one Mono runtime of the test program, and temporary
// projects that hold the fixture assembly.
//
// Mono starts once per process, so every test of the program shares one runtime: it is started
// on first use with the engine's internal calls and the test probes ("QuorTest.Probe::Twice",
// "QuorTest.Probe::Throws") registered, kept when a scripting system shuts down, and stopped when
// the program's tests are over.
#pragma once
#include <string>

#include "../../resources/support/AssetsFolder.h"

namespace TestSupport {

// Starts the shared runtime unless it runs; true when it runs.
bool SharedRuntime();

// The fixture assembly CMake built from tests/scripting/fixtures with the engine-side sources.
std::string FixtureAssemblyPath();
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
};

}  // namespace TestSupport
