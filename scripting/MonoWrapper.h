// The script runtime host: the engine's layer over the embedded Mono runtime.
//
// One runtime per process: StartRuntime sets the folders, checks that the runtime's class
// library is there and creates the root domain "Root"; the scripts live in a child application
// domain "MonoAppDomain" holding "QuorScripts.dll", which CompileScripts rebuilds (while the
// editor is shown) and reloads. Everything the rest of the engine does with C# goes through here:
// finding classes and methods, making objects, calling methods, converting strings.
//
// Folders (relative to the working folder): "Mono/lib" (the folder holding
// "mono/4.5/mscorlib.dll"), "Mono/etc" (holding "mono/config") and the compiler "Mono/bin/mcs",
// each taken when it exists; otherwise Debian's runtime (its library folder, "/etc") and "mcs"
// on the PATH. The engine-side C# sources (the classes of namespace "Quor" that the engine names)
// are built with the project's scripts; CMake copies them beside the program.
//
// Safety rules kept by every function here:
// - A runtime whose class library is missing is never started (Mono would end the process): the
//   error "Failed to initialize Mono Root domain" is logged and every call below does nothing,
//   finds nothing and makes nothing.
// - No C# exception ends the process: every invocation passes an exception slot, and a thrown
//   exception is logged with its text and stack as an error on "APP".
// - Compiler output and C# text are logged as arguments ("{0}"), never as format strings.
//
// Main thread only (the scripting systems, the scene code and the editor run there); a thread
// that makes an object attaches itself to the script domain first.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/object.h>

#include "core/Types.h"

namespace Quor {

namespace MonoWrapper {

// The process-wide values of the host.
extern MonoDomain* scriptDomain;  // the application domain holding the scripts; null when none
extern MonoImage* scriptImage;    // the image of "QuorScripts.dll"; null when none is loaded
extern u32 assemblyGeneration;    // reloads so far: raised once after every reload, not the first build

// Fixed names of the host.
inline constexpr const char* kRootDomainName = "Root";
inline constexpr const char* kRuntimeVersion = "v4.0.30319";
inline constexpr const char* kAppDomainName = "MonoAppDomain";
inline constexpr const char* kAssemblyFile = "QuorScripts.dll";
inline constexpr const char* kNamespace = "Quor";
inline constexpr const char* kBehaviourClass = "MonoBehaviour";
inline constexpr const char* kScriptsFolder = "Assets/Scripts";
// Folder beside the program that holds the engine-side C# sources.
inline constexpr const char* kEngineSourceFolderName = "QuorEngineScripts";
// The longest piece of compiler output logged as one line (the rest follows in the next piece).
inline constexpr std::size_t kCompilerPieceLength = 255;
// How long a build may take before the compiler is stopped (a build takes about a second).
inline constexpr std::chrono::milliseconds kDefaultCompileTimeLimit{120000};

// Where the runtime and the compiler are taken from.
struct RuntimeFolders {
  std::string lib;       // folder holding "mono/4.5/mscorlib.dll"
  std::string etc;       // folder holding "mono/config"
  std::string compiler;  // the C# compiler (a path, or a name looked for on the PATH)
};

// The working folder's "Mono/lib", "Mono/etc" and "Mono/bin/mcs", each when it exists, else
// Debian's runtime and "mcs".
RuntimeFolders FindRuntimeFolders();
// Where mscorlib must be for `libFolder` to hold a usable runtime.
std::string CorlibPath(const std::string& libFolder);

// Runtime start, once per process: the folders, the check for the class library, the runtime
// configuration, the root domain (the main thread is attached). True when the runtime runs
// (also when it was started before). False, logged, when the class library is missing or the
// runtime was stopped before (Mono cannot start twice in a process): scripting then stays off.
bool StartRuntime();
// Runtime stop: UnloadScriptDomain, then the runtime's own clean-up (which stops its threads). Final.
void StopRuntime();
// True between a successful StartRuntime and StopRuntime.
bool RuntimeRunning();
// With `keep` set, ScriptingSystem::Shutdown leaves the runtime up (it only unloads the
// scripts) so that another engine in the same process can use it; test programs that run
// several engines set it and stop the runtime themselves before they exit.
void KeepRuntimeForProcess(bool keep);
bool RuntimeKeptForProcess();

// The live "is the editor shown?" question that decides whether CompileScripts runs the
// compiler (the scripting system installs the engine's flag; unset reads as hidden).
void SetEditorShownQuery(std::function<bool()> query);
bool EditorShown();
// The folder of the engine-side C# sources (default: beside the program); tests point it
// elsewhere.
void SetEngineSourceFolder(std::string folder);
const std::string& EngineSourceFolder();

// The time limit of a build (tests shorten it); a compiler still running then is stopped, the
// build counts as failed and the assembly on disk is loaded.
void SetCompileTimeLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds CompileTimeLimit();

// Unloads the current scripts, builds them when the editor is shown (logging the compiler's
// output), and loads "QuorScripts.dll" into a new script domain. The compiler gets an argument
// vector, never a shell: every regular ".cs" file below "Assets/Scripts" (sorted; a FIFO, device
// or oversized file of that name is left out with a warning, as it would hang the compiler), the
// engine-side sources, "-unsafe -t:library -out:QuorScripts.dll".
void CompileScripts();
// Closes the script image, unloads the script domain when it is not the root domain, and runs a
// full collection. Every object of the old domain is gone afterwards.
void UnloadScriptDomain();
// Counts every unload of a script domain (also the first build's and the one at stop): objects
// and GC handles of an older count are gone. Internal; MonoInstance keeps it with its handle.
u32 DomainEpoch();

// Makes the script domain the calling thread's domain, attaching the thread to the runtime when
// it is not yet. A thread already in the script domain is left alone: under the runtime's hybrid
// suspend an embedding thread waits in the GC-safe state, and mono_thread_attach's path for an
// attached thread takes runtime locks without leaving that state, which aborts the process when
// such a lock is contended ("Cannot transition thread ... from STATE_BLOCKING with DO_BLOCKING").
void EnterScriptDomain();
// The class of that name in namespace `ns` of the script image; null when none (no image).
MonoClass* GetClass(const std::string& className, const std::string& ns);
// A new object of the class, its default constructor run (a throwing constructor is logged and
// gives null). The thread is attached to the script domain first. Not pinned.
MonoObject* CreateObject(const std::string& className, const std::string& ns);
// Runs the parameterless constructor of `object`'s class (when it has one) with an exception
// slot; false, logged, when it threw.
bool RunConstructor(MonoObject* object);
// The method `methodName` declared by class `className` of namespace "Quor" (whatever `ns`
// says), found with the description "<ns>.<class>:<method>"; null when there is none.
MonoMethod* FindMethod(const std::string& className, const std::string& methodName,
                       const std::string& ns);
// The text of a C# string in UTF-8; empty for null. The runtime's buffer is freed.
std::string ToStdString(MonoString* text);
// A C# string made in the root domain; null when the runtime does not run.
MonoString* NewString(const std::string& text);

// Invokes `method` on `object` (null for a static method) with `args`, with an exception slot:
// a thrown exception is logged as an error on "APP" with its text and stack, and null returned.
MonoObject* Invoke(MonoMethod* method, void* object, void** args);
// The same, telling a thrown exception (false, logged) from a call that returned nothing (true);
// the result goes to `result` when given.
bool TryInvoke(MonoMethod* method, void* object, void** args, MonoObject** result = nullptr);
// The call pattern of script methods: the method `methodName` declared on "MonoBehaviour" is
// resolved to `object`'s override (or the base body) and invoked. False when MonoBehaviour
// declares no such method or the call threw. The resolution is done once per script class and
// name and kept until the script domain is unloaded.
// A method without parameters that returns nothing (every lifecycle method but the contact
// ones) is called through its unmanaged entry point rather than the generic invoke.
bool CallVirtual(MonoObject* object, const char* methodName, void** args);

// While it lives, the calling thread stays in the runtime's managed state (the state in which it
// may touch managed objects). The runtime switches a thread into that state and out again around
// every call from native code; a pass that makes thousands of script calls opens one of these so
// the calls in it skip both switches. Inside, nothing may wait on another thread for long without
// going through the runtime. Main thread, as a local object (it marks its frame on the stack);
// nests; does nothing while the runtime does not run.
class ManagedRegion {
public:
  ManagedRegion();
  ~ManagedRegion();
  ManagedRegion(const ManagedRegion&) = delete;
  ManagedRegion& operator=(const ManagedRegion&) = delete;

private:
  void* m_Cookie = nullptr;  // the runtime's note of the state to go back to; null: nothing to undo
  void** m_Mark = nullptr;   // the opening frame's place on the stack, handed to the runtime
  bool m_Entered = false;    // the region was entered
};

}  // namespace MonoWrapper

// The build step of the host (the free function the scripting systems and the reload call).
inline void CompileScripts() { MonoWrapper::CompileScripts(); }

}  // namespace Quor
