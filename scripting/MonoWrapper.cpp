// The script runtime host: runtime start and stop, the build of "QuorScripts.dll" with the C#
// compiler, the script domain, and the lookups, object making and calls the engine uses.
#include "scripting/MonoWrapper.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/UserFile.h"
#include "platform/Process.h"

#ifndef QUOR_MONO_LIB_DIR
#define QUOR_MONO_LIB_DIR "/usr/lib"
#endif
#ifndef QUOR_MONO_ETC_DIR
#define QUOR_MONO_ETC_DIR "/etc"
#endif

// The runtime exports these two calls of its thread-state interface, but Debian's development
// files do not install their header: entering returns a cookie for the matching exit, and both
// take the address of a stack slot of the caller's frame.
extern "C" void* mono_threads_enter_gc_unsafe_region(void** stackdata);
extern "C" void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackdata);

namespace Quor::MonoWrapper {

MonoDomain* scriptDomain = nullptr;
MonoImage* scriptImage = nullptr;
u32 assemblyGeneration = 0;

namespace {

namespace fs = std::filesystem;

bool g_Running = false;  // between a successful start and the stop
bool g_Stopped = false;  // the runtime was stopped: it cannot start again in this process
bool g_Kept = false;     // the scripting system's shutdown leaves the runtime up
u32 g_DomainEpoch = 0;   // unloads of a script domain so far
std::function<bool()> g_EditorShown;
std::string g_EngineSourceFolder;
std::chrono::milliseconds g_CompileTimeLimit = kDefaultCompileTimeLimit;

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The engine-side C# sources, sorted, so the compiler sees them in the same order every time.
std::vector<std::string> EngineSources() {
  std::vector<std::string> sources;
  std::error_code ec;
  fs::directory_iterator it(EngineSourceFolder(), ec);
  if (ec) return sources;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code fileEc;
    if (p.extension() == ".cs" && it->is_regular_file(fileEc)) sources.push_back(p.string());
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

// Logs the compiler's output the way a 256-byte line reader hands it over: each line, or each
// 255-character piece of a longer line, is one warning (without its line end).
void LogCompilerOutput(const std::string& output) {
  std::size_t pos = 0;
  while (pos < output.size()) {
    const std::size_t lineEnd = output.find('\n', pos);
    const std::size_t end = lineEnd == std::string::npos ? output.size() : lineEnd + 1;
    const std::size_t pieceEnd = std::min(end, pos + kCompilerPieceLength);
    std::string piece = output.substr(pos, pieceEnd - pos);
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
    Core::Log::App()->warn("{0}", piece);
    pos = pieceEnd;
  }
}

// True when `path` names an executable file, or a bare name found on the PATH.
bool CompilerExists(const std::string& compiler) {
  if (compiler.find('/') != std::string::npos) return IsFile(compiler);
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string list(path);
  std::size_t pos = 0;
  while (pos <= list.size()) {
    const std::size_t next = std::min(list.find(':', pos), list.size());
    const std::string folder = list.substr(pos, next - pos);
    if (!folder.empty() && IsFile(folder + "/" + compiler)) return true;
    pos = next + 1;
  }
  return false;
}

// The project's C# sources: every regular ".cs" file below "Assets/Scripts", sorted by path.
// Anything else of that name (a FIFO, a device, a link to one, a file over the size limit) would
// block or choke the compiler: it is left out with a warning.
std::vector<std::string> ProjectSources() {
  std::vector<std::string> sources;
  if (!IsFolder(kScriptsFolder)) return sources;
  Core::ForEachFileRecursive(kScriptsFolder, [&sources](const fs::path& path) {
    if (path.extension() != ".cs") return;
    const std::string file = Core::ToEnginePath(path);
    u64 size = 0;
    std::string problem;
    const int fd = Core::OpenRegularFile(file, Core::FileKinds::Script.maxBytes, size, problem);
    if (fd < 0) {
      if (!problem.empty()) Core::Log::App()->warn("Script source {0} is not built: {1}", file, problem);
      return;
    }
    ::close(fd);
    sources.push_back(file);
  });
  return sources;
}

// Runs the compiler and logs what it said. The exit status counts too: a compiler that fails
// without a word is a failure, not a success; so does one that runs past the time limit.
void BuildScripts() {
  const std::string compiler = FindRuntimeFolders().compiler;
  if (!CompilerExists(compiler)) {
    Core::Log::App()->warn("Mono script compilation failed");
    return;
  }
  std::vector<std::string> args{compiler};
  for (std::string& source : ProjectSources()) args.push_back(std::move(source));
  for (std::string& source : EngineSources()) args.push_back(std::move(source));
  args.push_back("-unsafe");
  args.push_back("-t:library");
  args.push_back(std::string("-out:") + kAssemblyFile);

  Core::Log::App()->info("Compiling Mono scripts... ");
  const Platform::ProcessResult result = Platform::RunProcess(args, true, g_CompileTimeLimit);
  if (!result.started) {
    Core::Log::App()->warn("Mono script compilation failed");
    return;
  }
  LogCompilerOutput(result.output);
  if (result.timedOut) {
    Core::Log::App()->warn("Mono script compilation failed: the compiler was stopped after {0} ms",
                           g_CompileTimeLimit.count());
  } else if (result.exitCode != 0) {
    Core::Log::App()->warn("Mono script compilation failed");
  } else if (result.output.empty()) {
    Core::Log::App()->info("Mono script compilation successful!");
  }
}

// Opens "QuorScripts.dll" in the current (script) domain; the image stays null when it cannot.
// The file is read into memory and the image made from a copy of it, rather than mapped: the
// build (or any other program) may then replace the file while its image is loaded without
// pulling pages from under the runtime.
void LoadAssembly() {
  if (!IsFile(kAssemblyFile)) return;  // nothing built yet: nothing to open
  std::error_code ec;
  const std::string fullPath = fs::absolute(kAssemblyFile, ec).string();
  const Core::FileReadResult file = Core::ReadFileToString(kAssemblyFile);
  if (!file.success || file.text.empty() || file.text.size() > 0x7fffffffu) return;
  MonoImageOpenStatus status = MONO_IMAGE_OK;
  MonoImage* image = mono_image_open_from_data_with_name(const_cast<char*>(file.text.data()),
                                                          static_cast<uint32_t>(file.text.size()), true,
                                                          &status, false, fullPath.c_str());
  if (status != MONO_IMAGE_OK || image == nullptr) {
    if (image != nullptr) mono_image_close(image);
    return;
  }
  status = MONO_IMAGE_OK;
  MonoAssembly* assembly = mono_assembly_load_from_full(image, fullPath.c_str(), &status, false);
  if (status != MONO_IMAGE_OK || assembly == nullptr) {
    mono_image_close(image);
    return;
  }
  scriptImage = image;  // the open reference is the host's, closed at the next unload
}

// The text and stack of a thrown C# exception: its ToString, called through mono_runtime_invoke.
// mono_object_to_string runs the managed ToString without first taking the thread out of the
// runtime's blocking state; rendering the stack then initialises reflection types (a frame's
// parameters, custom attributes) and Mono aborts with "Cannot transition thread ... from
// STATE_BLOCKING" as soon as a frame has parameters, as AIUpdate(float) or a collision
// callback has. mono_runtime_invoke makes that transition.
std::string ExceptionText(MonoObject* exception) {
  MonoObject* nested = nullptr;
  MonoString* text = nullptr;
  MonoMethod* const toString = mono_class_get_method_from_name(mono_get_object_class(), "ToString", 0);
  MonoMethod* const own = toString != nullptr ? mono_object_get_virtual_method(exception, toString) : nullptr;
  if (own != nullptr) text = reinterpret_cast<MonoString*>(mono_runtime_invoke(own, exception, nullptr, &nested));
  if (nested != nullptr || text == nullptr) {
    MonoClass* klass = mono_object_get_class(exception);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
  }
  return ToStdString(text);
}

}  // namespace

std::string CorlibPath(const std::string& libFolder) { return libFolder + "/mono/4.5/mscorlib.dll"; }

RuntimeFolders FindRuntimeFolders() {
  RuntimeFolders folders;
  folders.lib = IsFolder("Mono/lib") ? "Mono/lib" : QUOR_MONO_LIB_DIR;
  folders.etc = IsFolder("Mono/etc") ? "Mono/etc" : QUOR_MONO_ETC_DIR;
  folders.compiler = IsFile("Mono/bin/mcs") ? "Mono/bin/mcs" : "mcs";
  return folders;
}

bool StartRuntime() {
  if (g_Running) return true;
  if (g_Stopped) {
    Core::Log::App()->error("Failed to initialize Mono Root domain: the runtime was stopped and "
                            "cannot start again in this process");
    return false;
  }
  const RuntimeFolders folders = FindRuntimeFolders();
  const std::string corlib = CorlibPath(folders.lib);
  if (!IsFile(corlib)) {
    Core::Log::App()->error("Failed to initialize Mono Root domain: {0} is missing", corlib);
    return false;
  }
  mono_set_dirs(folders.lib.c_str(), folders.etc.c_str());
  mono_config_parse(nullptr);
  MonoDomain* root = mono_jit_init_version(kRootDomainName, kRuntimeVersion);
  if (root == nullptr) {
    Core::Log::App()->error("Failed to initialize Mono Root domain");
    return false;
  }
  g_Running = true;
  return true;
}

void StopRuntime() {
  if (!g_Running) return;
  // No separate mono_thread_cleanup first: racing the finalizer thread, it aborts the process now
  // and then ("Cannot transition thread ... from STATE_BLOCKING"); mono_jit_cleanup stops the
  // runtime's threads itself.
  UnloadScriptDomain();
  mono_jit_cleanup(mono_get_root_domain());
  g_Running = false;
  g_Stopped = true;
}

bool RuntimeRunning() { return g_Running; }
void KeepRuntimeForProcess(bool keep) { g_Kept = keep; }
bool RuntimeKeptForProcess() { return g_Kept; }

void SetEditorShownQuery(std::function<bool()> query) { g_EditorShown = std::move(query); }
bool EditorShown() { return g_EditorShown && g_EditorShown(); }

void SetEngineSourceFolder(std::string folder) { g_EngineSourceFolder = std::move(folder); }

void SetCompileTimeLimit(std::chrono::milliseconds limit) { g_CompileTimeLimit = limit; }
std::chrono::milliseconds CompileTimeLimit() { return g_CompileTimeLimit; }

const std::string& EngineSourceFolder() {
  if (g_EngineSourceFolder.empty()) {
    g_EngineSourceFolder = Platform::GetProgramFolder() + "/" + kEngineSourceFolderName;
  }
  return g_EngineSourceFolder;
}

void CompileScripts() {
  if (!g_Running) return;
  UnloadScriptDomain();
  if (EditorShown()) BuildScripts();
  MonoDomain* domain = mono_domain_create_appdomain(const_cast<char*>(kAppDomainName), nullptr);
  if (domain == nullptr) return;
  scriptDomain = domain;
  mono_domain_set(domain, false);
  LoadAssembly();
}

void UnloadScriptDomain() {
  if (!g_Running) return;
  if (scriptImage != nullptr) {
    mono_image_close(scriptImage);
    scriptImage = nullptr;
  }
  // The domain to unload: the script domain held (whichever domain is current), else a current
  // domain that is not the root.
  MonoDomain* root = mono_get_root_domain();
  MonoDomain* current = mono_domain_get();
  MonoDomain* target = scriptDomain != nullptr ? scriptDomain : current;
  if (target != nullptr && target != root) {
    mono_domain_set(root, false);
    mono_domain_unload(target);
    ++g_DomainEpoch;
  }
  scriptDomain = nullptr;
  mono_gc_collect(mono_gc_max_generation());
}

u32 DomainEpoch() { return g_DomainEpoch; }

MonoClass* GetClass(const std::string& className, const std::string& ns) {
  if (scriptImage == nullptr) return nullptr;
  return mono_class_from_name(scriptImage, ns.c_str(), className.c_str());
}

bool RunConstructor(MonoObject* object) {
  if (object == nullptr) return false;
  MonoMethod* ctor = mono_class_get_method_from_name(mono_object_get_class(object), ".ctor", 0);
  if (ctor == nullptr) return true;  // nothing to run (a class without a parameterless one)
  return TryInvoke(ctor, object, nullptr);
}

void EnterScriptDomain() {
  if (scriptDomain != nullptr && mono_domain_get() != scriptDomain) mono_thread_attach(scriptDomain);
}

MonoObject* CreateObject(const std::string& className, const std::string& ns) {
  if (scriptImage == nullptr || scriptDomain == nullptr) return nullptr;
  EnterScriptDomain();
  MonoClass* klass = mono_class_from_name(scriptImage, ns.c_str(), className.c_str());
  if (klass == nullptr) return nullptr;
  MonoObject* object = mono_object_new(mono_domain_get(), klass);
  if (object == nullptr || !RunConstructor(object)) return nullptr;
  return object;
}

MonoMethod* FindMethod(const std::string& className, const std::string& methodName,
                       const std::string& ns) {
  if (scriptImage == nullptr) return nullptr;
  MonoClass* klass = mono_class_from_name(scriptImage, kNamespace, className.c_str());
  if (klass == nullptr) return nullptr;
  const std::string text = ns + "." + mono_class_get_name(klass) + ":" + methodName;
  MonoMethodDesc* desc = mono_method_desc_new(text.c_str(), false);
  if (desc == nullptr) return nullptr;
  MonoMethod* method = mono_method_desc_search_in_class(desc, klass);
  mono_method_desc_free(desc);
  return method;
}

std::string ToStdString(MonoString* text) {
  if (text == nullptr) return {};
  char* utf8 = mono_string_to_utf8(text);
  if (utf8 == nullptr) return {};
  std::string result(utf8);
  mono_free(utf8);
  return result;
}

MonoString* NewString(const std::string& text) {
  if (!g_Running) return nullptr;
  return mono_string_new_len(mono_get_root_domain(), text.data(), static_cast<unsigned>(text.size()));
}

bool TryInvoke(MonoMethod* method, void* object, void** args, MonoObject** result) {
  if (result != nullptr) *result = nullptr;
  if (method == nullptr || !g_Running) return false;
  MonoObject* exception = nullptr;
  MonoObject* value = mono_runtime_invoke(method, object, args, &exception);
  if (exception != nullptr) {
    Core::Log::App()->error("{0}", ExceptionText(exception));
    return false;
  }
  if (result != nullptr) *result = value;
  return true;
}

MonoObject* Invoke(MonoMethod* method, void* object, void** args) {
  MonoObject* result = nullptr;
  TryInvoke(method, object, args, &result);
  return result;
}

namespace {

// The resolved script methods: per script class, the method each name resolved to (null when
// MonoBehaviour declares no such method) and, for a method without parameters that returns
// nothing (every per-frame lifecycle method), its unmanaged entry point. Calling through that
// entry skips the runtime's generic invoke (its invoke wrapper and the lookup of it); a thrown
// exception comes back through its last parameter just as through the invoke's exception slot.
// Classes, methods and entry points belong to the script domain, so the cache holds for one
// domain only and is emptied when it is unloaded.
struct ResolvedMethod {
  std::string name;
  MonoMethod* method = nullptr;
  void* entry = nullptr;  // void (*)(MonoObject* self, MonoObject** exception); null: invoke
};
std::unordered_map<MonoClass*, std::vector<ResolvedMethod>> g_Resolved;
u32 g_ResolvedEpoch = 0;

// The last resolution, checked first: a pass calls one method on many objects of few classes.
// It is keyed by the objects' vtable (one per class and domain, read from the object header
// without a call into the runtime, which costs a thread-state check each time).
struct LastResolved {
  MonoVTable* vtable = nullptr;
  std::string name;
  MonoMethod* method = nullptr;
  void* entry = nullptr;
};
LastResolved g_Last;

// The unmanaged entry point of `method` when it takes no parameters and returns nothing.
void* EntryOf(MonoMethod* method) {
  MonoMethodSignature* signature = mono_method_signature(method);
  if (signature == nullptr || mono_signature_get_param_count(signature) != 0) return nullptr;
  MonoType* returns = mono_signature_get_return_type(signature);
  if (returns == nullptr || mono_type_get_type(returns) != MONO_TYPE_VOID) return nullptr;
  return mono_method_get_unmanaged_thunk(method);
}

// The override of `methodName` (declared on MonoBehaviour) in `object`'s class, or the base body,
// with its entry point; method null when MonoBehaviour declares no such method.
const LastResolved& ResolveScriptMethod(MonoObject* object, const char* methodName) {
  if (g_ResolvedEpoch != g_DomainEpoch) {
    g_Resolved.clear();
    g_Last = LastResolved{};
    g_ResolvedEpoch = g_DomainEpoch;
  }
  if (object->vtable == g_Last.vtable && g_Last.name == methodName) return g_Last;
  MonoClass* klass = mono_object_get_class(object);
  std::vector<ResolvedMethod>& known = g_Resolved[klass];
  auto it = std::find_if(known.begin(), known.end(), [methodName](const ResolvedMethod& r) { return r.name == methodName; });
  if (it == known.end()) {
    MonoMethod* declared = FindMethod(kBehaviourClass, methodName, kNamespace);
    MonoMethod* own = declared != nullptr ? mono_object_get_virtual_method(object, declared) : nullptr;
    known.push_back({methodName, own, own != nullptr ? EntryOf(own) : nullptr});
    it = std::prev(known.end());
  }
  g_Last.vtable = object->vtable;
  g_Last.name = it->name;
  g_Last.method = it->method;
  g_Last.entry = it->entry;
  return g_Last;
}

// Calls a parameterless method through its entry point; a thrown exception is logged as the
// invoke path logs it.
bool CallEntry(void* entry, MonoObject* object) {
  using Entry = void (*)(MonoObject*, MonoObject**);
  MonoObject* exception = nullptr;
  reinterpret_cast<Entry>(entry)(object, &exception);
  if (exception != nullptr) {
    Core::Log::App()->error("{0}", ExceptionText(exception));
    return false;
  }
  return true;
}

}  // namespace

ManagedRegion::ManagedRegion() {
  if (!g_Running) return;
  // The mark is this frame's address on the thread's own stack (the address of a local could lie
  // on a sanitizer's separate stack). The exit runs deeper than it: the runtime keeps a copy of
  // the stack between the two for the collector.
  m_Mark = static_cast<void**>(__builtin_frame_address(0));
  m_Cookie = mono_threads_enter_gc_unsafe_region(m_Mark);
  m_Entered = true;
}

ManagedRegion::~ManagedRegion() {
  // A runtime stopped meanwhile has no thread state left to go back to.
  if (m_Entered && g_Running) mono_threads_exit_gc_unsafe_region(m_Cookie, m_Mark);
}

bool CallVirtual(MonoObject* object, const char* methodName, void** args) {
  if (object == nullptr || scriptImage == nullptr || !g_Running) return false;
  const LastResolved& resolved = ResolveScriptMethod(object, methodName);
  if (resolved.method == nullptr) return false;
  if (args == nullptr && resolved.entry != nullptr) return CallEntry(resolved.entry, object);
  return TryInvoke(resolved.method, object, args);
}

}  // namespace Quor::MonoWrapper
