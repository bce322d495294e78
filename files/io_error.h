// Input/output errors with the messages the operator sees.
#pragma once

#include <string>

namespace korvex {

inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidFilename = "Invalid filename";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kTooManyOpenFiles = "Too many open files";
inline constexpr const char* kDiskFull = "Disk Full";

// The message for a system error number met on `path`. Linux says ENOENT both for a missing
// file and a missing folder; the folder of the path tells them apart.
std::string ioErrorMessage(int err, const std::string& path);

// The fuller words of korvex-cli and the later dialogs, where the window's original ones say
// too little: a folder given as a file, a file past the system's file-size limit (ulimit -f).
std::string ioErrorDetail(int err, const std::string& path);

// Both wordings, as the Error's message() and detailed().

[[noreturn]] void throwIoError(int err, const std::string& path);

} // namespace korvex
