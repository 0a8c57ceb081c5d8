// Small file and folder helpers over std::filesystem: whole-file read and write, folder
// walks with a callback, the file-name and extension parts of a path, the one check that a
// name may become a file name, and keeping a copy of an unreadable file before it is replaced.
//
// Walks list entries sorted by name (so behaviour never depends on the file system's listing
// order), never follow directory links, and log a folder that cannot be walked on "CORE"
// instead of throwing. Name functions split on both "/" and "\".
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Core {

// Result of ReadFileToString.
struct FileReadResult {
  std::string text;      // the whole content; empty on failure
  bool success = false;  // false when the file could not be opened
};

using PathCallback = std::function<void(const std::filesystem::path&)>;

// Writes `text` to `path` (created or truncated); false when it cannot be opened or written.
bool WriteStringToFile(const std::string& text, const std::string& path);
// Reads the whole file at `path`.
FileReadResult ReadFileToString(const std::string& path);

// Calls `callback` for every entry of `folder` that is not a folder (files, links); not recursive.
// Returns false (and logs) when the folder cannot be walked.
bool ForEachFileInFolder(const std::filesystem::path& folder, const PathCallback& callback);
// Calls `callback` for every sub-folder of `folder`; not recursive.
bool ForEachSubfolder(const std::filesystem::path& folder, const PathCallback& callback);
// Walks `folder` depth first: a sub-folder is walked completely where it is listed, every other
// entry is passed to `callback`.
bool ForEachFileRecursive(const std::filesystem::path& folder, const PathCallback& callback);

// The file-name part of `path` (after the last "/" or "\"), extension included; empty when the
// path ends in a separator.
std::string GetFileNameString(const std::string& path);
std::string GetFileNameString(const std::filesystem::path& path);
// The extension of the file-name part, dot included; empty when there is none (a name made only
// of dots, or whose only dot is its first character, has none).
std::string GetExtensionString(const std::string& path);
std::string GetExtensionString(const std::filesystem::path& path);

// True when `name` can be the name of one file inside a folder the engine picks: not empty and
// without "/", "\", ".." or control characters (bytes 0x00 to 0x1F and 0x7F), so that folder +
// name + extension never leaves the folder or makes an unprintable file name. Every place that
// makes a file name from a name a user or a file gave (scenes, sub-scenes, prefabs from entity
// names, new assets of the editor, the scripting interface) asks this one check first. When it
// fails and `problem` is given, it receives what is wrong, for the caller's log line.
bool IsValidFileName(std::string_view name, std::string* problem = nullptr);

// Copies the file at `path` to the first free name of "<path>.bak", "<path>.bak2", ...
// "<path>.bak99", so that a file the engine could not read is kept before a new one replaces it
// (the file itself stays until then). The backup's path; empty (logged on "APP") when no name is
// free or the copy fails.
std::string CopyToBackup(const std::string& path);

// `path` with every "\" turned into "/" (paths read from files and settings pass through it once).
std::string NormalizePath(std::string path);
// The engine's form of a path from its own walks: generic, "/"-separated.
std::string ToEnginePath(const std::filesystem::path& path);

}  // namespace Core
