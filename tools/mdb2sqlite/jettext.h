#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace mdb2sqlite {

class TextError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes a Jet 4 text value, UCS-2 little endian or its compressed form (0xFF 0xFE, then
// single bytes for characters below U+0100 and byte pairs for the rest, a zero byte
// switching between the two), to UTF-8. Surrogate pairs become the characters they
// stand for; an unpaired surrogate or a cut-off value throws TextError.
std::string jetTextToUtf8(const unsigned char *bytes, std::size_t size);

} // namespace mdb2sqlite
