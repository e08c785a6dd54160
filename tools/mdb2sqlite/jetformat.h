#pragma once

// What the reader needs of the Jet 4.0 file format beyond libmdb's own calls: the file's
// header, the flags of a data page's row offsets, and memo values.

#include <cstddef>
#include <cstdint>
#include <glib.h>
#include <mdbtools.h>
#include <string>
#include <vector>

namespace mdb2sqlite {

constexpr int kPageSize = 4096;
constexpr int kRowCountOffset = 0x0c;
constexpr int kFirstSlot = 0x0e;
constexpr int kOffsetMask = 0x1fff;
// The flags of a row's offset. Access marks a deleted row with both (0xC000), and the slot of a
// row that grew and was moved with kOverflowRow alone: the slot then holds the row's new page
// and row, and the moved row, where it now lies, is reached only through it. A page scan passes
// over every slot with kDeletedRow. libmdb 1.0.0 names the two bits the other way round (0x4000
// "deleted", 0x8000 "lookup"); since a deletion has both it still returns the right rows from
// such files, but a moved row where it now lies. The reader walks the slots itself so that a
// moved row keeps its place in the table's order.
constexpr int kDeletedRow = 0x8000;
constexpr int kOverflowRow = 0x4000;

std::uint32_t le32(const unsigned char *p);

// Throws ImportError, saying what the file is instead, unless `bytes` are a Jet 4.0 database.
void checkHeader(const std::vector<unsigned char> &bytes, const std::string &path);

// The bytes of a memo field on the page in mdb->pg_buf, kept in the row or on long value pages
// of a file of `pages` pages. Throws ImportError, saying where, for a value that breaks off.
std::vector<unsigned char> readMemo(MdbHandle *mdb, const MdbField &field, std::size_t pages, const std::string &where);

} // namespace mdb2sqlite
