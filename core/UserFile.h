// Reading and saving the user's files: the one way every loader reads a file the user can edit,
// copy or break (settings, ".meta" sidecars, scenes, sub-scenes, prefabs, converted textures and
// models, icons, cursors, and the data files of the subsystems still to come), and the one way
// every saver writes over one.
//
// ReadUserFile reads only a regular file (a folder, a FIFO, a device or a link to one is refused
// with a warning before anything is read from it), refuses a file larger than its kind allows
// before allocating anything, and hands the content to the caller's taker: JSON kinds as a
// parsed scratch document (a UTF-8 byte-order mark is accepted, a file that does not parse or
// whose root is no object never reaches the taker, so the caller's objects keep their values),
// binary kinds as a stream over the file. While the taker runs, whatever it cannot take (an
// unknown or misspelt key, a duplicate key, a value of the wrong kind, an unknown enumerator, a
// value out of range, a record skipped) is noted with NoteNotTaken; the JSON archive and the
// entity records note theirs themselves. A file that was there but not read whole is remembered.
//
// SaveUserFile writes over a file without ever losing the user's bytes: a file this process
// remembers as not read whole is first kept under the first free backup name ("X.bak", then
// "X.bak2" ... "X.bak99"), once; when no name is free nothing is written. The text goes into a
// temporary file beside the target, is flushed to disk, gets the permissions of the file it
// replaces, is renamed over it, and the folder is flushed, so a crash at any moment leaves
// either the old or the new file.
#pragma once
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "core/Types.h"

namespace Core {

// One kind of user file: its name in log lines, its largest size, and its form.
struct FileKind {
  const char* name;  // the kind in log lines: "Settings file", "Sub-scene", ...
  u64 maxBytes;      // a larger file is refused before anything is allocated for it
  bool json;         // the content is one JSON object (else the taker reads a byte stream)
};

// The kinds the engine reads, each with the largest size a file of that kind may have.
// A subsystem that adds a file kind adds its row here (see CONTRIBUTING.md).
namespace FileKinds {
inline constexpr u64 kMiB = u64{1} << 20;
inline constexpr FileKind Settings{"Settings file", 1 * kMiB, true};          // Assets/Config/*.ini
inline constexpr FileKind Meta{"Meta file", 1 * kMiB, true};                  // *.meta sidecars
inline constexpr FileKind Scene{"Scene", 16 * kMiB, true};                    // *.scene
inline constexpr FileKind Subscene{"Sub-scene", 512 * kMiB, true};            // *.subscene
inline constexpr FileKind Prefab{"Prefab", 256 * kMiB, true};                 // *.prefab
inline constexpr FileKind Texture{"Texture", 1024 * kMiB + 16, false};        // *.tex: 16 bytes + pixels
inline constexpr FileKind Model{"Model", 1024 * kMiB, false};                 // *.model
inline constexpr FileKind Icon{"Icon file", 4 * kMiB, false};                 // Config "AppIcon" (.ico)
inline constexpr FileKind Cursor{"Cursor file", 4 * kMiB, false};             // Config "Cursor" (.cur)
inline constexpr FileKind BehaviourTree{"Behaviour tree", 16 * kMiB, true};   // *.bt
inline constexpr FileKind Blackboard{"Blackboard", 16 * kMiB, true};          // *.bb
inline constexpr FileKind AnimationController{"Animation controller", 16 * kMiB, true};  // *.animcon
inline constexpr FileKind AnimationClip{"Animation clip", 1024 * kMiB, false};           // *.modelanim
inline constexpr FileKind Script{"Script", 16 * kMiB, false};                 // Assets/Scripts/*.cs
inline constexpr FileKind Sound{"Sound", 1024 * kMiB, false};                 // Assets/Audio/*.ogg (streamed)
inline constexpr FileKind Json{"JSON file", 512 * kMiB, true};                // JsonArchive's own files
inline constexpr FileKind EditorLayout{"Editor layout", 1 * kMiB, false};     // "imgui.ini" (ImGui's ini text)
inline constexpr FileKind IconFont{"Icon font", 16 * kMiB, false};            // the editor's icon fonts (.ttf)
}  // namespace FileKinds

// How a read ended.
enum class FileReadStatus : u8 {
  Missing,     // nothing at the path (silent): the caller keeps its defaults
  Refused,     // not a regular file, larger than its kind allows, or cannot be opened (logged)
  Unreadable,  // not valid JSON, its root is no object, or the taker refused it (logged)
  ReadInPart,  // taken, but some parts were not (each logged, then one summary line)
  ReadWhole,   // taken whole
};

// Outcome of ReadUserFile.
struct UserFileRead {
  FileReadStatus status = FileReadStatus::Missing;
  std::vector<std::string> notTaken;  // what was not taken, in the order it was noted

  // True when the taker ran to its end and took the content (whole or in part).
  bool Taken() const { return status == FileReadStatus::ReadInPart || status == FileReadStatus::ReadWhole; }
  // True when a file was there and was not read whole: the first save over it keeps it.
  bool KeptOnSave() const { return status != FileReadStatus::Missing && status != FileReadStatus::ReadWhole; }
};

// Takes a JSON kind's root object: the scratch document, which lives until the taker returns.
using JsonTaker = std::function<void(const rapidjson::Document& root)>;
// Takes a binary kind: a stream over the file at its first byte and the file's size. False when
// the content is refused as damaged (the taker has logged why).
using StreamTaker = std::function<bool(std::istream& in, u64 size)>;

// Reads the JSON file at `path` as `kind` says and gives its root object to `take`.
UserFileRead ReadUserFile(const std::string& path, const FileKind& kind, const JsonTaker& take);
// Reads the binary file at `path` as `kind` says and gives a stream over it to `take`.
UserFileRead ReadUserFile(const std::string& path, const FileKind& kind, const StreamTaker& take);

// Notes that a part of the file being read on this thread was not taken, and logs `what` as a
// warning on "APP" after the file's path. Outside a read it only logs.
void NoteNotTaken(std::string what);
template <typename... Args>
void NoteNotTaken(fmt::format_string<Args...> format, Args&&... args) {
  NoteNotTaken(fmt::format(format, std::forward<Args>(args)...));
}
// True while ReadUserFile runs a taker on this thread.
bool ReadingUserFile();

// How SaveUserFile treats a file that already holds the text.
enum class SaveMode : u8 {
  Always,       // written again (a new modification time)
  UnlessSame,   // left alone when it holds exactly the text (and needs no backup)
  CreateNew,    // only when nothing is at the path: the finished file is moved in with a rename
                // that never replaces, so a file made meanwhile is kept (and the save is false)
};

// Saves `text` over `path` (see the top of this file); `kind` names the file in log lines.
// False (logged on "APP") when it was not written; the file at `path` is then as it was.
bool SaveUserFile(const std::string& path, std::string_view text, const FileKind& kind,
                  SaveMode mode = SaveMode::Always);

// The first free backup name of `path` ("<path>.bak", "<path>.bak2", ... "<path>.bak99"); empty
// when all are taken.
std::string FreeBackupName(const std::string& path);
// How many backup names SaveUserFile tries.
inline constexpr int kBackupNames = 99;

}  // namespace Core
