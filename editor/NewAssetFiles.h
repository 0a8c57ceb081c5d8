// The new-asset files of the asset browser's "RCMenu": a C# script, a behaviour tree, a
// blackboard and an animation controller, each made in a folder under a name the user typed.
//
// The path is the folder, "/", the name and the kind's extension. The name must pass
// Core::IsValidFileName (no separator, no "..", nothing that leaves the folder), and a script's
// name, which also becomes its class name, must be a C# identifier that is not a keyword: one
// class that does not compile would stop every script of the project compiling. A refused name
// writes nothing. Files are created exclusively: an existing file (or folder) at the path is never
// replaced, and a file made meanwhile by someone else is kept.
//
// The three text files are written as they are below (lines end with "\n") and registered by
// the browser's next rebuild (ResourceManager::ScanAssets, which gives them their ".meta"
// sidecars); the controller is registered, saved and loaded at once. Main thread only.
#pragma once
#include <string>
#include <string_view>

namespace Quor::Editor {

// The script text for the class `name`: 15 lines, the last one without a line break.
std::string ScriptFileText(const std::string& name);
// The behaviour-tree text: one "Root" node at (0, 0), no links (90 characters).
inline constexpr std::string_view kBehaviourTreeText =
    R"({"UID": 1, "Nodes" : [{"ID": 0, "NAME" : "Root", "POSX" : 0, "POSY" : 0}] , "Links" : [] })";
// The blackboard text: no keys (15 characters).
inline constexpr std::string_view kBlackboardText = R"({"BBKeys": [] })";

// Whether `name` can be a C# class name: a letter or "_" first, then letters, digits and "_"
// (ASCII), and not one of C#'s reserved keywords. When it cannot and `problem` is given, it
// receives why.
bool IsCSharpIdentifier(std::string_view name, std::string* problem = nullptr);

// Each makes folder + "/" + name + its extension and returns true when the file was made. False,
// with `problem` (when given) saying why and nothing written, for a refused name, a path where
// something exists already, or a failed write (logged).
bool CreateScriptFile(const std::string& folder, const std::string& name, std::string* problem = nullptr);
bool CreateBehaviourTreeFile(const std::string& folder, const std::string& name, std::string* problem = nullptr);
bool CreateBlackboardFile(const std::string& folder, const std::string& name, std::string* problem = nullptr);
// Also registers the ".animcon" file with the active resource manager (the GUID of a ".meta"
// sidecar left at that path, else a new one), saves the empty controller and loads it now.
bool CreateAnimationControllerFile(const std::string& folder, const std::string& name,
                                   std::string* problem = nullptr);

}  // namespace Quor::Editor
