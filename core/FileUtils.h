// Small file and folder helpers over std::filesystem: whole-file read and write, opening a
// regular file safely, folder walks with a callback, the file-name and extension parts of a
// path, and the one check that a name may become a file name. The user's files are read and
// saved through core/UserFile.h, which builds on these.
//
// Walks list entries sorted by name (so behaviour never depends on the file system's listing
// order), never follow directory links, and log a folder that cannot be walked on "CORE"
// instead of throwing. An entry whose name holds "\" is skipped with a warning: the engine's
// paths use "/", and such a name turned into a path could climb out of its folder ("a\..\x").
// Name functions split on both "/" and "\".
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/Types.h"

namespace Core {

// Largest file ReadFileToString reads unless told otherwise.
inline constexpr u64 kReadFileLimit = u64{512} << 20;

// Result of ReadFileToString.
struct FileReadResult {
  std::string text;      // the whole content; empty on failure
  bool success = false;  // false when the file could not be read
  bool missing = false;  // true when nothing is at the path
  std::string problem;   // why it could not be read ("is a FIFO, not a regular file", ...)
};

using PathCallback = std::function<void(const std::filesystem::path&)>;

// Writes `text` to `path` (created or truncated); false when it cannot be opened or written.
bool WriteStringToFile(const std::string& text, const std::string& path);
// Reads the whole regular file at `path`; anything else (a folder, a FIFO, a device, a link to
// one) and a file larger than `maxBytes` are refused before anything is read or allocated.
FileReadResult ReadFileToString(const std::string& path, u64 maxBytes = kReadFileLimit);
// Opens `path` for reading when it is a regular file of at most `maxBytes` bytes, without ever
// blocking on a FIFO or a device. The open descriptor (the caller closes it) with `size` set;
// -1 when it is refused, with `problem` saying why (empty when nothing is at the path).
int OpenRegularFile(const std::string& path, u64 maxBytes, u64& size, std::string& problem);
// Reads the open descriptor `fd` from its position to its end into `text`, refusing (false, with
// `problem` set) to read more than `maxBytes`. The descriptor stays open.
bool ReadOpenFile(int fd, u64 sizeHint, u64 maxBytes, std::string& text, std::string& problem);

// True when anything (a file, a folder, a link, even a dangling one) is at `path`.
bool PathExists(const std::string& path);
// Moves the file or folder at `from` to `to` with one rename that never replaces what is at `to`
// (where the file system cannot rename so, a second link and the removal of the first, for
// files). False, with nothing changed and `problem` (when given) saying why, when something is at
// `to`, `from` is missing or the move fails.
bool MovePathNoReplace(const std::string& from, const std::string& to, std::string* problem = nullptr);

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

// `path` with every "\" turned into "/" (paths read from files and settings pass through it once).
std::string NormalizePath(std::string path);
// The engine's form of a path from its own walks: generic, "/"-separated.
std::string ToEnginePath(const std::filesystem::path& path);

}  // namespace Core
