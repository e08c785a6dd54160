#include "data/pages.h"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace verdanth::data {

#ifdef __linux__

namespace {

// The size of a transparent huge page on x86-64 and on arm64 with 4 KiB pages.
constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;

std::uintptr_t pageSize()
{
    return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t wholePages(std::size_t bytes)
{
    const std::uintptr_t page = pageSize();
    return static_cast<std::size_t>((bytes + page - 1) & ~(page - 1));
}

} // namespace

void releasePages(const void *bytes, qint64 size)
{
    // Whole pages inside the range only: the pages at its ends may hold other data.
    const std::uintptr_t page = pageSize();
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(bytes) + static_cast<std::uintptr_t>(size)) & ~(page - 1);
    if (begin < end) {
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
    }
}

// A block of megabytes gets pages of its own, starting on a huge page, and asks for huge pages:
// then every whole 2 MiB of it comes in one page fault instead of 512. The first touch of a page
// is most of what filling the block costs (on a virtual machine, 11 ms for the 3.8 MB of the
// collection's rows against 2 ms to copy them), and the rows are written once, at the start. Only
// whole huge pages inside the block become huge, so the process never holds more than the block
// takes in small pages; where the system has no huge pages to give, the hint changes nothing.
void *allocateBlock(std::size_t bytes)
{
    if (bytes < hugePage) {
        return ::operator new(bytes);
    }
    const std::size_t size = wholePages(bytes);
    // One huge page more than the block, to find a start on a huge page; the rest goes back.
    void *mapping = ::mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto first = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t begin = (first + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = begin + size;
    if (begin > first) {
        ::munmap(mapping, begin - first);
    }
    ::munmap(reinterpret_cast<void *>(end), first + size + hugePage - end);
    ::madvise(reinterpret_cast<void *>(begin), size, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(begin);
}

void freeBlock(void *block, std::size_t bytes) noexcept
{
    if (bytes < hugePage) {
        ::operator delete(block);
    } else {
        ::munmap(block, wholePages(bytes));
    }
}

#else

void releasePages(const void *, qint64)
{
    // Windows trims a working set itself when memory runs short; nothing here waits on it.
}

void *allocateBlock(std::size_t bytes)
{
    return ::operator new(bytes);
}

void freeBlock(void *block, std::size_t) noexcept
{
    ::operator delete(block);
}

#endif

} // namespace verdanth::data
