// The shared runtime of the scripting test program and its temporary script projects.
#include "ScriptRuntime.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "engine/Engine.h"
#include "scene/Hierarchy.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace TestSupport {

namespace {

f32 Twice(f32 x) { return 2.0f * x; }
// Ignores its argument and throws on each call, so a script that calls it makes a C++ exception
// leave the native side of an internal call.
f32 Throws(f32) { throw std::runtime_error("probe failure"); }
// The world is read from the scripting link on each call, so the probe follows whichever world the
// running test has linked. With no world linked the result is 0.
u64 CloneEntity(u64 id) {
  Zolt::World* world = Quor::ScriptLink().world;
  return world != nullptr ? world->entityManager.CloneEntity(id) : 0;
}
void DisableEntity(u64 id) {
  if (Zolt::World* world = Quor::ScriptLink().world) Zolt::World::AddComponent<Zolt::Disabled>(world, id);
}
void MarkStatic(u64 id) {
  if (Zolt::World* world = Quor::ScriptLink().world) Zolt::World::AddComponent<Zolt::Static>(world, id);
}
// Only x changes: y and z are handed back from the current position, so SetX(id, 5) at (1, 2, 3)
// asks for (5, 2, 3). An entity without a Transform is left alone.
void SetX(u64 id, f32 x) {
  Zolt::World* world = Quor::ScriptLink().world;
  Quor::Transform* t = world != nullptr ? Zolt::World::GetComponent<Quor::Transform>(world, id) : nullptr;
  if (t != nullptr) t->SetPosition({x, t->Position.y, t->Position.z});
}
// A result of 0 can mean x is 0, the Transform is absent or no world is linked; a test that must
// tell these apart needs a nonzero x.
f32 GetX(u64 id) {
  Zolt::World* world = Quor::ScriptLink().world;
  const Quor::Transform* t = world != nullptr ? Zolt::World::GetComponent<Quor::Transform>(world, id) : nullptr;
  return t != nullptr ? t->Position.x : 0.0f;
}
// Reads the same value as GetX but finds the Transform through ResolveComponent, which is also
// given the name of the call.
f32 TransformX(u64 id) {
  const Quor::Transform* t = Quor::ResolveComponent<Quor::Transform>(id, "TransformX");
  return t != nullptr ? t->Position.x : 0.0f;
}

// Stops the runtime after the last test (the runtime cannot be stopped and started again).
class RuntimeEnvironment final : public ::testing::Environment {
public:
  void TearDown() override { Quor::MonoWrapper::StopRuntime(); }
};

// Initialising this global is what registers the environment, before the tests are run. googletest
// takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace

bool SharedRuntime() {
  if (Quor::MonoWrapper::RuntimeRunning()) return true;
  Quor::MonoWrapper::KeepRuntimeForProcess(true);
  Quor::MonoWrapper::SetEngineSourceFolder(EngineSourceFolder());
  if (!Quor::MonoWrapper::StartRuntime()) return false;
  InstallScriptCalls();  // the upper subsystems' classes, as the engine installs them
  Quor::RegisterInternalCalls();
  // The strings are the method, the class and the namespace, so this binds QuorTest.Probe::Twice.
  // They need not match the C++ name: CloneEntity is bound as Clone.
  Quor::AddInternalCall<&Twice>("Twice", "Probe", "QuorTest");
  Quor::AddInternalCall<&Throws>("Throws", "Probe", "QuorTest");
  Quor::AddInternalCall<&TransformX>("TransformX", "Resolver", "QuorTest");
  Quor::AddInternalCall<&CloneEntity>("Clone", "World", "QuorTest");
  Quor::AddInternalCall<&DisableEntity>("Disable", "World", "QuorTest");
  Quor::AddInternalCall<&MarkStatic>("MarkStatic", "World", "QuorTest");
  Quor::AddInternalCall<&SetX>("SetX", "World", "QuorTest");
  Quor::AddInternalCall<&GetX>("GetX", "World", "QuorTest");
  return true;
}

std::string FixtureAssemblyPath() { return QUOR_FIXTURE_ASSEMBLY; }
std::string FixtureV2AssemblyPath() { return QUOR_FIXTURE_V2_ASSEMBLY; }
std::string EngineSourceFolder() { return QUOR_ENGINE_CS_FOLDER; }

// The AssetsFolder base is built before this body runs, so the project folder already exists when
// the assembly is copied. With load false the file is in place but stays unloaded until Compile or
// Reload is called.
ScriptProject::ScriptProject(bool load) {
  SharedRuntime();
  std::filesystem::copy_file(FixtureAssemblyPath(), project / "QuorScripts.dll",
                             std::filesystem::copy_options::overwrite_existing);
  if (load) Compile(false);
}

ScriptProject::~ScriptProject() { Quor::MonoWrapper::UnloadScriptDomain(); }

// The query answers with the captured flag only while CompileScripts runs, then is emptied so that
// the choice does not carry over into later tests.
void ScriptProject::Compile(bool editorShown) {
  Quor::MonoWrapper::SetEditorShownQuery([editorShown] { return editorShown; });
  Quor::CompileScripts();
  Quor::MonoWrapper::SetEditorShownQuery({});
}

}  // namespace TestSupport

namespace TestSupport {

// The file is replaced first because Compile(false) loads what the folder holds at that moment.
// The generation is stepped here, after the load.
void ScriptProject::Reload(const std::string& path) {
  std::filesystem::copy_file(path, project / "QuorScripts.dll", std::filesystem::copy_options::overwrite_existing);
  Compile(false);
  ++Quor::MonoWrapper::assemblyGeneration;
}

// The link is set last because it needs the world the context has made. Only its world is filled
// in; a test that needs more copies the link and adds to it, as the walker test does with its
// scene manager.
void ScriptWorldTest::SetUp() {
  Quor::RegisterSceneReflection();
  Quor::RegisterScriptReflection();
  Quor::Hierarchy::InstallWorldHooks();
  project = std::make_unique<ScriptProject>();
  context = std::make_unique<Zolt::EcsContext>();
  context->registry.RegisterComponentTypes();
  world = context->ActiveWorld();
  Quor::ScriptingLink link;
  link.world = world;
  Quor::SetScriptLink(link);
}

// The context goes first, so components holding script instances are destroyed while the script
// domain is still loaded; resetting the project then unloads it.
void ScriptWorldTest::TearDown() {
  context.reset();
  Quor::SetScriptLink({});
  project.reset();
}

// Returns 0 when there is no base archetype. The name is stored in the Zolt::Entity component, and
// the id is returned even if that component is not found.
u64 ScriptWorldTest::CreateBare(const std::string& name) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  if (base == nullptr) return 0;
  const u64 id = base->CreateEntity(0);
  if (Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(world, id)) e->Name = name;
  return id;
}

u64 ScriptWorldTest::Create(const std::string& name) {
  const u64 id = CreateBare(name);
  Zolt::World::AddComponent<Quor::Transform>(world, id);
  return id;
}

}  // namespace TestSupport
