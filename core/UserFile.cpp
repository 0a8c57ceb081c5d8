// Reading and saving the user's files (see UserFile.h): the safe open, the scratch parse with its
// duplicate-key walk, the notes of what was not taken, the memory of files not read whole, and
// the save through a temporary file with its one backup.
#include "core/UserFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <streambuf>
#include <system_error>
#include <unordered_map>

#include <rapidjson/error/en.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace Core {
namespace {

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// ---- The read in progress on this thread ----------------------------------------------------

struct ActiveRead {
  const std::string& path;
  const FileKind& kind;
  std::vector<std::string>& notes;
  ActiveRead* outer;  // the read this one runs inside (a scene taker loading its sub-scenes)
};

thread_local ActiveRead* t_Read = nullptr;

// Makes a read the current one of this thread for its lifetime.
class ReadScope {
public:
  ReadScope(const std::string& path, const FileKind& kind, std::vector<std::string>& notes)
      : m_Read{path, kind, notes, t_Read} {
    t_Read = &m_Read;
  }
  ~ReadScope() { t_Read = m_Read.outer; }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

private:
  ActiveRead m_Read;
};

// ---- Files not read whole -------------------------------------------------------------------

// What a file was when it was read, so that a save keeps exactly that file and not another one
// put there since.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileIdentity IdentityOf(const struct stat& s) { return FileIdentity{s.st_dev, s.st_ino, s.st_size, s.st_mtim}; }

std::mutex g_UnreadMutex;
std::unordered_map<std::string, FileIdentity> g_Unread;  // by RegistryKey

std::string RegistryKey(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

// Remembers (or forgets) that the file at `path` was not read whole.
void Remember(const std::string& path, bool notReadWhole) {
  const std::string key = RegistryKey(path);
  struct stat status {};
  const bool there = ::stat(path.c_str(), &status) == 0 || ::lstat(path.c_str(), &status) == 0;
  std::lock_guard<std::mutex> lock(g_UnreadMutex);
  if (notReadWhole && there) {
    g_Unread[key] = IdentityOf(status);
  } else {
    g_Unread.erase(key);
  }
}

// True (and forgotten) when the file now at `path` is the one remembered as not read whole.
bool TakeUnread(const std::string& path, const struct stat& now) {
  std::lock_guard<std::mutex> lock(g_UnreadMutex);
  const auto it = g_Unread.find(RegistryKey(path));
  if (it == g_Unread.end()) return false;
  const bool same = it->second == IdentityOf(now);
  return same;
}

void Forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_UnreadMutex);
  g_Unread.erase(RegistryKey(path));
}

// ---- A stream over an open file -------------------------------------------------------------

class FileStreamBuffer : public std::streambuf {
public:
  explicit FileStreamBuffer(int fd) : m_Fd(fd) { setg(m_Buffer, m_Buffer, m_Buffer); }

protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      const ssize_t n = ::read(m_Fd, m_Buffer, sizeof(m_Buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return traits_type::eof();
      m_Position += static_cast<off_t>(n);
      setg(m_Buffer, m_Buffer, m_Buffer + n);
      return traits_type::to_int_type(*gptr());
    }
  }
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    off_t target = 0;
    const off_t here = m_Position - static_cast<off_t>(egptr() - gptr());
    if (dir == std::ios_base::beg) {
      target = offset;
    } else if (dir == std::ios_base::cur) {
      target = here + offset;
    } else {
      const off_t end = ::lseek(m_Fd, 0, SEEK_END);
      if (end < 0) return pos_type(off_type(-1));
      target = end + offset;
    }
    return Seek(target);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    return Seek(static_cast<off_t>(position));
  }

private:
  pos_type Seek(off_t target) {
    if (target < 0 || ::lseek(m_Fd, target, SEEK_SET) < 0) return pos_type(off_type(-1));
    m_Position = target;
    setg(m_Buffer, m_Buffer, m_Buffer);
    return pos_type(target);
  }

  int m_Fd;
  off_t m_Position = 0;  // file offset just past the buffered bytes
  char m_Buffer[64 * 1024];
};

// Closes a descriptor when it goes out of scope.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// ---- The JSON walk for duplicate keys ---------------------------------------------------------

bool SameName(const rapidjson::Value& a, const rapidjson::Value& b) {
  return a.GetStringLength() == b.GetStringLength() &&
         std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
}

// The place of the child being visited in each open container, e.g. "Entities[3].Data[0]".
struct WalkFrame {
  const rapidjson::Value* container;
  rapidjson::SizeType next;  // index of the next child to visit
};

std::string LocationOf(const std::vector<WalkFrame>& stack) {
  std::string location;
  for (const WalkFrame& frame : stack) {
    const rapidjson::SizeType index = frame.next - 1;
    if (frame.container->IsObject()) {
      const rapidjson::Value& name = (frame.container->MemberBegin() + index)->name;
      if (!location.empty()) location += '.';
      location.append(name.GetString(), name.GetStringLength());
    } else {
      location += '[' + std::to_string(index) + ']';
    }
  }
  return location.empty() ? std::string("the root object") : "\"" + location + "\"";
}

// Notes every key that an object holds twice (the first one is the one read), walking without
// recursion so that deep nesting never reaches the call stack's end.
void NoteDuplicateKeys(const rapidjson::Value& root) {
  std::vector<WalkFrame> stack;
  std::vector<const rapidjson::Value*> names;
  auto check = [&](const rapidjson::Value& object) {
    const rapidjson::SizeType count = object.MemberCount();
    if (count < 2) return;
    names.clear();
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) names.push_back(&m->name);
    std::stable_sort(names.begin(), names.end(), [](const rapidjson::Value* a, const rapidjson::Value* b) {
      const int c = std::memcmp(a->GetString(), b->GetString(), std::min(a->GetStringLength(), b->GetStringLength()));
      return c != 0 ? c < 0 : a->GetStringLength() < b->GetStringLength();
    });
    for (std::size_t i = 1; i < names.size(); ++i) {
      if (!SameName(*names[i - 1], *names[i])) continue;
      if (i >= 2 && SameName(*names[i - 2], *names[i])) continue;  // one note per key
      NoteNotTaken("the key \"{0}\" is given twice in {1}; only the first is read",
                   std::string(names[i]->GetString(), names[i]->GetStringLength()), LocationOf(stack));
    }
  };
  auto enter = [&](const rapidjson::Value& v) {
    if (v.IsObject()) check(v);
    if ((v.IsObject() && v.MemberCount() > 0) || (v.IsArray() && v.Size() > 0)) stack.push_back({&v, 0});
  };
  enter(root);
  while (!stack.empty()) {
    WalkFrame& top = stack.back();
    const rapidjson::Value& c = *top.container;
    const rapidjson::SizeType size = c.IsObject() ? c.MemberCount() : c.Size();
    if (top.next == size) {
      stack.pop_back();
      continue;
    }
    const rapidjson::Value& child = c.IsObject() ? (c.MemberBegin() + top.next)->value : c[top.next];
    ++top.next;
    enter(child);
  }
}

const char* kBom = "\xEF\xBB\xBF";

// The common ending of both reads: the status from the notes, the summary line, the memory.
void Finish(UserFileRead& result, const std::string& path, const FileKind& kind) {
  if (result.status == FileReadStatus::ReadWhole && !result.notTaken.empty()) {
    result.status = FileReadStatus::ReadInPart;
    Log::App()->warn("{0} \"{1}\" was not read whole ({2} not taken); the first save over it keeps it as a backup",
                     kind.name, path,
                     result.notTaken.size() == 1 ? std::string("1 part") : std::to_string(result.notTaken.size()) + " parts");
  }
  Remember(path, result.KeptOnSave());
}

// Opens `path` for a read of `kind`; -1 with `result` set (and logged) when it is not read.
int OpenForRead(const std::string& path, const FileKind& kind, u64& size, UserFileRead& result) {
  std::string problem;
  const int fd = OpenRegularFile(path, kind.maxBytes, size, problem);
  if (fd >= 0) return fd;
  if (problem.empty()) {
    result.status = FileReadStatus::Missing;
    Forget(path);
    return -1;
  }
  result.status = FileReadStatus::Refused;
  Log::App()->warn("{0} \"{1}\" is not read: {2}", kind.name, path, problem);
  Remember(path, true);
  return -1;
}

}  // namespace

void NoteNotTaken(std::string what) {
  if (t_Read == nullptr) {
    Log::App()->warn("{0}", what);
    return;
  }
  Log::App()->warn("{0} \"{1}\": {2}", t_Read->kind.name, t_Read->path, what);
  t_Read->notes.push_back(std::move(what));
}

bool ReadingUserFile() { return t_Read != nullptr; }

UserFileRead ReadUserFile(const std::string& path, const FileKind& kind, const JsonTaker& take) {
  UserFileRead result;
  u64 size = 0;
  const int fd = OpenForRead(path, kind, size, result);
  if (fd < 0) return result;
  std::string text;
  std::string problem;
  {
    FdCloser closer{fd};
    if (!ReadOpenFile(fd, size, kind.maxBytes, text, problem)) {
      result.status = FileReadStatus::Refused;
      Log::App()->warn("{0} \"{1}\" is not read: {2}", kind.name, path, problem);
      Remember(path, true);
      return result;
    }
  }
  // A byte-order mark is how some editors start a UTF-8 file; JSON itself has none.
  std::size_t start = text.compare(0, 3, kBom) == 0 ? 3 : 0;
  rapidjson::Document document;
  document.Parse<JsonArchive::kParseFlags>(text.data() + start, text.size() - start);
  if (document.HasParseError()) {
    result.status = FileReadStatus::Unreadable;
    Log::App()->warn("{0} \"{1}\" is not read: it is not valid JSON ({2} at byte {3})", kind.name, path,
                     rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset() + start);
    Remember(path, true);
    return result;
  }
  if (!document.IsObject()) {
    result.status = FileReadStatus::Unreadable;
    Log::App()->warn("{0} \"{1}\" is not read: it holds {2}, not a JSON object", kind.name, path,
                     JsonKindName(document));
    Remember(path, true);
    return result;
  }
  {
    ReadScope scope(path, kind, result.notTaken);
    NoteDuplicateKeys(document);
    take(document);
  }
  result.status = FileReadStatus::ReadWhole;
  Finish(result, path, kind);
  return result;
}

UserFileRead ReadUserFile(const std::string& path, const FileKind& kind, const StreamTaker& take) {
  UserFileRead result;
  u64 size = 0;
  const int fd = OpenForRead(path, kind, size, result);
  if (fd < 0) return result;
  bool taken = false;
  {
    FdCloser closer{fd};
    FileStreamBuffer buffer(fd);
    std::istream in(&buffer);
    ReadScope scope(path, kind, result.notTaken);
    taken = take(in, size);
  }
  if (!taken) {
    result.status = FileReadStatus::Unreadable;
    Remember(path, true);
    return result;
  }
  result.status = FileReadStatus::ReadWhole;
  Finish(result, path, kind);
  return result;
}

// ---- Saving -------------------------------------------------------------------------------------

namespace {

std::atomic<u64> g_TempCounter{0};

// Keeps the file at `path` under the first free backup name without copying it: a second link
// to it (which leaves `path` in place until the new file replaces it), or where links are not
// possible a rename that never replaces an existing name. The backup's path, or empty with
// `problem` set.
std::string KeepAside(const std::string& path, std::string& problem) {
  for (int n = 1; n <= kBackupNames; ++n) {
    const std::string backup = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
    if (::link(path.c_str(), backup.c_str()) == 0) return backup;
    int error = errno;
    if (error == EEXIST) continue;
    if (error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP) {
      if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) return backup;
      error = errno;
      if (error == EEXIST) continue;
    }
    problem = "it cannot be kept as \"" + backup + "\": " + ErrorText(error);
    return {};
  }
  problem = "no backup name is free (\"" + path + ".bak\" to \".bak" + std::to_string(kBackupNames) + "\" are taken)";
  return {};
}

// Writes all of `text` to the new file `temp`, with `mode` as its permissions, and flushes it.
bool WriteNewFile(const std::string& temp, std::string_view text, mode_t mode, bool keepMode, int& error) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return false;
  }
  bool ok = true;
  // The permissions of the file it replaces, whatever the process's file-creation mask.
  if (keepMode && ::fchmod(fd, mode) != 0) {
    error = errno;
    ok = false;
  }
  const char* data = text.data();
  std::size_t left = text.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  return ok;
}

// Flushes the folder holding `path`, so that its new entry survives a crash.
void FlushFolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FreeBackupName(const std::string& path) {
  for (int n = 1; n <= kBackupNames; ++n) {
    const std::string backup = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
    struct stat status {};
    if (::lstat(backup.c_str(), &status) != 0 && errno == ENOENT) return backup;
  }
  return {};
}

bool SaveUserFile(const std::string& path, std::string_view text, const FileKind& kind, SaveMode mode) {
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  struct stat entry {};
  const bool entryExists = ::lstat(path.c_str(), &entry) == 0;
  if (mode == SaveMode::CreateNew && entryExists) {
    Log::App()->error("Cannot create {0} \"{1}\": something is at that path already", kind.name, path);
    return false;
  }
  const bool keep = entryExists && TakeUnread(path, exists ? old : entry);

  if (!keep && mode == SaveMode::UnlessSame && exists && S_ISREG(old.st_mode) &&
      static_cast<u64>(old.st_size) == text.size()) {
    const FileReadResult current = ReadFileToString(path, text.size());
    if (current.success && current.text == text) return true;
  }

  if (keep) {
    std::string problem;
    const std::string backup = KeepAside(path, problem);
    if (backup.empty()) {
      Log::App()->error("{0} \"{1}\" was not read whole and {2}; it is not saved over", kind.name, path, problem);
      return false;
    }
    Forget(path);
    Log::App()->warn("{0} \"{1}\" was not read whole when it was loaded; it is kept as \"{2}\"", kind.name, path,
                     backup);
  }

  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(g_TempCounter++);
  int error = 0;
  const bool keepMode = exists && S_ISREG(old.st_mode);
  if (!WriteNewFile(temp, text, old.st_mode & 07777, keepMode, error)) {
    ::unlink(temp.c_str());
    Log::App()->error("Cannot save {0} \"{1}\": {2}", kind.name, path, ErrorText(error));
    return false;
  }
  if (mode == SaveMode::CreateNew) {
    std::string problem;
    if (!MovePathNoReplace(temp, path, &problem)) {
      ::unlink(temp.c_str());
      Log::App()->error("Cannot create {0} \"{1}\": {2}", kind.name, path, problem);
      return false;
    }
    FlushFolderOf(path);
    return true;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    Log::App()->error("Cannot save {0} \"{1}\": {2}", kind.name, path, ErrorText(error));
    return false;
  }
  FlushFolderOf(path);
  return true;
}

}  // namespace Core
