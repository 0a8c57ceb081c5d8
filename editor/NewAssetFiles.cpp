// The new-asset files: their texts, the name checks and the exclusive creation.
#include "editor/NewAssetFiles.h"

#include <algorithm>
#include <memory>

#include "animation/AnimationController.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserFile.h"
#include "resources/ResourceManager.h"

namespace Quor::Editor {

namespace {

// C#'s reserved keywords (contextual keywords such as "var" may name a class).
constexpr std::string_view kCSharpKeywords[] = {
    "abstract", "as",       "base",      "bool",      "break",     "byte",     "case",       "catch",
    "char",     "checked",  "class",     "const",     "continue",  "decimal",  "default",    "delegate",
    "do",       "double",   "else",      "enum",      "event",     "explicit", "extern",     "false",
    "finally",  "fixed",    "float",     "for",       "foreach",   "goto",     "if",         "implicit",
    "in",       "int",      "interface", "internal",  "is",        "lock",     "long",       "namespace",
    "new",      "null",     "object",    "operator",  "out",       "override", "params",     "private",
    "protected", "public",  "readonly",  "ref",       "return",    "sbyte",    "sealed",     "short",
    "sizeof",   "stackalloc", "static",  "string",    "struct",    "switch",   "this",       "throw",
    "true",     "try",      "typeof",    "uint",      "ulong",     "unchecked", "unsafe",    "ushort",
    "using",    "virtual",  "void",      "volatile",  "while",
};

bool Fail(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return false;
}

// The path of a new file, or empty (with `problem`) when the name is refused or the path taken.
std::string NewPath(const std::string& folder, const std::string& name, const char* extension, std::string* problem) {
  std::string why;
  if (!Core::IsValidFileName(name, &why)) {
    Fail(problem, "\"" + name + "\" cannot name a file: " + why);
    return {};
  }
  std::string path = folder + "/" + name + extension;
  if (Core::PathExists(path)) {
    Fail(problem, "\"" + path + "\" exists already");
    return {};
  }
  return path;
}

// Writes `text` as a new file at `path`, never over one.
bool WriteNew(const std::string& path, std::string_view text, const Core::FileKind& kind, std::string* problem) {
  if (!Core::SaveUserFile(path, text, kind, Core::SaveMode::CreateNew)) {
    return Fail(problem, "\"" + path + "\" could not be created; the log says why");
  }
  return true;
}

}  // namespace

std::string ScriptFileText(const std::string& name) {
  return "using System;\n"
         "using System.Runtime.CompilerServices;\n"
         "\n"
         "namespace Quor\n"
         "{\n"
         "  public class " + name + " : MonoBehaviour\n"
         "  {\n"
         "    public override void Start()\n"
         "    {\n"
         "    }\n"
         "    public override void Update()\n"
         "    {\n"
         "    }\n"
         "  }\n"
         "}";
}

bool IsCSharpIdentifier(std::string_view name, std::string* problem) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (name.empty()) return Fail(problem, "a class name cannot be empty");
  if (!letter(name.front())) return Fail(problem, "a class name begins with a letter or \"_\"");
  if (!std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); })) {
    return Fail(problem, "a class name holds only letters, digits and \"_\"");
  }
  if (std::find(std::begin(kCSharpKeywords), std::end(kCSharpKeywords), name) != std::end(kCSharpKeywords)) {
    return Fail(problem, "\"" + std::string(name) + "\" is a C# keyword");
  }
  return true;
}

bool CreateScriptFile(const std::string& folder, const std::string& name, std::string* problem) {
  std::string why;
  if (!IsCSharpIdentifier(name, &why)) return Fail(problem, "\"" + name + "\" cannot name a script: " + why);
  const std::string path = NewPath(folder, name, ".cs", problem);
  return !path.empty() && WriteNew(path, ScriptFileText(name), Core::FileKinds::Script, problem);
}

bool CreateBehaviourTreeFile(const std::string& folder, const std::string& name, std::string* problem) {
  const std::string path = NewPath(folder, name, ".bt", problem);
  return !path.empty() && WriteNew(path, kBehaviourTreeText, Core::FileKinds::BehaviourTree, problem);
}

bool CreateBlackboardFile(const std::string& folder, const std::string& name, std::string* problem) {
  const std::string path = NewPath(folder, name, ".bb", problem);
  return !path.empty() && WriteNew(path, kBlackboardText, Core::FileKinds::Blackboard, problem);
}

bool CreateAnimationControllerFile(const std::string& folder, const std::string& name, std::string* problem) {
  if (!Core::CheckMainThread("CreateAnimationControllerFile")) return Fail(problem, "not on the main thread");
  ResourceManager* resources = ResourceManager::Active();
  if (resources == nullptr) return Fail(problem, "no resource manager is active");
  const std::string path = NewPath(folder, name, ".animcon", problem);
  if (path.empty()) return false;
  const u64 guid = resources->CreateResource(path);
  if (guid == 0) return Fail(problem, "\"" + path + "\" could not be registered; the log says why");
  const auto controller = std::dynamic_pointer_cast<AnimationController>(resources->FindResource(guid));
  if (controller) controller->Save();
  if (!controller || !Core::PathExists(path)) {
    resources->DeleteResource(guid);
    return Fail(problem, "\"" + path + "\" could not be written; the log says why");
  }
  resources->LoadResource(guid, false);
  return true;
}

}  // namespace Quor::Editor
