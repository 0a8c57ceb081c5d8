// Small file and folder helpers over std::filesystem: whole-file read and write, folder
// walks with a callback, and the file-name and extension parts of a path.
//
// Walks list entries sorted by name (so behaviour never depends on the file system's listing
// order), never follow directory links, and log a folder that cannot be walked on "CORE"
// instead of throwing. Name functions split on both "/" and "\".
#pragma once
#include <filesystem>
#include <functional>
#include <string>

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

// `path` with every "\" turned into "/" (paths read from files and settings pass through it once).
std::string NormalizePath(std::string path);
// The engine's form of a path from its own walks: generic, "/"-separated.
std::string ToEnginePath(const std::filesystem::path& path);

}  // namespace Core
