// The toolpath's allocator: small and huge-page blocks hold, copy and release steps alike.
#include "model/vertex.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

TEST(LargeAllocator, small_and_large_toolpaths_grow_copy_and_shrink) {
    for (std::size_t steps : {std::size_t{10}, std::size_t{52'429}, std::size_t{300'000}}) {
        SCOPED_TRACE(steps); // 52,429 steps is just over 2 MiB
        TVertexArray t;
        for (std::size_t i = 0; i < steps; ++i)
            t.push_back({double(i), 1, 2, 3, double(i)});
        TVertexArray copy = t;
        copy.resize(steps * 2); // new steps are zeros
        ASSERT_EQ(copy.size(), steps * 2);
        EXPECT_EQ(copy[steps - 1].YD, double(steps - 1));
        EXPECT_EQ(copy[steps * 2 - 1].T, 0);
        copy.resize(1);
        copy.shrink_to_fit();
        EXPECT_EQ(copy[0].XG, 1);
        EXPECT_EQ(t.back().T, double(steps - 1));
    }
}

} // namespace
} // namespace korvex
