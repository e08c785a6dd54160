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

// A block of megabytes takes pages of its own.
std::size_t mappedSize(std::size_t bytes)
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

// The first touch of a page is most of what filling a block costs: on a virtual machine, 12.5 ms
// for the 3.6 MB of the collection's rows at 1x against 1.8 ms to copy them into pages already
// touched. A block of megabytes therefore gets pages of its own, starting on a huge page, and asks
// for huge pages: each whole 2 MiB of it comes in one fault instead of 512, and the tail in small
// pages. A huge page for the tail too was about 3 ms faster at 1x, but the rows leave a tenth of it
// unfilled, and that stays resident from its first touch until it is handed back; where the
// system has no huge pages to give, the hint changes nothing.
void *allocateBlock(std::size_t bytes)
{
    if (bytes < hugePage) {
        return ::operator new(bytes);
    }
    const std::size_t size = mappedSize(bytes);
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
        ::munmap(block, mappedSize(bytes));
    }
}

void releaseUnused(const void *block, std::size_t used, std::size_t bytes)
{
    // Only a huge page begun holds room never written; the small pages past it are taken only
    // when written, and ordinary memory is the allocator's. A huge page handed back in part
    // becomes small pages.
    const std::size_t huge = bytes < hugePage ? 0 : mappedSize(bytes) & ~(hugePage - 1);
    if (used < huge) {
        releasePages(static_cast<const char *>(block) + used, static_cast<qint64>(huge - used));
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

void releaseUnused(const void *, std::size_t, std::size_t) {}

#endif

} // namespace verdanth::data
