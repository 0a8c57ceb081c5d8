// Running the asset converter "Mellifer", a separate program built beside the engine's own.
// It is started without arguments and without a shell, from the working folder (the project
// folder holding "Assets"), and waited for. A converter that is missing or fails is logged on
// "CORE" and the engine carries on with the converted files that exist.
#pragma once
#include <string>

// File name of the converter without the platform's executable ending.
inline constexpr const char* kConverterName = "Mellifer";

// The converter's path in `programFolder`: the folder, "/", kConverterName and the platform's
// executable ending.
std::string ConverterPath(const std::string& programFolder);

// Runs the converter that sits beside this program and waits for it. True when it ran and
// exited with 0; false (logged, not fatal) when it is missing, cannot be started or fails.
bool RunConverter();
// The same with the converter looked for in `programFolder`.
bool RunConverter(const std::string& programFolder);
