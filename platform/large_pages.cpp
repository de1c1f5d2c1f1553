// Large buffers mapped whole, aligned to a large page and advised onto large pages.
#include "large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t large_page = std::size_t{2} << 20;  // bytes: x86-64's 2 MB pages

std::size_t rounded_up(std::size_t bytes)
{
    return (bytes + large_page - 1) / large_page * large_page;
}

}  // namespace

void* take_large_room(std::size_t bytes)
{
    if (bytes == 0) bytes = 1;
    const std::size_t size = rounded_up(bytes);
    if (size < bytes) throw std::bad_alloc();
    // Mapped a large page more than needed, then the ends beyond an aligned stretch cut off.
    void* mapped = mmap(nullptr, size + large_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(mapped);
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(start) % large_page;
    const std::size_t head = misaligned == 0 ? 0 : large_page - misaligned;
    char* const room = start + head;
    if (head > 0) munmap(start, head);
    if (large_page > head) munmap(room + size, large_page - head);
    madvise(room, size, MADV_HUGEPAGE);  // a request only: ordinary pages where declined
    return room;
}

void give_back_large_room(void* room, std::size_t bytes)
{
    if (room) munmap(room, rounded_up(bytes == 0 ? 1 : bytes));
}
