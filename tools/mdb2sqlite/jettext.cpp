/*
 * Turns the bytes of a Jet text value into UTF-8 in two stages: units() undoes the storage form
 * and yields UTF-16 units, then jetTextToUtf8 joins surrogate pairs and encodes each character.
 * Damaged input throws TextError, so no partial text is returned.
 */
#include "tools/mdb2sqlite/jettext.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace mdb2sqlite {

namespace {

std::string hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// Traced example: FF FE 41 00 2D 4E 00 42 gives 0x41, switches to pairs, gives 0x4E2D, switches
// back and gives 0x42.
std::vector<std::uint16_t> units(const unsigned char *p, std::size_t n)
{
    std::vector<std::uint16_t> out;
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        out.reserve(n);
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.push_back(p[i]);
                ++i;
            } else {
                if (i + 1 >= n) {
                    throw TextError("compressed text ends in the middle of a character");
                }
                out.push_back(std::uint16_t(p[i] | (p[i + 1] << 8)));
                i += 2;
            }
        }
        return out;
    }
    // Without the FF FE mark each character takes two bytes, so an odd length means a cut value.
    if (n % 2 != 0) {
        throw TextError("text of " + std::to_string(n) + " bytes is not whole UCS-2 characters");
    }
    out.reserve(n / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        out.push_back(std::uint16_t(p[i] | (p[i + 1] << 8)));
    }
    return out;
}

// U+4E2D, for instance, takes the three-byte branch and becomes E4 B8 AD.
void appendUtf8(std::string &s, std::uint32_t c)
{
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xc0 | (c >> 6));
        s += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        s += char(0xe0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    } else {
        s += char(0xf0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3f));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    }
}

} // namespace

std::string jetTextToUtf8(const unsigned char *bytes, std::size_t size)
{
    const std::vector<std::uint16_t> u = units(bytes, size);
    std::string out;
    // Three bytes per unit is the most needed: a surrogate pair is two units but only four bytes.
    out.reserve(u.size() * 3);
    for (std::size_t i = 0; i < u.size(); ++i) {
        const std::uint16_t c = u[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < u.size() && u[i + 1] >= 0xdc00 && u[i + 1] <= 0xdfff) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step of `i` skips the
            // second half.
            appendUtf8(out, 0x10000 + ((std::uint32_t(c) - 0xd800) << 10) + (u[i + 1] - 0xdc00));
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            throw TextError("unpaired surrogate U+" + hex4(c) + " at character " + std::to_string(i + 1));
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace mdb2sqlite
