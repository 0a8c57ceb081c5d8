// Finding the converter beside the program and running it through Platform::RunProcess.
#include "resources/ConverterRun.h"

#include <filesystem>
#include <system_error>

#include "core/Log.h"
#include "platform/Process.h"

// Plain joining with no check of the folder: "bin" with a suffix of ".exe" gives
// "bin/Mellifer.exe".
std::string ConverterPath(const std::string& programFolder) {
  return programFolder + "/" + kConverterName + Platform::kExecutableSuffix;
}

bool RunConverter() {
  const std::string folder = Platform::GetProgramFolder();
  // An empty folder must stop here, since ConverterPath would turn it into "/Mellifer" plus the
  // suffix, a path at the file system's root.
  if (folder.empty()) {
    Core::Log::Core()->warn("Cannot find this program's folder; the converter {0} was not run",
                            kConverterName);
    return false;
  }
  return RunConverter(folder);
}

bool RunConverter(const std::string& programFolder) {
  const std::string converter = ConverterPath(programFolder);
  // With an error code passed, is_regular_file returns false instead of throwing, so a path that
  // cannot be queried is also logged as not found, as is a directory of that name.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(converter, ec)) {
    Core::Log::Core()->warn("Converter not found at {0}; converted files were not refreshed",
                            converter);
    return false;
  }
  const Platform::ProcessResult result = Platform::RunProcess({converter}, false);
  // Tested before the exit code, which describes a run only if the process started.
  if (!result.started) {
    Core::Log::Core()->warn("Converter {0} could not be started", converter);
    return false;
  }
  if (result.exitCode != 0) {
    Core::Log::Core()->warn("Converter {0} failed (exit code {1})", converter, result.exitCode);
    return false;
  }
  return true;
}
