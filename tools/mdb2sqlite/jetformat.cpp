/*
 * Decides whether a file read into memory is a Jet 4.0 database, and gathers the bytes of a memo
 * field from wherever they are stored. checkHeader looks only at the bytes it is given and returns
 * quietly when they pass. readMemo starts from a field already located in the handle's current
 * page and follows its pointer to other pages where needed, decoding lengths and pointers with
 * le32. Whatever does not fit is thrown as an ImportError, so a caller never gets a shortened
 * memo. The bytes are returned as stored, with no text decoding.
 */
#include "tools/mdb2sqlite/jetformat.h"

#include "tools/mdb2sqlite/jetreader.h"

#include <algorithm>
#include <cstring>

namespace mdb2sqlite {

namespace {

constexpr int kMemoHeader = 12;

} // namespace

std::uint32_t le32(const unsigned char *p)
{
    // Each byte is widened before its shift, as a plain int could overflow at << 24. The bytes 01
    // 02 00 00 give 0x201, which as a row pointer means page 2, row 1.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void checkHeader(const std::vector<unsigned char> &b, const std::string &path)
{
    const std::string no = "not a Jet 4.0 database: " + path;
    // Tested before the size, since an SQLite file can be smaller than one Jet page and should
    // still be named as what it is. The 16 bytes compared include the closing NUL.
    if (b.size() >= 16 && std::memcmp(b.data(), "SQLite format 3", 16) == 0) {
        throw ImportError(no + " (it is an SQLite database)");
    }
    if (b.size() < std::size_t(kPageSize)) {
        throw ImportError(no + " (" + std::to_string(b.size()) + " bytes, less than one 4096-byte page)");
    }
    if (b[0] != 0 || std::memcmp(b.data() + 4, "Standard ACE DB", 15) == 0) {
        throw ImportError(no + (b[0] == 0 ? " (it is an Access 2007 or later .accdb file)"
                                          : " (no database definition page at its start)"));
    }
    if (std::memcmp(b.data() + 4, "Standard Jet DB", 15) != 0) {
        throw ImportError(no + " (no \"Standard Jet DB\" signature at offset 4)");
    }
    const int version = b[0x14];
    if (version == MDB_VER_JET3) {
        throw ImportError(no + " (it is a Jet 3 file, as Access 97 writes; save it in Access 2000 format)");
    }
    if (version != MDB_VER_JET4) {
        throw ImportError(no + " (format version " + std::to_string(version) + " at offset 0x14)");
    }
    // Comes after the version test: Jet 3 pages are 2048 bytes, so an odd number of them would
    // otherwise be reported as a wrong size.
    if (b.size() % kPageSize != 0) {
        throw ImportError(no + " (its size, " + std::to_string(b.size()) + " bytes, is not whole pages)");
    }
}

// A memo field is a 12-byte header: length and storage kind, a pointer to the first long
// value row, a time stamp; the text follows the header when it is kept in the row.
std::vector<unsigned char> readMemo(MdbHandle *mdb, const MdbField &f, std::size_t pages, const std::string &where)
{
    if (f.siz == 0) {
        return {};
    }
    if (f.siz < kMemoHeader) {
        throw ImportError(where + ": memo field of " + std::to_string(f.siz) + " bytes is cut short");
    }
    const unsigned char *h = mdb->pg_buf + f.start;
    const std::uint32_t head = le32(h);
    // The low 30 bits are the length and the top 2 the kind: 0x80000005 is kind 2 with 5 bytes.
    const std::size_t length = head & 0x3fffffff;
    const std::uint32_t kind = head >> 30;
    if (kind == 2) {
        if (length > std::size_t(f.siz - kMemoHeader)) {
            throw ImportError(where + ": memo kept in the row is longer than the row");
        }
        return {h + kMemoHeader, h + kMemoHeader + length};
    }
    if (kind == 3) {
        throw ImportError(where + ": memo field has an unknown storage kind");
    }

    std::vector<unsigned char> out;
    out.reserve(length);
    std::uint32_t pageRow = le32(h + 4);
    // Each page holds at least one piece, so a longer chain must loop.
    std::size_t hops = pages;
    while (out.size() < length) {
        void *buf = nullptr;
        int off = 0;
        std::size_t len = 0;
        // The order matters: a zero pointer ends the chain and is never looked up, and the hop
        // count is used up before the page is read. With 3 pages, a fourth piece fails here.
        if (pageRow == 0 || hops-- == 0 || mdb_find_pg_row(mdb, int(pageRow), &buf, &off, &len) != 0) {
            throw ImportError(where + ": memo of " + std::to_string(length) + " bytes breaks off after " +
                              std::to_string(out.size()) + " (page " + std::to_string(pageRow >> 8) + " row " +
                              std::to_string(pageRow & 0xff) + ")");
        }
        const auto *page = static_cast<const unsigned char *>(buf);
        if (page[0] != MDB_PAGE_DATA || std::memcmp(page + 4, "LVAL", 4) != 0 ||
            int(pageRow & 0xff) >= mdb_get_int16(buf, kRowCountOffset)) {
            throw ImportError(where + ": memo points to page " + std::to_string(pageRow >> 8) + " row " +
                              std::to_string(pageRow & 0xff) + ", which is not a long value row");
        }
        const unsigned char *row = page + off;
        // Kind 1 is a single row holding the whole text from its first byte, with no pointer to a
        // next piece.
        if (kind == 1) {
            if (len < length) {
                throw ImportError(where + ": memo of " + std::to_string(length) + " bytes has only " +
                                  std::to_string(len) + " on its page");
            }
            out.assign(row, row + length);
            break;
        }
        if (len < 4) {
            throw ImportError(where + ": memo piece on page " + std::to_string(pageRow >> 8) + " is cut short");
        }
        // The first 4 bytes of a piece point to the next one and are not text. For a length of
        // 5000, rows of 4004 and 1100 bytes give 4000 and then 1000; the rest of the last row is
        // ignored.
        const std::size_t take = std::min(len - 4, length - out.size());
        out.insert(out.end(), row + 4, row + 4 + take);
        pageRow = le32(row);
    }
    return out;
}

} // namespace mdb2sqlite
