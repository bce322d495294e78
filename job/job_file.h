// Job files: a job as TOML text, read strictly and written back.
#pragma once

#include "job/job.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace korvex {

// A job is a page of text; anything bigger is not one.
inline constexpr std::size_t kMaxJobFileSize = 1024 * 1024;
inline constexpr const char* kJobFileTooLarge = "Too large for a job file (over 1 MiB)";

// Reads a job from TOML text. Relative profile and machine paths are taken from `folder` (the
// job file's folder; "" for the current one), so a job and its profiles can move together. A
// syntax error, an unknown or missing key, a value of the wrong type or out of range throws
// Error "SOURCE:LINE:COLUMN: what is wrong"; for a missing key the position is its table's.
Job parseJob(std::string_view toml, std::string_view source, const std::string& folder);

// Reads a job file. Every error begins with the path as given: "PATH:LINE:COLUMN: " for the
// text's, "PATH: " for the file's own (files/io_error.h, kJobFileTooLarge).
Job readJob(const std::string& path);

// The job as TOML text that parseJob reads back to the same job: every key written, with a
// comment saying what it is; paths relative to `folder` (absolute only where no relative path
// leads there).
std::string jobToml(const Job& job, const std::string& folder);

// A job to start from, for `kind` "wing" (one panel) or "shape": the default setup and one part.
// The wing's root and tip are NACA sections (naca:2412, naca:0010), so it plans as it is; the
// shape's files are names for the operator to change.
Job starterJob(std::string_view kind);

// starterJob as commented TOML, with the optional keys shown commented out.
std::string starterJobToml(std::string_view kind);

// A commented calibration job to start from, on `machine` (a built-in name or a profile file):
// a block of scrap, the default strips' width, speeds and placement, every key explained.
std::string calibrationJobText(std::string_view machine);

// Writes jobToml through the safe writer, paths relative to the file's folder.
void writeJobFile(const std::string& path, const Job& job);

} // namespace korvex
