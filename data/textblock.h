#pragma once

#include <QtGlobal>

#include <cstddef>

namespace verdanth::data {

// Bytes appended front to back into one block, as the list query keeps a result's text. Its
// room comes from allocateBlock (pages.h) and is kept when cleared, so the next result of the
// same size is copied into pages already in hand.
class TextBlock
{
public:
    TextBlock() = default;
    ~TextBlock();
    Q_DISABLE_COPY_MOVE(TextBlock)

    void clear() { m_size = 0; }
    // Room for at least `bytes` in all; never shrinks.
    void reserve(std::size_t bytes);
    void append(const char *bytes, std::size_t size);
    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // Hands back what the room holds past size().
    void releaseUnused();

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace verdanth::data
