// File and folder helpers; see FileUtils.h for the rules the walks follow.
#include "core/FileUtils.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/Log.h"

namespace fs = std::filesystem;

namespace Core {
namespace {

// Entries of `folder` sorted by name, or false when the folder cannot be listed.
bool ListSorted(const fs::path& folder, std::vector<fs::directory_entry>& out) {
  // The non-throwing overloads report through `ec`. With skip_permission_denied, a folder that may
  // not be read gives the end iterator and no error, so it counts as empty and the result is true.
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    Log::Core()->warn("Cannot open folder {0}: {1}", folder.generic_string(), ec.message());
    return false;
  }
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (it->path().filename().native().find('\\') != std::string::npos) {
      Log::Core()->warn("Skipped \"{0}\": its name holds \"\\\", which the engine reads as a folder separator",
                        it->path().generic_string());
      continue;
    }
    out.push_back(*it);
  }
  // A failed increment also turns the iterator into the end iterator, so the loop can finish on an
  // error. Testing `ec` here tells a broken listing from a complete one.
  if (ec) {
    Log::Core()->warn("Cannot list folder {0}: {1}", folder.generic_string(), ec.message());
    return false;
  }
  // Names compare byte by byte, whatever the locale: "B" sorts before "a".
  std::sort(out.begin(), out.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename().native() < b.path().filename().native();
            });
  return true;
}

// True for a real folder (a link to a folder is not followed).
bool IsFolder(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec) && !e.is_symlink(ec);
}

// is_directory follows links, so a link to a folder counts here while a dangling link does not and
// is handled as a file.
bool IsFolderOrLinkToFolder(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec);
}

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// What a file-system entry that is not a regular file is, for the refusal.
const char* NodeKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string FileNamePart(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

bool WriteStringToFile(const std::string& text, const std::string& path) {
  std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return false;
  out << text;
  // Writes are buffered, so a full disk may show only when the buffer is flushed. Flushing here
  // lets the stream state below include that failure; the destructor would drop it.
  out.flush();
  return static_cast<bool>(out);
}

int OpenRegularFile(const std::string& path, u64 maxBytes, u64& size, std::string& problem) {
  size = 0;
  problem.clear();
  // Non-blocking, so that opening a FIFO without a writer returns at once instead of waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    // Nothing at the path, or a parent that is not a folder, leaves `problem` empty.
    // ReadFileToString turns that combination of -1 and an empty text into `missing`.
    if (error != ENOENT && error != ENOTDIR) problem = "it cannot be opened: " + ErrorText(error);
    return -1;
  }
  struct stat status {};
  // The checks use the open descriptor and not the path, so they describe the very file that will
  // be read even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0) {
    problem = "its status cannot be read: " + ErrorText(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = std::string("it is ") + NodeKind(status.st_mode) + ", not a regular file";
  } else if (static_cast<u64>(status.st_size) > maxBytes) {
    problem = "it holds " + std::to_string(status.st_size) + " bytes, more than the " +
              std::to_string(maxBytes) + " a file of its kind may have";
  } else {
    // O_NONBLOCK was needed only for the open; the caller gets a descriptor with ordinary blocking
    // reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<u64>(status.st_size);
    return fd;
  }
  ::close(fd);
  return -1;
}

// `sizeHint` only sets the first buffer size; the end of the file is found by a read that returns
// 0. `text` is assigned only on success, so a failure leaves it as it was.
bool ReadOpenFile(int fd, u64 sizeHint, u64 maxBytes, std::string& text, std::string& problem) {
  std::string read;
  read.resize(static_cast<std::size_t>(std::min(sizeHint, maxBytes)));
  u64 done = 0;
  for (;;) {
    if (done == read.size()) {
      // The file may have grown since it was measured: read on, but never past the limit.
      if (read.size() > maxBytes) break;
      // The buffer at least doubles but stops one byte above the limit, and that extra byte is
      // what reveals a file that is too long. With a hint of 10 and a limit of 100, it goes from
      // 10 to 101 bytes: a file of 100 bytes then ends with a read of 0, while a longer one fills
      // byte 101 and is refused below.
      read.resize(static_cast<std::size_t>(std::min<u64>(std::max<u64>(read.size() * 2, 4096), maxBytes + 1)));
    }
    const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
    // A signal interrupted the call before any data arrived, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = "it cannot be read: " + ErrorText(errno);
      return false;
    }
    if (n == 0) break;
    done += static_cast<u64>(n);
  }
  if (done > maxBytes) {
    problem = "it grew past the " + std::to_string(maxBytes) + " bytes a file of its kind may have";
    return false;
  }
  read.resize(static_cast<std::size_t>(done));
  text = std::move(read);
  return true;
}

FileReadResult ReadFileToString(const std::string& path, u64 maxBytes) {
  FileReadResult result;
  u64 size = 0;
  const int fd = OpenRegularFile(path, maxBytes, size, result.problem);
  if (fd < 0) {
    result.missing = result.problem.empty();
    return result;
  }
  result.success = ReadOpenFile(fd, size, maxBytes, result.text, result.problem);
  ::close(fd);
  if (!result.success) result.text.clear();
  return result;
}

bool PathExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool MovePathNoReplace(const std::string& from, const std::string& to, std::string* problem) {
  const auto fail = [problem](const std::string& why) {
    if (problem != nullptr) *problem = why;
    return false;
  };
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  // These errors can mean that the kernel or file system lacks the no-replace flag. Any other
  // error is final and goes straight to the messages below.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    // No such rename here: a second link fails when `to` exists, then the first goes.
    struct stat status {};
    // Folders cannot be hard-linked, so they skip this path and keep the rename's error.
    if (::lstat(from.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
      if (::link(from.c_str(), to.c_str()) == 0) {
        // Both names refer to the same file at this point. If the old one cannot be removed, the
        // new one is taken away again so that the failed move changes nothing.
        if (::unlink(from.c_str()) == 0) return true;
        error = errno;
        ::unlink(to.c_str());
        return fail(std::string("\"") + from + "\" cannot be removed: " + std::strerror(error));
      }
      error = errno;
    }
  }
  if (error == EEXIST || error == ENOTEMPTY) return fail("\"" + to + "\" exists already");
  // ENOENT can also mean that the parent folder of `to` is missing, so `from` is checked before it
  // is blamed.
  if (error == ENOENT && !PathExists(from)) return fail("\"" + from + "\" does not exist");
  return fail("\"" + from + "\" cannot be moved to \"" + to + "\": " + std::strerror(error));
}

bool ForEachFileInFolder(const fs::path& folder, const PathCallback& callback) {
  std::vector<fs::directory_entry> entries;
  // The listing is complete before the first callback runs, so entries a callback adds to the
  // folder are not visited.
  if (!ListSorted(folder, entries)) return false;
  for (const auto& e : entries)
    if (!IsFolderOrLinkToFolder(e)) callback(e.path());
  return true;
}

bool ForEachSubfolder(const fs::path& folder, const PathCallback& callback) {
  std::vector<fs::directory_entry> entries;
  if (!ListSorted(folder, entries)) return false;
  for (const auto& e : entries)
    if (IsFolderOrLinkToFolder(e)) callback(e.path());
  return true;
}

bool ForEachFileRecursive(const fs::path& folder, const PathCallback& callback) {
  std::vector<fs::directory_entry> entries;
  if (!ListSorted(folder, entries)) return false;
  bool ok = true;
  for (const auto& e : entries) {
    if (IsFolder(e)) {
      // The recursive call stands left of `&&` so that it runs even after an earlier sub-folder
      // failed; one failure makes the result false without ending the walk.
      ok = ForEachFileRecursive(e.path(), callback) && ok;
    } else if (!IsFolderOrLinkToFolder(e)) {
      callback(e.path());
    }
  }
  return ok;
}

std::string GetFileNameString(const std::string& path) { return FileNamePart(path); }

std::string GetFileNameString(const fs::path& path) { return FileNamePart(path.string()); }

std::string GetExtensionString(const std::string& path) {
  // Cutting off the folders first keeps their dots out: "v1.2/readme" has no extension, "a.tar.gz"
  // gives ".gz" and ".config" gives none.
  const std::string name = FileNamePart(path);
  if (name.find_first_not_of('.') == std::string::npos) return {};  // "", ".", ".."
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

std::string GetExtensionString(const fs::path& path) { return GetExtensionString(path.string()); }

bool IsValidFileName(std::string_view name, std::string* problem) {
  const char* what = nullptr;
  if (name.empty()) {
    what = "it is empty";
  } else if (name.find_first_of("/\\") != std::string_view::npos) {
    what = "it holds a path separator";
  } else if (name.find("..") != std::string_view::npos) {
    what = "it holds \"..\"";
  } else if (std::any_of(name.begin(), name.end(), [](char c) {
               // Where char is signed, bytes from 0x80 up would be negative and pass for control
               // characters, refusing UTF-8 names.
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
             })) {
    what = "it holds a control character";
  }
  if (what != nullptr && problem != nullptr) *problem = what;
  return what == nullptr;
}

std::string NormalizePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// On POSIX systems generic_string keeps "\" as an ordinary character, so NormalizePath still has
// to replace it.
std::string ToEnginePath(const fs::path& path) { return NormalizePath(path.generic_string()); }

}  // namespace Core
