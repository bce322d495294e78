// Fuzz harness: runs the cut reader and the DXF import on in-memory input and checks invariants.
#include "fuzz/harness.h"

#include "files/cut_file.h"
#include "files/dxf_import.h"
#include "model/error.h"

#include <cstring>

namespace korvex::fuzz {

namespace {

const TVertexArray kBefore = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};

bool same(const TVertexArray& a, const TVertexArray& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TVertex)) == 0);
}

std::string cutText(const TVertexArray& t) {
    std::string s;
    for (const auto& v : t) {
        appendRecordLine(s, v);
        s += "\r\n";
    }
    return s;
}

} // namespace

std::string exerciseCutReader(std::string_view data) {
    TVertexArray steps;
    try {
        auto lines = LineReader::fromMemory(data);
        steps = readCutLines(lines);
    } catch (const Error&) {
        return "";
    }
    // Whatever was read writes out and reads back to the same text.
    const std::string once = cutText(steps);
    auto again = LineReader::fromMemory(once);
    TVertexArray back;
    try {
        back = readCutLines(again);
    } catch (const Error& e) {
        return std::string("written cut text does not read back: ") + e.message();
    }
    if (back.size() != steps.size())
        return "round trip changed the number of steps";
    if (cutText(back) != once)
        return "round trip changed the text";
    return "";
}

std::string exerciseDxfImport(std::string_view data) {
    // The first byte picks the timing reference and the speed, so both paths get explored.
    unsigned char pick = data.empty() ? 0 : static_cast<unsigned char>(data.front());
    if (!data.empty())
        data.remove_prefix(1);
    static const char* const timings[] = {"XG", "XD", "other"};
    static const double speeds[] = {2, 0, -1.5};
    ImportContext ctx{[&] { return std::string(timings[pick % 3]); }, [] {},
                      speeds[(pick / 3) % 3]};

    for (bool g : {true, false}) {
        TVertexArray t = kBefore;
        try {
            auto lines = LineReader::fromMemory(data);
            if (g)
                importXGLines(lines, ctx, t);
            else
                importXDLines(lines, ctx, t);
        } catch (const Error&) {
            if (!same(t, kBefore))
                return g ? "failed XG import changed the toolpath"
                         : "failed XD import changed the toolpath";
            continue;
        }
        if (!g && t.size() != kBefore.size())
            return "XD import changed the number of steps";
    }
    return "";
}

} // namespace korvex::fuzz
