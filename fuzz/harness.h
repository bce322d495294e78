// What the fuzz targets and their regression replay run on one input: any input must either
// read or fail with the program's own error, leaving the toolpath as it was.
#pragma once

#include <string>
#include <string_view>

namespace korvex::fuzz {

// Each returns "" when all held, or a description of what broke.
std::string exerciseCutReader(std::string_view data);
std::string exerciseDxfImport(std::string_view data);

} // namespace korvex::fuzz
