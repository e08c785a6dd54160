/*
 * Builds a complete Jet 4 database file in memory from tables of typed values, so that tests can
 * choose how each value is stored. Database::build numbers pages in the order it adds them:
 * header, usage maps, catalogue definition, then the pages of each table, and last those of the
 * catalogue's rows. For each table writeTable gets row bytes from buildRow, which sends text
 * through encodeText and memos through LongValues, and addRow places the bytes on a page. These
 * steps share one page list, and an address is written only once the page it names exists. Input
 * that cannot be stored ends in the std::logic_error thrown by fail.
 */
#include "tests/jet/jetwriter.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace jet {

namespace {

constexpr int kPage = Database::pageSize;
constexpr int kRowCountOffset = 0x0c;
// Two-byte slots grow upwards from here while rows grow downwards from the page's end; the free
// space lies between.
constexpr int kFirstSlot = 0x0e;
// The low 13 bits of a slot are the row's start; the flags sit above them and must be masked off
// before any arithmetic.
constexpr quint16 kOffsetMask = 0x1fff;
// Row offset flags. A page scan passes over a slot with kDeletedFlag, and follows the address
// kept in a slot with kOverflowFlag alone, where a row that grew was moved. Access marks a
// deletion with both.
constexpr quint16 kDeletedFlag = 0x8000;
constexpr quint16 kOverflowFlag = 0x4000;
constexpr quint16 kDeletedRow = kDeletedFlag | kOverflowFlag;
constexpr int kMemoHeader = 12;
// These flags share a 32-bit field with the memo's byte length. A chained memo carries neither.
constexpr quint32 kMemoInline = 0x80000000u;
constexpr quint32 kMemoOwnPage = 0x40000000u;
// A usage map row: map type, then for type 0 the first page and one bit per page.
constexpr int kMapBytes = 64;
// (64 - 5) * 8 = 472, so a type 0 map covers pages 0 to 471.
constexpr int kMappedPages = (kMapBytes - 5) * 8;
// Largest row a data or LVAL page can take: the page less its header and one slot.
constexpr int kMaxRow = kPage - kFirstSlot - 2;
// Access keeps this number at the head of table and column definitions.
constexpr quint32 kDefinitionTag = 1625;
constexpr quint16 kGeneralSortOrder = 0x0409;
constexpr quint32 kTablesContainerId = 0x0f000001;
constexpr double kCreated = 45000.5; // 15 March 2023, noon

[[noreturn]] void fail(const std::string &what)
{
    throw std::logic_error("jetwriter: " + what);
}

void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}

void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

quint16 get16(const QByteArray &b, int at)
{
    // Byte by byte: GCC's bounds check, under the sanitizers, takes the unaligned read through
    // QByteArray's shared empty buffer for an overrun.
    return quint16(quint8(b.at(at)) | quint16(quint8(b.at(at + 1))) << 8);
}

void append16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void append32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

QByteArray ucs2(const QString &s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        append16(out, c.unicode());
    }
    return out;
}

// Masks data in place. XOR makes a second run with the same key restore the input. The key must
// not be empty, since its size is a divisor.
void rc4(const QByteArray &key, char *data, int len)
{
    std::array<quint8, 256> state{};
    for (int i = 0; i < 256; ++i) {
        state[i] = quint8(i);
    }
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + state[i] + quint8(key[i % key.size()])) & 0xff;
        std::swap(state[i], state[j]);
    }
    int x = 0;
    j = 0;
    for (int n = 0; n < len; ++n) {
        x = (x + 1) & 0xff;
        j = (j + state[x]) & 0xff;
        std::swap(state[x], state[j]);
        data[n] = char(quint8(data[n]) ^ state[(state[x] + state[j]) & 0xff]);
    }
}

bool isFixed(Type t)
{
    return t == Type::Byte || t == Type::Integer || t == Type::Long || t == Type::DateTime;
}

// Must give a size for every type that isFixed accepts: row bytes and the offsets in the
// definition both come from it.
int fixedSize(Type t)
{
    switch (t) {
    case Type::Byte:
        return 1;
    case Type::Integer:
        return 2;
    case Type::Long:
        return 4;
    case Type::DateTime:
        return 8;
    default:
        return 0;
    }
}

// A page's number is its index here, and so its place in the file. add() may move the pages in
// memory, which ends references taken from operator[] before it.
struct Pages
{
    std::vector<QByteArray> list;

    int add()
    {
        list.emplace_back(kPage, '\0');
        return int(list.size()) - 1;
    }
    QByteArray &operator[](int n) { return list[std::size_t(n)]; }
};

// Expects a zeroed page, so the row count needs no write. The owner is four bytes: a table's
// definition page number, or "LVAL" for long values.
void startDataPage(QByteArray &page, const QByteArray &owner)
{
    page[0] = 0x01;
    page[1] = 0x01;
    page.replace(4, 4, owner);
    put16(page, 2, quint16(kPage - kFirstSlot));
}

QByteArray ownerBytes(quint32 tdefPage)
{
    QByteArray b;
    append32(b, tdefPage);
    return b;
}

// Puts a row at the low end of the page's free space; -1 when it does not fit.
int addRow(QByteArray &page, const QByteArray &row, quint16 flags = 0)
{
    // On an empty page a 100-byte row starts at 3996, the slots end at 16 and 3980 bytes stay
    // free. A second one starts at 3896, the slots end at 18 and 3878 stay free.
    const int rows = get16(page, kRowCountOffset);
    // Rows are stacked downwards without gaps, so the last slot gives the lowest byte in use.
    const int lowest = rows == 0 ? kPage : (get16(page, kFirstSlot + 2 * (rows - 1)) & kOffsetMask);
    // Counts the slot about to be added, so a row that fits only without its slot is refused.
    const int slotsEnd = kFirstSlot + 2 * (rows + 1);
    const int start = lowest - int(row.size());
    if (start < slotsEnd) {
        return -1;
    }
    page.replace(start, int(row.size()), row);
    put16(page, kFirstSlot + 2 * rows, quint16(start | flags));
    put16(page, kRowCountOffset, quint16(rows + 1));
    put16(page, 2, quint16(start - slotsEnd));
    return rows;
}

// The row takes the low byte and must stay below 256, or it would run into the page number. Page
// 7, row 1 gives 0x0701.
quint32 pageRow(int page, int row)
{
    return (quint32(page) << 8) | quint32(row);
}

// Places the memo data that lives outside the rows of one table. Values stored through ownPage
// share pages, while chain takes fresh pages for its pieces.
class LongValues
{
public:
    explicit LongValues(Pages &pages) : m_pages(pages) {}

    quint32 ownPage(const QByteArray &data)
    {
        if (data.size() > kMaxRow) {
            fail("a long value of " + std::to_string(data.size()) + " bytes does not fit on one page");
        }
        // Tries just the latest shared page. Once a value does not fit there, a new page takes
        // over and the space left on the old one stays unused.
        if (m_shared >= 0) {
            const int row = addRow(m_pages[m_shared], data);
            if (row >= 0) {
                return pageRow(m_shared, row);
            }
        }
        m_shared = newPage();
        return pageRow(m_shared, addRow(m_pages[m_shared], data));
    }

    quint32 chain(const QByteArray &data, int chunkBytes)
    {
        // Four bytes of each piece go to the link, so a full piece holds 4080 - 4 = 4076 bytes.
        // 10000 bytes make pieces of 4076, 4076 and 1848.
        const int chunk = chunkBytes > 0 ? chunkBytes : kMaxRow - 4;
        if (chunk > kMaxRow - 4) {
            fail("a chain piece does not fit on one page");
        }
        std::vector<int> pieces;
        // The test for no pieces gives empty data one page too, so that pieces.front() exists. All
        // pages are added before any is filled, because a piece names the one after it.
        for (qsizetype at = 0; at < data.size() || pieces.empty(); at += chunk) {
            pieces.push_back(newPage());
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            QByteArray row;
            // Each piece is row 0 of its fresh page; a zero link ends the chain.
            append32(row, i + 1 < pieces.size() ? pageRow(pieces[i + 1], 0) : 0);
            row.append(data.mid(qsizetype(i) * chunk, chunk));
            addRow(m_pages[pieces[i]], row);
        }
        return pageRow(pieces.front(), 0);
    }

private:
    int newPage()
    {
        const int n = m_pages.add();
        startDataPage(m_pages[n], QByteArrayLiteral("LVAL"));
        return n;
    }

    Pages &m_pages;
    int m_shared = -1;
};

QByteArray memoField(const Value &v, LongValues &lv)
{
    // Encoded before the place is chosen: the limits below, and the length in the header, count
    // stored bytes and not characters.
    const QByteArray data = encodeText(v.text, v.form, true);
    MemoPlace place = v.place;
    if (place == MemoPlace::Auto) {
        // Up to 256 bytes stay in the row, up to 4080 go to a shared page, and longer data is
        // chained.
        place = data.size() <= 256 ? MemoPlace::Inline : data.size() <= kMaxRow ? MemoPlace::OwnPage : MemoPlace::Chain;
    }
    QByteArray field;
    switch (place) {
    case MemoPlace::Inline:
        append32(field, quint32(data.size()) | kMemoInline);
        append32(field, 0);
        append32(field, 0);
        field.append(data);
        break;
    case MemoPlace::OwnPage:
        append32(field, quint32(data.size()) | kMemoOwnPage);
        append32(field, lv.ownPage(data));
        append32(field, 0);
        break;
    case MemoPlace::Chain:
    // Auto has been replaced by a real place above; the label just completes the switch.
    case MemoPlace::Auto:
        append32(field, quint32(data.size()));
        append32(field, lv.chain(data, v.chunkBytes));
        append32(field, 0);
        break;
    }
    return field;
}

QByteArray fixedField(const Column &c, const Value &v)
{
    // NULL still takes the column's full width, as zeros, because later fixed columns are found by
    // offset. The null mask tells it from a stored 0.
    QByteArray out(fixedSize(c.type), '\0');
    if (v.kind == Value::Kind::Null) {
        return out;
    }
    if (c.type == Type::DateTime) {
        if (v.kind != Value::Kind::Real) {
            fail("column " + c.name.toStdString() + " takes a date");
        }
        qToLittleEndian(v.real, out.data());
        return out;
    }
    if (v.kind != Value::Kind::Number) {
        fail("column " + c.name.toStdString() + " takes a number");
    }
    const std::int64_t n = v.number;
    const int bits = 8 * int(out.size());
    // Byte is unsigned, the others signed: an Integer has 16 bits and takes -32768 to 32767.
    const std::int64_t lo = c.type == Type::Byte ? 0 : -(std::int64_t(1) << (bits - 1));
    const std::int64_t hi = c.type == Type::Byte ? 255 : (std::int64_t(1) << (bits - 1)) - 1;
    if (n < lo || n > hi) {
        fail("value out of range for column " + c.name.toStdString());
    }
    // Low byte first; the unsigned shift keeps two's complement, so -2 in an Integer becomes fe
    // ff.
    for (int i = 0; i < out.size(); ++i) {
        out[i] = char((std::uint64_t(n) >> (8 * i)) & 0xff);
    }
    return out;
}

// Jet 4 row: column count, fixed columns, variable columns, then (read from the end)
// the null mask, the count of variable columns and their offsets, last first.
QByteArray buildRow(const Table &t, const QList<Value> &values, LongValues &lv)
{
    if (values.size() != t.columns.size()) {
        fail("row of " + std::to_string(values.size()) + " values for table " + t.name.toStdString());
    }
    QByteArray row;
    append16(row, quint16(t.columns.size()));
    // Fixed columns go in column order, the order in which buildDefinition hands out their
    // offsets.
    for (int i = 0; i < t.columns.size(); ++i) {
        if (isFixed(t.columns[i].type)) {
            row.append(fixedField(t.columns[i], values[i]));
        }
    }

    QList<quint16> offsets;
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        if (isFixed(c.type)) {
            continue;
        }
        // Recorded before the NULL test, so a NULL column also has an entry. Its offset equals the
        // next one, which makes its length zero.
        offsets.append(quint16(row.size()));
        const Value &v = values[i];
        if (v.kind == Value::Kind::Null) {
            continue;
        }
        if (v.kind != Value::Kind::Text) {
            fail("column " + c.name.toStdString() + " takes text");
        }
        if (c.type == Type::Text) {
            // The limit counts UTF-16 code units, so a character outside the BMP uses two.
            if (v.text.size() > c.maxChars) {
                fail("text longer than column " + c.name.toStdString());
            }
            row.append(encodeText(v.text, v.form, false));
        } else if (c.type == Type::Memo) {
            // May add LVAL pages at once, before the row itself has a place.
            row.append(memoField(v, lv));
        } else {
            fail("only NULL is written to column " + c.name.toStdString());
        }
    }
    // With a Long, a six-byte title and a NULL memo, the title starts at 2 + 4 = 6 and the memo at
    // 12, where the data also ends. The tail is then 12, 12, 6, the count 2 and the mask 0x03.
    if (!offsets.isEmpty()) {
        append16(row, quint16(row.size())); // end of the variable data
        for (qsizetype i = offsets.size(); i-- > 0;) {
            append16(row, offsets[i]);
        }
        append16(row, quint16(offsets.size()));
    }
    // A set bit means the column has a value. The size rounds up, so nine columns take two bytes.
    QByteArray mask((t.columns.size() + 7) / 8, '\0');
    for (int i = 0; i < t.columns.size(); ++i) {
        if (values[i].kind != Value::Kind::Null) {
            mask[i / 8] = char(quint8(mask[i / 8]) | (1 << (i % 8)));
        }
    }
    row.append(mask);
    // writeTable relies on this limit: a row that passes always fits on an empty page.
    if (row.size() > kMaxRow) {
        fail("a row of table " + t.name.toStdString() + " does not fit on a page");
    }
    return row;
}

// Sets bit n of the bit field that starts at byte at, lowest bit first: with at = 5, page 10 is
// bit 2 of byte 6.
void setBit(QByteArray &bits, int at, int n)
{
    bits[at + n / 8] = char(quint8(bits[at + n / 8]) | (1 << (n % 8)));
}

// A type 0 map holds the bits itself, from page 0; past what it covers, a type 1 map
// lists map pages (type 0x05), each holding the bits of the next (4096 - 4) * 8 pages.
QByteArray usageMap(const std::vector<int> &owned, Pages &pages)
{
    // Zeros already mean a type 0 map starting at page 0 with no bits set, which is what an empty
    // list returns.
    QByteArray map(kMapBytes, '\0');
    const int last = owned.empty() ? 0 : *std::max_element(owned.begin(), owned.end());
    if (last < kMappedPages) {
        for (int p : owned) {
            setBit(map, 5, p);
        }
        return map;
    }
    constexpr int perMapPage = (kPage - 4) * 8;
    map[0] = 0x01;
    std::vector<int> mapPages(std::size_t(last / perMapPage + 1), -1);
    // After the type byte there is room for 63 / 4 = 15 page numbers.
    if (mapPages.size() > std::size_t(kMapBytes - 1) / 4) {
        fail("more pages than a usage map covers");
    }
    // A map page is added when the first owned page in its range turns up; ranges without one keep
    // a zero entry. Page 40000 falls in range 1, as bit 40000 - 32736 = 7264.
    for (int p : owned) {
        int &mp = mapPages[std::size_t(p / perMapPage)];
        if (mp < 0) {
            mp = pages.add();
            pages[mp][0] = 0x05;
            pages[mp][1] = 0x01;
        }
        setBit(pages[mp], 4, p % perMapPage);
    }
    for (std::size_t i = 0; i < mapPages.size(); ++i) {
        if (mapPages[i] >= 0) {
            put32(map, 1 + 4 * int(i), quint32(mapPages[i]));
        }
    }
    return map;
}

// Lays out a 63-byte head, 25 bytes per column, then the column names in the same order and an end
// mark, all on one page. usedPages and freePages are pageRow addresses of the table's two maps.
QByteArray buildDefinition(const Table &t, bool system, quint32 liveRows, quint32 nextAuto, quint32 usedPages,
                           quint32 freePages)
{
    QByteArray d(63, '\0');
    d[0] = 0x02;
    d[1] = 0x01;
    put32(d, 12, kDefinitionTag);
    put32(d, 16, liveRows);
    put32(d, 20, nextAuto);
    const bool hasAuto = std::any_of(t.columns.begin(), t.columns.end(), [](const Column &c) { return c.autoNumber; });
    d[24] = hasAuto ? 0x01 : 0x00;
    d[40] = system ? 0x53 : 0x4e;
    const auto varCount =
        quint16(std::count_if(t.columns.begin(), t.columns.end(), [](const Column &c) { return !isFixed(c.type); }));
    put16(d, 41, quint16(t.columns.size()));
    put16(d, 43, varCount);
    put16(d, 45, quint16(t.columns.size()));
    put32(d, 47, 0); // logical indexes
    put32(d, 51, 0); // index entries
    put32(d, 55, usedPages);
    put32(d, 59, freePages);

    // Counts from the first fixed byte, not from the row's start: a first Long has offset 0
    // although it sits at byte 2 of the row.
    quint16 fixedOffset = 0;
    quint16 varIndex = 0;
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        QByteArray e(25, '\0');
        e[0] = char(c.type);
        put32(e, 1, kDefinitionTag);
        put16(e, 5, quint16(i));
        put16(e, 9, quint16(i));
        const bool text = c.type == Type::Text || c.type == Type::Memo;
        if (text) {
            put16(e, 11, kGeneralSortOrder);
        }
        quint8 flags = 0x02;
        if (isFixed(c.type)) {
            flags |= 0x01;
            put16(e, 21, fixedOffset);
            put16(e, 23, quint16(fixedSize(c.type)));
            fixedOffset = quint16(fixedOffset + fixedSize(c.type));
        } else {
            // Numbers the variable columns among themselves, matching the order of the offsets
            // buildRow writes.
            put16(e, 7, varIndex++);
            if (c.type == Type::Text) {
                // The width is in bytes: 255 characters give 510.
                put16(e, 23, quint16(2 * c.maxChars));
            }
        }
        if (c.autoNumber) {
            flags |= 0x04;
        }
        e[15] = char(flags);
        e[16] = text ? 0x01 : 0x00; // compressed unicode allowed
        d.append(e);
    }
    for (const Column &c : t.columns) {
        const QByteArray name = ucs2(c.name);
        append16(d, quint16(name.size()));
        d.append(name);
    }
    append16(d, 0xffff); // no usage maps of long value columns follow
    if (d.size() > kPage) {
        fail("the definition of table " + t.name.toStdString() + " does not fit on one page");
    }
    // Both numbers need the unpadded size, so they are set before the resize. A definition of 158
    // bytes stores 150 here and 3930 below.
    put32(d, 8, quint32(d.size() - 8));
    put16(d, 2, quint16(kPage - d.size() - 8));
    d.resize(kPage, '\0');
    return d;
}

// Lays out a table's rows on data pages of its own and long values on LVAL pages, then
// writes its usage maps on page 1 and its definition on tdefPage.
void writeTable(const Table &t, bool system, int tdefPage, Pages &pages)
{
    LongValues lv(pages);
    std::vector<int> dataPages;
    const QByteArray owner = ownerBytes(quint32(tdefPage));
    auto newDataPage = [&] {
        const int n = pages.add();
        startDataPage(pages[n], owner);
        dataPages.push_back(n);
        return n;
    };
    // A row marked Overflow, kept until the live pages are laid out, with the page and slot where
    // its pointer waits.
    struct Moved
    {
        QByteArray row;
        int page;
        int slot;
    };
    std::vector<Moved> moved;

    int current = -1;
    quint32 liveRows = 0;
    std::int64_t maxAuto = 0;
    for (int r = 0; r < t.rows.size(); ++r) {
        const RowMark mark = r < t.marks.size() ? t.marks[r] : RowMark::Live;
        const QByteArray row = buildRow(t, t.rows[r], lv);
        // Deleted rows are still built and placed, but they neither count as live nor raise the
        // highest autonumber.
        if (mark != RowMark::Deleted) {
            ++liveRows;
            for (int i = 0; i < t.columns.size(); ++i) {
                if (t.columns[i].autoNumber && t.rows[r][i].kind == Value::Kind::Number) {
                    maxAuto = std::max(maxAuto, t.rows[r][i].number);
                }
            }
        }
        // A moved row leaves four zero bytes in its place, just enough for the address filled in
        // later.
        const QByteArray placed = mark == RowMark::Overflow ? QByteArray(4, '\0') : row;
        const quint16 flags = mark == RowMark::Deleted ? kDeletedRow : mark == RowMark::Overflow ? kOverflowFlag : 0;
        // pageBreaksBefore holds indexes into rows, deleted rows included, and not values of an id
        // column.
        if (current < 0 || t.pageBreaksBefore.contains(r)) {
            current = newDataPage();
        }
        int slot = addRow(pages[current], placed, flags);
        if (slot < 0) {
            current = newDataPage();
            slot = addRow(pages[current], placed, flags);
        }
        if (mark == RowMark::Overflow) {
            moved.push_back({row, current, slot});
        }
    }
    // A table without rows still gets one data page.
    if (current < 0) {
        newDataPage();
    }

    // Rows moved off their page sit on a page of their own, marked so that a scan of
    // that page passes over them; only the pointer left in the first slot leads there.
    int spill = -1;
    for (const Moved &m : moved) {
        int slot = spill < 0 ? -1 : addRow(pages[spill], m.row, kDeletedFlag);
        if (slot < 0) {
            // Spill pages come from newDataPage too, so they belong to the table and must exist
            // before its usage map is built.
            spill = newDataPage();
            slot = addRow(pages[spill], m.row, kDeletedFlag);
        }
        // Taken after newDataPage, which can move the pages in memory.
        QByteArray &from = pages[m.page];
        // Strips the overflow flag to find the four reserved bytes; the slot itself keeps its
        // flag.
        const int at = get16(from, kFirstSlot + 2 * m.slot) & kOffsetMask;
        put32(from, at, pageRow(spill, slot));
    }

    const int used = addRow(pages[1], usageMap(dataPages, pages));
    const int free = addRow(pages[1], usageMap({}, pages));
    // A map takes 64 bytes and a slot, so page 1 holds 61. At two per table that is 30 tables, the
    // catalogue among them.
    if (used < 0 || free < 0) {
        fail("too many tables for the usage map page");
    }
    // Comes last because the row count, the autonumber and both map addresses are known only now.
    // The page was reserved earlier, since the data pages already name it as their owner.
    pages[tdefPage] = buildDefinition(t, system, liveRows, quint32(maxAuto + 1), pageRow(1, used), pageRow(1, free));
}

QByteArray header()
{
    QByteArray page(kPage, '\0');
    page[0] = 0x00;
    page[1] = 0x01;
    // The explicit length keeps the closing zero byte in the signature: 15 characters and the
    // zero.
    page.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
    // Lies before 0x18 and stays readable. The fields at 0x3c, 0x3e and 0x6e are in the masked
    // range, so they must be set before rc4 runs.
    put32(page, 0x14, 1); // Jet 4
    put16(page, 0x3c, 1252);
    put32(page, 0x3e, 0); // no page encryption
    put16(page, 0x6e, kGeneralSortOrder);
    // The creation date is left zero: Jet 4 masks the password with it.
    // Bytes 0x18..0x97 are stored RC4-masked with a fixed key.
    rc4(QByteArray("\xc7\xda\x39\x6b", 4), page.data() + 0x18, 128);
    return page;
}

// addCatalogueRow lists its values in this column order; change both together.
Table catalogue()
{
    Table t;
    t.name = QStringLiteral("MSysObjects");
    t.columns = {
        {QStringLiteral("DateCreate"), Type::DateTime, 0, false},
        {QStringLiteral("DateUpdate"), Type::DateTime, 0, false},
        {QStringLiteral("Flags"), Type::Long, 0, false},
        {QStringLiteral("Id"), Type::Long, 0, false},
        {QStringLiteral("LvProp"), Type::Ole, 0, false},
        {QStringLiteral("Name"), Type::Text, 128, false},
        {QStringLiteral("ParentId"), Type::Long, 0, false},
        {QStringLiteral("Type"), Type::Integer, 0, false},
    };
    return t;
}

void addCatalogueRow(Table &cat, const QString &name, int tdefPage, quint32 flags)
{
    // 0x80000002 is beyond a Long's positive range. The cast to qint32 makes it negative, which
    // fixedField accepts, and the stored bytes are the same.
    cat.addRow({Value::ofReal(kCreated), Value::ofReal(kCreated), Value::of(qint32(flags)), Value::of(tdefPage),
                Value::null(), Value::ofText(name), Value::of(qint32(kTablesContainerId)), Value::of(1)});
}

} // namespace

Value Value::of(std::int64_t n)
{
    Value v;
    v.kind = Kind::Number;
    v.number = n;
    return v;
}

Value Value::ofReal(double d)
{
    Value v;
    v.kind = Kind::Real;
    v.real = d;
    return v;
}

// Nothing is checked or encoded here; a form or length that cannot be stored fails in build(). The
// place matters for memos alone, and chunkBytes for chained ones, where 0 or less means full
// pieces.
Value Value::ofText(const QString &s, TextForm form, MemoPlace place, int chunkBytes)
{
    Value v;
    v.kind = Kind::Text;
    v.text = s;
    v.form = form;
    v.place = place;
    v.chunkBytes = chunkBytes;
    return v;
}

void Table::addRow(const QList<Value> &values, RowMark mark)
{
    // Rows may have been put in the list without marks. They are filled in as Live, so that the
    // new mark lands at its own row's index.
    while (marks.size() < rows.size()) {
        marks.append(RowMark::Live);
    }
    rows.append(values);
    marks.append(mark);
}

// Looks at single code units, so a surrogate pair fails if either half has a zero low byte. NUL
// fails as well.
bool compressible(const QString &s)
{
    // In the compressed form a zero byte switches modes, so no character may have a
    // zero low byte.
    return std::none_of(s.begin(), s.end(), [](QChar c) { return (c.unicode() & 0xff) == 0; });
}

QByteArray encodeText(const QString &s, TextForm form, bool isMemo)
{
    const QByteArray plain = ucs2(s);
    // Empty text is stored as no bytes at all, without the ff fe mark, even when Compressed is
    // asked for.
    if (form == TextForm::Uncompressed || s.isEmpty()) {
        return plain;
    }
    // Auto falls back to plain text here, while an explicit Compressed fails. The 1024 limit
    // counts code units and applies to memos alone.
    if (!compressible(s) || (isMemo && s.size() > 1024)) {
        if (form == TextForm::Compressed) {
            fail("text cannot be stored compressed");
        }
        return plain;
    }
    QByteArray out("\xff\xfe", 2);
    // Text starts in narrow mode, one byte per character below U+0100, so a wide first character
    // needs a zero byte right after the mark.
    bool compressed = true;
    for (QChar c : s) {
        const quint16 u = c.unicode();
        const bool narrow = (u >> 8) == 0;
        // "a桂" becomes ff fe 61 00 42 68: the zero byte switches to wide mode, where both bytes
        // follow, low byte first.
        if (narrow != compressed) {
            out.append('\0');
            compressed = narrow;
        }
        out.append(char(u & 0xff));
        if (!narrow) {
            out.append(char(u >> 8));
        }
    }
    // Compression must save something: "abc" takes 5 bytes against 6 and is compressed, "ab" takes
    // 4 against 4 and stays plain.
    if (form == TextForm::Auto && out.size() >= plain.size()) {
        return plain;
    }
    return out;
}

Table &Database::addTable(const QString &name, const QList<Column> &columns)
{
    Table t;
    t.name = name;
    t.columns = columns;
    m_tables.push_back(t);
    // Returns the stored copy and not t, so rows added through the reference reach build().
    return m_tables.back();
}

QByteArray Database::build() const
{
    Pages pages;
    pages.add();
    pages[0] = header();
    const int mapPage = pages.add();
    startDataPage(pages[mapPage], ownerBytes(0));
    // Reserved now and filled last, which fixes the catalogue's definition at page 2; the first
    // added table has its own at page 3.
    const int catalogueDefinition = pages.add();

    Table cat = catalogue();
    // The catalogue lists itself, as its first row.
    addCatalogueRow(cat, cat.name, catalogueDefinition, 0x80000002u);
    for (const Table &t : m_tables) {
        const int tdef = pages.add();
        writeTable(t, false, tdef, pages);
        addCatalogueRow(cat, t.name, tdef, 0);
    }
    // Waits for the loop, because its rows hold the definition page of every other table.
    writeTable(cat, true, catalogueDefinition, pages);

    QByteArray file;
    file.reserve(qsizetype(pages.list.size()) * kPage);
    for (const QByteArray &p : pages.list) {
        file.append(p);
    }
    return file;
}

} // namespace jet
