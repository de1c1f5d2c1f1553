// Room for large buffers on the system's large pages where it has them: a picture's worth of
// pixels first touched in a few page faults, not in thousands.
#pragma once

#include <cstddef>
#include <new>

// `bytes` of room, zeroed, aligned to a large page, asked to be backed by large pages (the
// system may decline: then ordinary pages); throws std::bad_alloc when there is none.
void* take_large_room(std::size_t bytes);
void give_back_large_room(void* room, std::size_t bytes);  // what take_large_room gave

// An allocator for vectors of pixels on large pages.
template <class T>
struct LargePages {
    using value_type = T;
    LargePages() = default;
    template <class U>
    explicit LargePages(const LargePages<U>& /*other*/) noexcept
    {}
    T* allocate(std::size_t n) { return static_cast<T*>(take_large_room(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { give_back_large_room(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargePages<U>& /*other*/) const noexcept
    {
        return true;
    }
};
