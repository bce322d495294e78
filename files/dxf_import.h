// Builds the toolpath from the G and D profiles, two release 12 DXF text files.
#pragma once

#include "files/line_reader.h"
#include "model/vertex.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace korvex {

inline constexpr const char* kBadTiming = "BAD TIMING";

enum class TimingReference { G, D, None };

// "XG" and "XD" exactly; any other text (other case, blanks) names no reference.
TimingReference timingReferenceOf(std::string_view text);

// What an import needs from the window: the timing-reference text, asked for at every profile
// point, and the place to report a point that cannot be timed.
struct ImportContext {
    std::function<std::string()> timingText;
    std::function<void()> badTiming;
    double speed = 2;
};

// XG DXF: a new toolpath, one step per VERTEX of the G profile. Returns the number of steps.
// On any error the toolpath keeps what it held before.
std::size_t importXG(const std::string& path, const ImportContext& ctx, TVertexArray& toolpath);
std::size_t importXGLines(LineReader& lines, const ImportContext& ctx, TVertexArray& toolpath);

// XD DXF: the D profile's points into the existing steps, in order; extra points are ignored.
// On any error the toolpath keeps what it held before.
void importXD(const std::string& path, const ImportContext& ctx, TVertexArray& toolpath);
void importXDLines(LineReader& lines, const ImportContext& ctx, TVertexArray& toolpath);

std::string vertexCountMessage(std::size_t count);

} // namespace korvex
