// A small cut the program path's and the resume's tests both read: the approach to
// (10,10 | 20,10), then four moves round a square and back, of 2 s, 4 s, 2 s and 3 s.
#pragma once

#include "model/vertex.h"

namespace korvex::test {

inline TVertexArray squareCut() {
    TVertexArray t;
    t.push_back({0, 10, 10, 20, 10});
    t.push_back({2, 30, 10, 40, 10});
    t.push_back({4, 30, 30, 40, 30});
    t.push_back({2, 10, 30, 20, 30});
    t.push_back({3, 10, 10, 20, 10});
    return t;
}

} // namespace korvex::test
