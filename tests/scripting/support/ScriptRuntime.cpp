// The shared runtime of the scripting test program and its temporary script projects.
#include "ScriptRuntime.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "scripting/MonoWrapper.h"
#include "scripting/api/InternalCalls.h"

namespace TestSupport {

namespace {

f32 Twice(f32 x) { return 2.0f * x; }
f32 Throws(f32) { throw std::runtime_error("probe failure"); }

// Stops the runtime after the last test (the runtime cannot be stopped and started again).
class RuntimeEnvironment final : public ::testing::Environment {
public:
  void TearDown() override { Quor::MonoWrapper::StopRuntime(); }
};

[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace

bool SharedRuntime() {
  if (Quor::MonoWrapper::RuntimeRunning()) return true;
  Quor::MonoWrapper::KeepRuntimeForProcess(true);
  Quor::MonoWrapper::SetEngineSourceFolder(EngineSourceFolder());
  if (!Quor::MonoWrapper::StartRuntime()) return false;
  Quor::RegisterInternalCalls();
  Quor::AddInternalCall<&Twice>("Twice", "Probe", "QuorTest");
  Quor::AddInternalCall<&Throws>("Throws", "Probe", "QuorTest");
  return true;
}

std::string FixtureAssemblyPath() { return QUOR_FIXTURE_ASSEMBLY; }
std::string EngineSourceFolder() { return QUOR_ENGINE_CS_FOLDER; }

ScriptProject::ScriptProject(bool load) {
  SharedRuntime();
  std::filesystem::copy_file(FixtureAssemblyPath(), project / "QuorScripts.dll",
                             std::filesystem::copy_options::overwrite_existing);
  if (load) Compile(false);
}

ScriptProject::~ScriptProject() { Quor::MonoWrapper::UnloadScriptDomain(); }

void ScriptProject::Compile(bool editorShown) {
  Quor::MonoWrapper::SetEditorShownQuery([editorShown] { return editorShown; });
  Quor::CompileScripts();
  Quor::MonoWrapper::SetEditorShownQuery({});
}

}  // namespace TestSupport
