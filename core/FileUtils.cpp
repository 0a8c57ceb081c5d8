// File and folder helpers; see FileUtils.h for the rules the walks follow.
#include "core/FileUtils.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/Log.h"

namespace fs = std::filesystem;

namespace Core {
namespace {

// Entries of `folder` sorted by name, or false when the folder cannot be listed.
bool ListSorted(const fs::path& folder, std::vector<fs::directory_entry>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    Log::Core()->warn("Cannot open folder {0}: {1}", folder.generic_string(), ec.message());
    return false;
  }
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    out.push_back(*it);
  }
  if (ec) {
    Log::Core()->warn("Cannot list folder {0}: {1}", folder.generic_string(), ec.message());
    return false;
  }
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

bool IsFolderOrLinkToFolder(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec);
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
  out.flush();
  return static_cast<bool>(out);
}

FileReadResult ReadFileToString(const std::string& path) {
  FileReadResult result;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return result;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return result;
  std::ostringstream ss;
  ss << in.rdbuf();
  result.text = ss.str();
  result.success = true;
  return result;
}

bool ForEachFileInFolder(const fs::path& folder, const PathCallback& callback) {
  std::vector<fs::directory_entry> entries;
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
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
             })) {
    what = "it holds a control character";
  }
  if (what != nullptr && problem != nullptr) *problem = what;
  return what == nullptr;
}

std::string CopyToBackup(const std::string& path) {
  constexpr int kBackupNames = 99;
  for (int n = 1; n <= kBackupNames; ++n) {
    const std::string backup = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(backup, ec))) continue;
    fs::copy_file(path, backup, ec);
    if (ec) {
      Log::App()->error("Cannot keep {0} as {1}: {2}", path, backup, ec.message());
      return {};
    }
    return backup;
  }
  Log::App()->error("Cannot keep a copy of {0}: {0}.bak to {0}.bak{1} are all taken", path,
                    kBackupNames);
  return {};
}

std::string NormalizePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string ToEnginePath(const fs::path& path) { return NormalizePath(path.generic_string()); }

}  // namespace Core
