#pragma once

#include <QtGlobal>

#include <cstddef>

// The memory pages of the process's two big stretches of data, one branch for Linux and plain C++
// elsewhere: the embedded collection as the executable maps it, and the list query's rows.
namespace verdanth::data {

// Hands back to the system the memory pages that hold [bytes, bytes + size) of a read-only
// mapping of the executable, once they have been read: they come back from the file if read
// again, and meanwhile the process does not count them.
void releasePages(const void *bytes, qint64 size);

// Room for a block of at least `bytes` that is written front to back right after it is taken and
// then kept, as the list query's rows are; freeBlock takes the same size back. From 2 MiB on, on
// Linux, each whole 2 MiB of it comes as a huge page, in one fault at its first touch and counted
// whole from then on: releaseUnused hands back what the block's data does not fill.
void *allocateBlock(std::size_t bytes);
void freeBlock(void *block, std::size_t bytes) noexcept;
// Hands back the memory of a block of `bytes` past its first `used`, which hold nothing; they
// read as zeros if read again.
void releaseUnused(const void *block, std::size_t used, std::size_t bytes);

} // namespace verdanth::data
