// The script runtime host: the build and its log, sources that are no regular files, the build's
// time limit, loading "QuorScripts.dll" with the editor hidden, class and method lookup, the
// virtual call pattern, C# exceptions, the reload of a changed source (also on the per-frame
// call path), the registration of the internal calls and their guard, and a runtime whose class
// library is missing.
#include "scripting/MonoWrapper.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/tokentype.h>

#include "../core/support/LogCapture.h"
#include "platform/Process.h"
#include "scripting/api/InternalCalls.h"
#include "support/ScriptRuntime.h"

namespace {

using Quor::MonoWrapper::CallVirtual;
using Quor::MonoWrapper::CreateObject;
using Quor::MonoWrapper::FindMethod;
using Quor::MonoWrapper::GetClass;

// A static int field of a fixture class.
int StaticInt(const char* className, const char* field) {
  // A missing class gives -1, a value that no counter in these tests is expected to have.
  MonoClass* klass = GetClass(className, "Quor");
  if (klass == nullptr) return -1;
  MonoClassField* f = mono_class_get_field_from_name(klass, field);
  int value = -1;
  // Static fields live per domain, so the vtable is taken for the current one. After a reload the
  // same field is a new variable with its initial value.
  mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), f, &value);
  return value;
}

// Calls a static method of one float argument and returns its float result (-1 when it gave none).
f32 CallStaticFloat(const char* ns, const char* className, const char* method, f32 argument) {
  // The namespace is a parameter because the probes live outside "Quor". The 1 selects the
  // overload by its number of parameters.
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, ns, className);
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, 1) : nullptr;
  // A float is a value type, so Mono expects the address of the argument here and returns the
  // result boxed.
  void* args[1] = {&argument};
  MonoObject* result = Quor::MonoWrapper::Invoke(m, nullptr, args);
  return result != nullptr ? *static_cast<f32*>(mono_object_unbox(result)) : -1.0f;
}

// Writes an executable shell script.
void WriteScript(TestSupport::ScriptProject& project, const std::string& path, const std::string& body) {
  // The first line names the interpreter, and the mode set below makes the file executable; the
  // fake compiler needs both to be started like a program.
  project.Write(path, "#!/bin/sh\n" + body);
  chmod((project.project / path).c_str(), 0755);
}

// ---- The build and its log -------------------------------------------------------------------

struct CompileLogCase {
  // It also becomes part of the test's name, so only letters, digits and underscores will do.
  const char* name;
  bool hasCompiler;      // false: no compiler anywhere
  std::string compiler;  // body of the fake "Mono/bin/mcs"
  // The whole expected log in order, each entry as level, logger and message, so one line too many
  // fails the case as well.
  std::vector<std::string> lines;
};

// It must stay above the table that uses it, because objects of one source file are initialised in
// the order they are defined.
const std::string k300(300, 'x');

// The success line is expected only from a compiler that prints nothing and exits with 0; any
// output takes its place as warnings. A long line is cut into pieces of at most 255 characters, so
// 300 gives 255 and 45. Without a compiler even the opening line is missing.
const CompileLogCase kCompileLogCases[] = {
    {"Silence", true, "exit 0\n", {"info APP: Compiling Mono scripts... ", "info APP: Mono script compilation successful!"}},
    {"OneLine", true, "echo 'Foo.cs(1,1): warning CS0168: unused'\n",
     {"info APP: Compiling Mono scripts... ", "warning APP: Foo.cs(1,1): warning CS0168: unused"}},
    {"LongLine", true, "printf '" + k300 + "\\n'\n",
     {"info APP: Compiling Mono scripts... ", "warning APP: " + std::string(255, 'x'),
      "warning APP: " + std::string(45, 'x')}},
    {"Braces", true, "echo '{}'\n", {"info APP: Compiling Mono scripts... ", "warning APP: {}"}},
    {"SilentFailure", true, "exit 1\n", {"info APP: Compiling Mono scripts... ", "warning APP: Mono script compilation failed"}},
    {"NoCompiler", false, "", {"warning APP: Mono script compilation failed"}},
};

// The fixture holds no state of its own; each case builds its own project in the test body.
class CompileLogTest : public ::testing::TestWithParam<CompileLogCase> {};

TEST_P(CompileLogTest, TheCompilersOutputIsLoggedPieceByPieceAndTheDllOnDiskStillLoads) {
  const CompileLogCase& c = GetParam();
  // With false the test makes the first build itself, after the fake compiler is in place and the
  // log is being captured.
  TestSupport::ScriptProject project(false);
  // PATH is copied into a string because setenv may invalidate the pointer that getenv returned.
  // The null check is needed since a string cannot be built from a null pointer.
  std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  if (c.hasCompiler) {
    WriteScript(project, "Mono/bin/mcs", c.compiler);
  } else {
    setenv("PATH", "", 1);  // no "mcs" anywhere
  }
  Support::LogCapture log("%l %n: %v");
  project.Compile(true);
  // The environment belongs to the whole process, so PATH goes back before anything else can
  // depend on it.
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(log.Lines(), c.lines);
  EXPECT_NE(Quor::MonoWrapper::scriptImage, nullptr);  // the fixture assembly, untouched
}

// The generator names each test after its case, so a failure reads as "LongLine" and not as an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, CompileLogTest, ::testing::ValuesIn(kCompileLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MonoWrapper, WithTheEditorHiddenNoCompilerRunsNothingIsLoggedAndTheDllOnDiskLoads) {
  TestSupport::ScriptProject project(false);
  // This compiler would leave a file behind if it were run. That proves more than the empty log
  // does, since a silent run might log nothing either.
  WriteScript(project, "Mono/bin/mcs", "touch ran\n");
  Support::LogCapture log("%l %n: %v");
  project.Compile(false);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(project.Exists("ran"));
  ASSERT_NE(Quor::MonoWrapper::scriptImage, nullptr);
  EXPECT_NE(GetClass("Counter", "Quor"), nullptr);
  EXPECT_EQ(GetClass("Nope", "Quor"), nullptr);
}

// ---- Lookups and calls ------------------------------------------------------------------------

TEST(MonoWrapper, AnOverrideRunsABaseBodyRunsForAClassWithoutOneAndAnUndeclaredNameCallsNothing) {
  TestSupport::ScriptProject project;
  MonoObject* counter = CreateObject("Counter", "Quor");
  MonoObject* inherits = CreateObject("InheritsBody", "Quor");
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(inherits, nullptr);
  // The counters are static, so the test notes them first and compares differences, without
  // relying on their starting values.
  const int updates = StaticInt("Counter", "updates");
  const int bodies = StaticInt("WithBody", "bodyCalls");

  // The name is looked up on MonoBehaviour and the call goes to the object's own class. Counter
  // runs its override, while InheritsBody has none and runs the body in WithBody.
  EXPECT_TRUE(CallVirtual(counter, "Update", nullptr));
  EXPECT_TRUE(CallVirtual(inherits, "Update", nullptr));
  // The counter checked below must stay at 0, which shows that the name was turned down and not
  // merely reported as failed.
  EXPECT_FALSE(CallVirtual(counter, "Jump", nullptr));  // not declared on MonoBehaviour
  EXPECT_FALSE(CallVirtual(nullptr, "Update", nullptr));

  EXPECT_EQ(StaticInt("Counter", "updates"), updates + 1);
  EXPECT_EQ(StaticInt("WithBody", "bodyCalls"), bodies + 1);
  EXPECT_EQ(StaticInt("Counter", "jumps"), 0);
  EXPECT_NE(FindMethod("MonoBehaviour", "Update", "Quor"), nullptr);
  EXPECT_EQ(FindMethod("MonoBehaviour", "Jump", "Quor"), nullptr);
  EXPECT_EQ(FindMethod("Missing", "Update", "Quor"), nullptr);
}

TEST(MonoWrapper, AThrowingUpdateOrConstructorIsLoggedWithItsTextAndTheProcessGoesOn) {
  TestSupport::ScriptProject project;
  // The capture starts after the project is ready, so the exact count of two lines covers the two
  // exceptions alone.
  Support::LogCapture log("%l %n: %v");
  MonoObject* thrower = CreateObject("ThrowsInUpdate", "Quor");
  ASSERT_NE(thrower, nullptr);
  EXPECT_FALSE(CallVirtual(thrower, "Update", nullptr));
  EXPECT_EQ(CreateObject("ThrowsInConstructor", "Quor"), nullptr);

  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // rfind with position 0 tests for a prefix, which leaves the stack text after it free. The
  // braces in the message must come out unchanged, so the exception text is logged as data and not
  // as a format string.
  EXPECT_EQ(lines[0].rfind("error APP: System.InvalidOperationException: update failed {0}", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("Quor.ThrowsInUpdate.Update"), std::string::npos) << lines[0];  // the stack
  EXPECT_EQ(lines[1].rfind("error APP: System.InvalidOperationException: constructor failed", 0), 0u) << lines[1];
  // An exception that was caught must leave nothing behind that would stop the next call.
  EXPECT_TRUE(CallVirtual(CreateObject("Counter", "Quor"), "Update", nullptr));
}

TEST(MonoWrapper, WithoutAnImageNothingIsFoundMadeOrCalled) {
  TestSupport::ScriptProject project;
  Quor::MonoWrapper::UnloadScriptDomain();
  EXPECT_EQ(Quor::MonoWrapper::scriptImage, nullptr);
  EXPECT_EQ(GetClass("Counter", "Quor"), nullptr);
  EXPECT_EQ(CreateObject("Counter", "Quor"), nullptr);
  EXPECT_EQ(FindMethod("MonoBehaviour", "Update", "Quor"), nullptr);
  // An unload with nothing loaded (the root domain current) unloads nothing.
  const u32 epoch = Quor::MonoWrapper::DomainEpoch();
  Quor::MonoWrapper::UnloadScriptDomain();
  EXPECT_EQ(Quor::MonoWrapper::DomainEpoch(), epoch);
}

TEST(MonoWrapper, StringsGoBothWaysAsUtf8) {
  TestSupport::ScriptProject project;
  // The text has 9 characters but 11 bytes in UTF-8, so a conversion that took one for the other
  // would cut the end off, and the braces would show any formatting on the way.
  const std::string text = "Grüße {0}";
  EXPECT_EQ(Quor::MonoWrapper::ToStdString(Quor::MonoWrapper::NewString(text)), text);
  EXPECT_EQ(Quor::MonoWrapper::ToStdString(nullptr), "");
}

// ---- Reload -------------------------------------------------------------------------------------

std::string VersionSource(const char* version) {
  // Only the returned literal differs between versions. Class and method stay the same, so a new
  // answer can come only from the newly loaded assembly.
  return std::string("namespace Quor { public class Version : MonoBehaviour { public static string Get() { return \"") +
         version + "\"; } } }\n";
}

std::string CallVersion() {
  // The method is looked up on every call, because a pointer kept from before a rebuild would
  // belong to an image that has been unloaded. A string is a reference type, so the result is cast
  // and not unboxed.
  MonoMethod* get = FindMethod("Version", "Get", "Quor");
  return Quor::MonoWrapper::ToStdString(reinterpret_cast<MonoString*>(Quor::MonoWrapper::Invoke(get, nullptr, nullptr)));
}

TEST(MonoWrapper, AChangedSourceAnswersWithItsNewBodyAfterARebuild) {
  TestSupport::ScriptProject project(false);
  project.Write("Assets/Scripts/Version.cs", VersionSource("v1"));
  project.Compile(true);
  EXPECT_EQ(CallVersion(), "v1");
  project.Write("Assets/Scripts/Version.cs", VersionSource("v2"));
  project.Compile(true);
  EXPECT_EQ(CallVersion(), "v2");
  // The engine-side classes come with every build, and the test probes still answer.
  EXPECT_NE(GetClass("MonoBehaviour", "Quor"), nullptr);
}

TEST(MonoWrapper, AnUpdateAfterARebuildRunsTheRebuiltBody) {
  TestSupport::ScriptProject project(false);
  // Both rounds use the same class and method names; a method kept from the first round would
  // therefore go unnoticed except through the text it appends.
  for (const std::string version : {"1", "2"}) {
    project.Write("Assets/Scripts/Stamp.cs",
                  "namespace Quor { public class Stamp : MonoBehaviour { public static string seen = \"\";"
                  " public static string Seen() { return seen; }"
                  " public override void Update() { seen += \"" + version + "\"; } } }\n");
    project.Compile(true);
    MonoObject* stamp = CreateObject("Stamp", "Quor");
    ASSERT_NE(stamp, nullptr);
    EXPECT_TRUE(CallVirtual(stamp, "Update", nullptr));
    // The second call on the same object also covers whatever the first may have stored for later
    // frames.
    EXPECT_TRUE(CallVirtual(stamp, "Update", nullptr));
    MonoObject* seen = Quor::MonoWrapper::Invoke(FindMethod("Stamp", "Seen", "Quor"), nullptr, nullptr);
    // The rounds give "11" and "22". Static fields start afresh in the new domain, so "1122" would
    // mean that the old one had survived, and "11" in round two that the old body still ran.
    EXPECT_EQ(Quor::MonoWrapper::ToStdString(reinterpret_cast<MonoString*>(seen)), version + version);
  }
}

TEST(MonoWrapper, AFailingBuildLogsTheErrorsAndKeepsTheLastGoodDll) {
  TestSupport::ScriptProject project(false);
  project.Write("Assets/Scripts/Version.cs", VersionSource("v1"));
  project.Compile(true);
  // The member has a type but no name, a syntax error that makes the compiler fail.
  project.Write("Assets/Scripts/Version.cs", "namespace Quor { public class Version : MonoBehaviour { int } }\n");
  // The capture starts after the good build, so the count of 0 success lines below speaks for the
  // failing build alone.
  Support::LogCapture log("%l %n: %v");
  project.Compile(true);
  EXPECT_EQ(CallVersion(), "v1");
  // Single messages are counted, because the compiler's own error text lies between them and can
  // vary.
  EXPECT_EQ(log.Count("warning APP: Mono script compilation failed"), 1);
  EXPECT_EQ(log.Count("info APP: Mono script compilation successful!"), 0);
}

TEST(MonoWrapper, ASourceThatIsNoRegularFileIsLeftOutOfTheBuildWithAWarningAndTheRestBuilds) {
  TestSupport::ScriptProject project(false);
  project.Write("Assets/Scripts/Version.cs", VersionSource("v1"));
  // The exact log below has no line about this file: a file that is no C# source is passed over
  // silently, while the FIFO with its .cs ending earns a warning.
  project.Write("Assets/Scripts/Source/Readme.txt", "not a source");
  // This is asserted, since without the FIFO the rest of the test would prove nothing.
  ASSERT_EQ(mkfifo((project.project / "Assets/Scripts/Source/Pipe.cs").c_str(), 0644), 0);
  Support::LogCapture log("%l %n: %v");
  project.Compile(true);  // a compiler opening the FIFO would wait for a writer for ever
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "warning APP: Script source Assets/Scripts/Source/Pipe.cs is not built: it is a FIFO, "
                             "not a regular file",
                             "info APP: Compiling Mono scripts... ", "info APP: Mono script compilation successful!"}));
  EXPECT_EQ(CallVersion(), "v1");
}

TEST(MonoWrapper, ACompilerPastTheTimeLimitIsStoppedTheBuildFailsAndTheDllOnDiskLoads) {
  TestSupport::ScriptProject project(false);
  // The compiler's own child keeps the output open too: both are stopped.
  WriteScript(project, "Mono/bin/mcs", "echo working\nsleep 30 &\nsleep 30\n");
  // The limit is shared by the whole process, so it is saved here and put back before the checks.
  const std::chrono::milliseconds saved = Quor::MonoWrapper::CompileTimeLimit();
  Quor::MonoWrapper::SetCompileTimeLimit(std::chrono::milliseconds(300));
  Support::LogCapture log("%l %n: %v");
  // A steady clock does not jump when the system time is adjusted.
  const auto start = std::chrono::steady_clock::now();
  project.Compile(true);
  const auto took = std::chrono::steady_clock::now() - start;
  Quor::MonoWrapper::SetCompileTimeLimit(saved);
  // The bound lies well between the 300 ms limit and the 30 s sleeps. It leaves room for a slow
  // machine, yet fails if the build waits for either sleep to end.
  EXPECT_LT(took, std::chrono::seconds(10));
  // What the compiler printed before it was stopped is still logged, ahead of the failure.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "info APP: Compiling Mono scripts... ", "warning APP: working",
                             "warning APP: Mono script compilation failed: the compiler was stopped after 300 ms"}));
  EXPECT_NE(GetClass("Counter", "Quor"), nullptr);  // the fixture assembly, untouched
}

// ---- Internal calls ---------------------------------------------------------------------------

// The implementation flag of a method bound to a native function (ECMA-335 MethodImplAttributes).
constexpr uint32_t kInternalCallImpl = 0x1000;

// "Quor.<Class>::<Method>" of every method of namespace `ns` in the image that is implemented
// by an internal call.
std::set<std::string> DeclaredInternalCalls(MonoImage* image, const std::string& ns,
                                            std::vector<MonoMethod*>* methods = nullptr) {
  // Overloads share one entry in the set, while the optional vector receives each method
  // separately.
  std::set<std::string> names;
  const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
  const int rows = mono_table_info_get_rows(types);
  // Metadata rows count from 1 in tokens but from 0 here, hence the i + 1 below. Row 0 is the
  // pseudo class for global members and is skipped, so the first token asked for is 0x02000002.
  for (int i = 1; i < rows; ++i) {
    MonoClass* klass = mono_class_get(image, static_cast<uint32_t>(i + 1) | MONO_TOKEN_TYPE_DEF);
    if (klass == nullptr || ns != mono_class_get_namespace(klass)) continue;
    // Mono keeps its position in this pointer, and null means the start, so each class needs a
    // fresh one.
    void* iter = nullptr;
    while (MonoMethod* m = mono_class_get_methods(klass, &iter)) {
      uint32_t implFlags = 0;
      // The function returns the ordinary method flags; the implementation flags come only through
      // the out parameter.
      mono_method_get_flags(m, &implFlags);
      if ((implFlags & kInternalCallImpl) == 0) continue;
      names.insert(ns + "." + mono_class_get_name(klass) + "::" + mono_method_get_name(m));
      if (methods != nullptr) methods->push_back(m);
    }
  }
  return names;
}

TEST(InternalCalls, TheRegisteredNamesAreExactlyTheEngineSideInternalCallsAndEachResolvesToItsFunction) {
  TestSupport::ScriptProject project;
  std::vector<MonoMethod*> methods;
  const std::set<std::string> declared = DeclaredInternalCalls(Quor::MonoWrapper::scriptImage, "Quor", &methods);
  std::set<std::string> registered;
  for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
    if (call.name.rfind("Quor.", 0) == 0) {
      // insert reports false for a name already in the set, so a double registration is caught
      // here, where comparing the two sets could not show it.
      EXPECT_TRUE(registered.insert(call.name).second) << call.name;
    }
  }
  // Equality works both ways: it fails for a C# declaration without a native function and for a
  // registered name that no C# class declares.
  EXPECT_EQ(registered, declared);

  for (MonoMethod* m : methods) {
    const std::string name = std::string("Quor.") + mono_class_get_name(mono_method_get_class(m)) +
                             "::" + mono_method_get_name(m);
    const void* expected = nullptr;
    for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
      if (call.name == name) expected = call.function;
    }
    // This asks the runtime itself, so it also covers the step from the registered list to what a
    // script call really reaches.
    EXPECT_EQ(mono_lookup_internal_call(m), expected) << name;
  }
}

// The whole API: every class with its number of calls, in registration order: 318 registrations
// over 27 classes.
TEST(InternalCalls, EachClassRegistersItsWholeSetInTheOrderOfTheApi) {
  // The list of registrations needs only the runtime, so no script project is built here.
  TestSupport::SharedRuntime();
  const std::vector<std::pair<std::string, std::size_t>> api = {
      {"Vector3", 2}, {"Vector2", 2}, {"Color", 2}, {"Quaternion", 2}, {"Rigidbody", 25},
      {"MeshRenderer", 12}, {"AudioSource", 17}, {"Light", 8}, {"Camera", 26}, {"Transform", 30},
      {"SpringJoint", 16}, {"Line", 10}, {"UIText", 10}, {"UIElement", 8}, {"Animator", 10},
      {"AIBTree", 12}, {"ParticleEmitter", 7}, {"CatmullRomSpline3D", 4}, {"UIButton", 8},
      {"UICheckbox", 8}, {"UISlider", 16}, {"Debug", 3}, {"Input", 22}, {"Time", 4},
      {"SceneManager", 3}, {"Settings", 14}, {"MonoBehaviour", 37}};
  // Neighbouring calls of one class are gathered into a run. A class registered in two separate
  // places would appear twice and fail the comparison, which a map keyed by name would hide.
  std::vector<std::pair<std::string, std::size_t>> registered;  // class runs in registration order
  for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
    if (call.name.rfind("Quor.", 0) != 0) continue;
    // For "Quor.Vector3::GetAxis_Internal" the "::" stands at index 12, so 12 - 5 = 7 characters
    // from index 5 give "Vector3".
    const std::string klass = call.name.substr(5, call.name.find("::") - 5);
    if (registered.empty() || registered.back().first != klass) registered.push_back({klass, 0});
    ++registered.back().second;
  }
  EXPECT_EQ(registered, api);
  std::size_t total = 0;
  // The sum is taken over the table above, so a row changed by mistake also has to get past the
  // stated total.
  for (const auto& entry : api) total += entry.second;
  EXPECT_EQ(total, 318u);
  EXPECT_EQ(api.size(), 27u);
}

TEST(InternalCalls, TheValueClassesShareOneAxisGetterAndSetterAndTheQuaternionHasItsOwn) {
  TestSupport::SharedRuntime();
  auto address = [](const std::string& name) {
    for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
      if (call.name == name) return call.function;
    }
    // The cast gives both returns the type const void*, which the lambda needs for its deduced
    // return type.
    return static_cast<const void*>(nullptr);
  };
  const void* getter = address("Quor.Vector3::GetAxis_Internal");
  const void* setter = address("Quor.Vector3::SetAxis_Internal");
  // Both addresses must be real before they are compared; otherwise two missing names would count
  // as shared.
  ASSERT_NE(getter, nullptr);
  ASSERT_NE(setter, nullptr);
  EXPECT_EQ(address("Quor.Vector2::GetAxis_Internal"), getter);
  EXPECT_EQ(address("Quor.Color::GetAxis_Internal"), getter);
  EXPECT_EQ(address("Quor.Vector2::SetAxis_Internal"), setter);
  EXPECT_EQ(address("Quor.Color::SetAxis_Internal"), setter);
  EXPECT_NE(address("Quor.Quaternion::GetAxis_Internal"), getter);
  EXPECT_NE(address("Quor.Quaternion::SetAxis_Internal"), setter);
  // The eight axis accessors come first.
  const auto& calls = Quor::RegisteredInternalCalls();
  // Four value classes with a getter and a setter each make eight entries, so index 7 is the last
  // of them, and the check keeps that access in range.
  ASSERT_GE(calls.size(), 8u);
  EXPECT_EQ(calls[0].name, "Quor.Vector3::GetAxis_Internal");
  EXPECT_EQ(calls[7].name, "Quor.Quaternion::SetAxis_Internal");
}

TEST(InternalCalls, ACallStillAnswersAfterAReloadAndACppExceptionGivesTheZeroValue) {
  TestSupport::ScriptProject project;
  EXPECT_EQ(CallStaticFloat("QuorTest", "Probe", "CallTwice", 3.0f), 6.0f);
  // The probe is looked up afresh in the new domain, but nothing is registered again by this test;
  // the native functions have to stay bound across the reload.
  project.Compile(false);  // a new script domain
  EXPECT_EQ(CallStaticFloat("QuorTest", "Probe", "CallTwice", 4.0f), 8.0f);

  Support::LogCapture log("%l %n: %v");
  // The native function throws, the guard turns that into 0, and the C# code adds 1. A result of 1
  // therefore shows that the script carried on after the call; a C++ exception must not unwind
  // through managed frames.
  EXPECT_EQ(CallStaticFloat("QuorTest", "Probe", "CallThrows", 4.0f), 1.0f);  // 0 + 1
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "error APP: An engine call from C# failed and gave its zero value: probe failure"});
}

// ---- A runtime without its class library -------------------------------------------------------

TEST(MonoWrapper, AMissingClassLibraryIsLoggedWithItsPathAndTheProcessGoesOn) {
  TestSupport::AssetsFolder project;
  // The library folder exists but holds no class library, so the start has to notice the missing
  // file and not merely a missing folder.
  project.Write("Mono/lib/readme.txt", "no runtime here");
  // The failed start gets a process of its own, because Mono can be initialised only once in a
  // process and the other tests here need a working runtime.
  const Platform::ProcessResult run = Platform::RunProcess({QUOR_START_PROBE}, true);
  // If the probe never started, its exit code and output would mean nothing.
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Failed to initialize Mono Root domain: Mono/lib/mono/4.5/mscorlib.dll is missing"),
            std::string::npos)
      << run.output;
  // The probe prints this after the failed start, so together with exit code 0 it shows that the
  // program ran on to its end.
  EXPECT_NE(run.output.find("scripting is off and the program went on"), std::string::npos) << run.output;
}

}  // namespace
