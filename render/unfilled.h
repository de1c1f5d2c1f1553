// An allocator for room written before it is read: a vector's new elements are left unfilled.
#pragma once

#include <memory>
#include <new>

// A vector<T, Unfilled<T>> grows as std::vector does, but leaves the elements resize adds
// default-initialised (for float and the like: unset), so that their pages are first touched
// where they are written, on whichever thread writes them. Any other construction is the
// standard allocator's.
template <class T>
struct Unfilled : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unfilled<U>;
    };
    Unfilled() = default;
    template <class U>
    explicit Unfilled(const Unfilled<U>& /*other*/) noexcept
    {}
    template <class U>
    void construct(U* at) noexcept(noexcept(::new (static_cast<void*>(at)) U))
    {
        ::new (static_cast<void*>(at)) U;  // default-initialised: no value written
    }
};
