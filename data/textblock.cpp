/*
 * Keeps appended bytes in one block that grows as needed. When append lacks room it calls reserve,
 * which copies the bytes into a larger block and frees the old one with its old capacity, so
 * m_capacity must change last.
 */
#include "data/textblock.h"

#include "data/pages.h"

#include <algorithm>
#include <cstring>

namespace verdanth::data {

TextBlock::~TextBlock()
{
    if (m_data) {
        freeBlock(m_data, m_capacity);
    }
}

void TextBlock::reserve(std::size_t bytes)
{
    if (bytes <= m_capacity) {
        return;
    }
    auto *room = static_cast<char *>(allocateBlock(bytes));
    if (m_data) {
        std::memcpy(room, m_data, m_size);
        freeBlock(m_data, m_capacity);
    }
    m_data = room;
    m_capacity = bytes;
}

void TextBlock::append(const char *bytes, std::size_t size)
{
    if (size == 0) {
        return;
    }
    // m_size never exceeds m_capacity, so the unsigned subtraction cannot wrap.
    if (size > m_capacity - m_size) {
        // Doubling keeps the copies of a growing block to about its own size in all.
        reserve(std::max(m_size + size, 2 * m_capacity));
    }
    std::memcpy(m_data + m_size, bytes, size);
    m_size += size;
}

void TextBlock::releaseUnused()
{
    if (m_data) {
        data::releaseUnused(m_data, m_size, m_capacity);
    }
}

} // namespace verdanth::data
