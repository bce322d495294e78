// DXF profile import: only "VERTEX" lines and the X and Y values after their " 10" count.
#include "files/dxf_import.h"

#include "model/arith.h"
#include "model/number_text.h"

#include <cstdint>

namespace korvex {

namespace {

// The shortest vertex that reads: "VERTEX", " 10", X, a skipped line and Y with one-byte line
// ends.
constexpr std::uint64_t kShortestVertex = 14;

// The rest of a line that came in pieces, compared with `word`. With the reader's real long-line
// limit its first piece alone is longer than any word looked for. Kept out of line so that the
// per-line paths below stay small.
[[gnu::noinline]] bool piecesAre(LineReader& lines, std::string_view piece, std::string_view word) {
    for (;;) {
        if (word.substr(0, piece.size()) != piece)
            return false;
        word.remove_prefix(piece.size());
        if (!lines.lineContinues())
            return word.empty();
        piece = lines.readMore();
    }
}

// A number whose line came in pieces, read with the number rules.
[[gnu::noinline]] double readNumberPieces(LineReader& lines, std::string_view first) {
    NumberTextSummary text;
    text.feed(first);
    while (lines.lineContinues())
        text.feed(lines.readMore());
    return text.read();
}

// Whether the next line is `word`.
bool nextLineIs(LineReader& lines, std::string_view word) {
    const std::string_view line = lines.readLine();
    if (!lines.lineContinues()) [[likely]]
        return line == word;
    return piecesAre(lines, line, word);
}

// The next line's number.
double readNumberLine(LineReader& lines) {
    const std::string_view line = lines.readLine();
    if (!lines.lineContinues()) [[likely]]
        return readNumber(line);
    return readNumberPieces(lines, line);
}

// After "VERTEX": the first " 10" announces X; the line after X (group code 20) is skipped;
// then Y. Past the end of the file a line reads empty, which is not a number.
void readPoint(LineReader& lines, double& x, double& y) {
    while (!lines.atEnd() && !nextLineIs(lines, " 10")) {
    }
    x = readNumberLine(lines);
    lines.readLine();
    y = readNumberLine(lines);
}

// Whether this profile times the steps; a point that no profile can time is reported.
bool timesThisProfile(const ImportContext& ctx, TimingReference profile) {
    const TimingReference reference = timingReferenceOf(ctx.timingText());
    if (reference == TimingReference::None)
        ctx.badTiming();
    return reference == profile;
}

} // namespace

TimingReference timingReferenceOf(std::string_view text) {
    if (text == "XG")
        return TimingReference::G;
    if (text == "XD")
        return TimingReference::D;
    return TimingReference::None;
}

std::size_t importXGLines(LineReader& lines, const ImportContext& ctx, TVertexArray& toolpath) {
    TVertexArray imported;
    imported.reserve(detail::reserveAhead(lines.sizeHint(), kShortestVertex));
    while (!lines.atEnd()) {
        if (!nextLineIs(lines, "VERTEX"))
            continue;
        TVertex& step = imported.emplace_back();
        readPoint(lines, step.XG, step.YG);
        if (timesThisProfile(ctx, TimingReference::G) && imported.size() > 1) {
            const TVertex& prev = imported[imported.size() - 2];
            step.T = distanceOver(prev.XG, prev.YG, step.XG, step.YG, ctx.speed);
        }
    }
    toolpath = std::move(imported);
    return toolpath.size();
}

std::size_t importXG(const std::string& path, const ImportContext& ctx, TVertexArray& toolpath) {
    LineReader lines(path);
    return importXGLines(lines, ctx, toolpath);
}

void importXDLines(LineReader& lines, const ImportContext& ctx, TVertexArray& toolpath) {
    TVertexArray imported = toolpath;
    std::size_t i = 0;
    while (!lines.atEnd()) {
        if (!nextLineIs(lines, "VERTEX"))
            continue;
        if (i == imported.size())
            break; // every step has its D point
        TVertex& step = imported[i];
        readPoint(lines, step.XD, step.YD);
        if (timesThisProfile(ctx, TimingReference::D)) {
            // The first point has no move before it.
            step.T = i == 0 ? 0
                            : distanceOver(imported[i - 1].XD, imported[i - 1].YD, step.XD, step.YD,
                                           ctx.speed);
        }
        ++i;
    }
    toolpath = std::move(imported);
}

void importXD(const std::string& path, const ImportContext& ctx, TVertexArray& toolpath) {
    LineReader lines(path);
    importXDLines(lines, ctx, toolpath);
}

std::string vertexCountMessage(std::size_t count) {
    return "Number of vertices: " + integerText(static_cast<std::int64_t>(count));
}

} // namespace korvex
