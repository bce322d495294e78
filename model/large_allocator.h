// Allocator for the toolpath: large blocks come straight from the system on transparent huge
// pages, which are far cheaper to fault in than 4 KiB pages (a million-step toolpath is 40 MB).
#pragma once

#include <cstddef>

namespace korvex {

namespace detail {
void* allocateLarge(std::size_t bytes);
void deallocateLarge(void* p, std::size_t bytes) noexcept;
} // namespace detail

template <class T> struct LargeAllocator {
    using value_type = T;

    LargeAllocator() noexcept = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(detail::allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::deallocateLarge(p, n * sizeof(T)); }

    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace korvex
