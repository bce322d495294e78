// Small helpers shared by the core tests.
#pragma once

#include "model/failure.h"
#include "model/vertex.h"

#include <array>
#include <string>
#include <vector>

namespace korvex::test {

// The message of the failure of `f`, or "(no error)".
template <class F> std::string errorOf(F&& f) {
    return failureOf(f).value_or("(no error)");
}

// A toolpath as rows of T, XG, YG, XD, YD: compared whole, and printed whole on a mismatch.
using Rows = std::vector<std::array<double, 5>>;
inline Rows rows(const TVertexArray& toolpath) {
    Rows out;
    out.reserve(toolpath.size());
    for (const TVertex& v : toolpath)
        out.push_back({v.T, v.XG, v.YG, v.XD, v.YD});
    return out;
}

} // namespace korvex::test
