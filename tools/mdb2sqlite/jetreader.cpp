/*
 * Loads a Jet 4.0 file into memory, finds table `data` and hands its rows one by one to a callback
 * as UTF-8 records. Construction checks the header before libmdb opens the buffer; readData then
 * fixes the table, next the column positions, and last walks the pages. The steps share one Impl:
 * the walk needs the table and indices set before it, and decodes rows out of mdb->pg_buf, which
 * the next page read overwrites. Faults found here are thrown as ImportError, and the sink may
 * already have received rows by then.
 */
#include "tools/mdb2sqlite/jetreader.h"

#include "tools/mdb2sqlite/jetformat.h"
#include "tools/mdb2sqlite/jettext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace mdb2sqlite {

namespace {

// The table name is matched without regard to ASCII case, the column names byte for byte.
const char *const kTable = "data";
const char *const kIdColumn = "编号";
const char *const kTitleColumn = "标题";
const char *const kBodyColumn = "内容";

// Serves the error messages only; a type without a name here is shown by its number, so 99 gives
// "type 99".
std::string typeName(int type)
{
    switch (type) {
    case MDB_BOOL:
        return "Yes/No";
    case MDB_BYTE:
        return "Byte";
    case MDB_INT:
        return "Integer";
    case MDB_LONGINT:
        return "Long Integer";
    case MDB_MONEY:
        return "Currency";
    case MDB_FLOAT:
        return "Single";
    case MDB_DOUBLE:
        return "Double";
    case MDB_DATETIME:
        return "Date/Time";
    case MDB_BINARY:
        return "Binary";
    case MDB_TEXT:
        return "Text";
    case MDB_OLE:
        return "OLE Object";
    case MDB_MEMO:
        return "Memo";
    case MDB_REPID:
        return "Replication ID";
    case MDB_NUMERIC:
        return "Decimal";
    default:
        return "type " + std::to_string(type);
    }
}

std::string joined(const std::vector<std::string> &names)
{
    std::string s;
    for (const std::string &n : names) {
        if (!s.empty()) {
            s += ", ";
        }
        s += n;
    }
    return s;
}

std::vector<unsigned char> load(const std::string &path)
{
    // Opening at the end makes tellg() give the file's size, hence the seek back to 0 before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        throw ImportError("cannot open " + path + ": " + std::strerror(errno));
    }
    const std::streamoff size = in.tellg();
    // tellg() gives -1 on failure; without the clamp to 0 that would become a huge allocation
    // before the check below could report it. An empty file passes as an empty vector and is left
    // to checkHeader.
    std::vector<unsigned char> bytes(std::size_t(std::max<std::streamoff>(size, 0)));
    in.seekg(0);
    if (size < 0 || !in.read(reinterpret_cast<char *>(bytes.data()), size)) {
        throw ImportError("cannot read " + path);
    }
    return bytes;
}

} // namespace

struct JetReader::Impl
{
    std::string path;
    // libmdb is opened on this buffer, so it must not be resized or replaced while `mdb` is open.
    std::vector<unsigned char> bytes;
    MdbHandle *mdb = nullptr;
    // Points into the catalogue held by `mdb`, so it is not freed here and must not be used once
    // the handle is closed.
    MdbCatalogEntry *entry = nullptr;
    MdbTableDef *table = nullptr;
    std::vector<std::string> notes;
    // Positions in table->columns, which also index the fields of a cracked row; -1 until
    // checkColumns finds them.
    int idCol = -1;
    int titleCol = -1;
    int bodyCol = -1;

    // The body runs before the members are destroyed, so the table goes first, then the handle,
    // and `bytes` only after both.
    ~Impl()
    {
        if (table) {
            mdb_free_tabledef(table);
        }
        if (mdb) {
            mdb_close(mdb);
        }
    }

    MdbColumn *column(int i) const { return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, guint(i))); }

    void findTable();
    void checkColumns();
    std::size_t walkRows(const std::function<void(const Record &)> &sink);
    Record record(std::size_t ordinal, int start, std::size_t size);
    std::optional<std::string> text(const MdbField &f, int col, const std::string &where);
};

JetReader::JetReader(const std::string &path) : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    d.path = path;
    d.bytes = load(path);
    checkHeader(d.bytes, path);
    // Impl already belongs to m_impl here, so a throw from any step of this constructor still
    // releases what was opened.
    d.mdb = mdb_open_buffer(d.bytes.data(), d.bytes.size(), MDB_NOFLAGS);
    if (!d.mdb) {
        throw ImportError("not a Jet 4.0 database: " + path + " (mdbtools cannot open it)");
    }
}

JetReader::~JetReader() = default;

const std::vector<std::string> &JetReader::notes() const
{
    return m_impl->notes;
}

std::size_t JetReader::readData(const std::function<void(const Record &)> &sink)
{
    // The order is fixed: checkColumns reads the table that findTable opens, and walkRows uses the
    // indices that checkColumns has verified.
    m_impl->findTable();
    m_impl->checkColumns();
    return m_impl->walkRows(sink);
}

void JetReader::Impl::findTable()
{
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        throw ImportError("cannot read the catalogue (MSysObjects) of " + path);
    }
    std::vector<std::string> tables;
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE) {
            continue;
        }
        // Access compares table names without regard to case.
        if (!entry && g_ascii_strcasecmp(e->object_name, kTable) == 0) {
            entry = e;
        }
        // This list only feeds the error message; system tables are left out of it, though the
        // match above does not exclude them.
        if (mdb_is_user_table(e)) {
            tables.emplace_back(e->object_name);
        }
    }
    if (!entry) {
        throw ImportError(
            path + " has no table " + kTable +
            (tables.empty() ? std::string(" (it has no tables)") : " (its tables: " + joined(tables) + ")"));
    }
    table = mdb_read_table(entry);
    if (!table || !mdb_read_columns(table)) {
        throw ImportError("cannot read the definition of table " + std::string(kTable) + " in " + path);
    }
}

void JetReader::Impl::checkColumns()
{
    std::vector<std::string> names;
    for (guint i = 0; i < table->num_cols; ++i) {
        names.emplace_back(column(int(i))->name);
    }
    auto find = [&](const char *name) {
        // The position in `names` equals the position in table->columns, because the list was
        // filled in that order.
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int(it - names.begin());
    };
    idCol = find(kIdColumn);
    titleCol = find(kTitleColumn);
    bodyCol = find(kBodyColumn);

    const std::string where = "table " + std::string(kTable) + " of " + path;
    std::vector<std::string> missing;
    const std::pair<const char *, int> wanted[] = {
        {kIdColumn, idCol}, {kTitleColumn, titleCol}, {kBodyColumn, bodyCol}};
    for (const auto &[name, col] : wanted) {
        if (col < 0) {
            missing.emplace_back(name);
        }
    }
    // Must come before the order check, which uses the three indices to look up names and so
    // cannot take a -1.
    if (!missing.empty()) {
        throw ImportError(where + " has no column " + joined(missing) + " (its columns: " + joined(names) +
                          "; expected 编号, 标题, 内容)");
    }
    // Only the relative order counts: positions 0, 2 and 4 pass, with the columns between them
    // reported as notes further down.
    if (!(idCol < titleCol && titleCol < bodyCol)) {
        std::vector<std::string> found;
        for (int c : {idCol, titleCol, bodyCol}) {
            found.push_back(names[std::size_t(c)]);
        }
        // Sorts the three names by their place in the table, so that the message shows the order
        // actually found.
        std::sort(found.begin(), found.end(),
                  [&](const std::string &a, const std::string &b) { return find(a.c_str()) < find(b.c_str()); });
        throw ImportError("the columns of " + where + " are out of order: expected 编号, 标题, 内容, found " +
                          joined(found));
    }
    const int idType = column(idCol)->col_type;
    // record() decodes just these three integer types, and its default branch takes whatever is
    // left to be a Long Integer.
    if (idType != MDB_BYTE && idType != MDB_INT && idType != MDB_LONGINT) {
        throw ImportError("column 编号 of " + where + " must be an integer type (Long Integer), but it is " +
                          typeName(idType));
    }
    for (int c : {titleCol, bodyCol}) {
        const int t = column(c)->col_type;
        if (t != MDB_TEXT && t != MDB_MEMO) {
            throw ImportError("column " + names[std::size_t(c)] + " of " + where + " must be Text or Memo, but it is " +
                              typeName(t));
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (int(i) != idCol && int(i) != titleCol && int(i) != bodyCol) {
            notes.push_back("column " + names[i] + " of " + where + " is not imported");
        }
    }
}

std::size_t JetReader::Impl::walkRows(const std::function<void(const Record &)> &sink)
{
    std::size_t count = 0;
    guint32 page = 0;
    for (;;) {
        // Gives the next page of the table after `page`, 0 when there are no more, and a negative
        // number for a map it cannot read.
        const gint32 next = mdb_map_find_next(mdb, table->usage_map, guint(table->map_sz), page);
        if (next == 0) {
            break;
        }
        if (next < 0) {
            throw ImportError("table " + std::string(kTable) + " of " + path + " has a page map of an unknown kind");
        }
        page = guint32(next);
        if (mdb_read_pg(mdb, page) != kPageSize) {
            throw ImportError(path + " ends before page " + std::to_string(page));
        }
        // A page listed in the map may belong to something else by now; pass over it, as
        // libmdb does.
        if (mdb->pg_buf[0] != MDB_PAGE_DATA || le32(mdb->pg_buf + 4) != entry->table_pg) {
            continue;
        }
        const int rows = mdb_get_int16(mdb->pg_buf, kRowCountOffset);
        for (int r = 0; r < rows; ++r) {
            // Slots are two-byte entries that follow the row count. For example, 0x4F20 has
            // kOverflowRow but not kDeletedRow, and its offset under kOffsetMask is 0x0F20.
            const int slot = mdb_get_int16(mdb->pg_buf, kFirstSlot + 2 * r);
            if (slot & kDeletedRow) {
                continue; // deleted, or moved here and reached through its pointer
            }
            int start = 0;
            std::size_t size = 0;
            if (mdb_find_row(mdb, r, &start, &size) != 0 || size == 0) {
                throw ImportError("row " + std::to_string(r) + " of page " + std::to_string(page) + " of " + path +
                                  " lies outside its page");
            }
            // The flags share the number with the offset and have to be removed before it can
            // index the page.
            start &= kOffsetMask;
            if (!(slot & kOverflowRow)) {
                // Counts from 1 and only rows that are delivered, so deleted slots leave no gaps
                // in the ordinals used in messages.
                sink(record(++count, start, size));
                continue;
            }
            // The row grew and was moved; its slot holds the page and row it went to.
            if (size < 4) {
                throw ImportError("a moved row on page " + std::to_string(page) + " of " + path +
                                  " has no forwarding address");
            }
            // The low byte is the row and the upper three bytes are the page: 0x00012A03 means row
            // 3 of page 0x12A, which is 298.
            const std::uint32_t to = le32(mdb->pg_buf + start);
            const guint32 toPage = to >> 8;
            const int toRow = int(to & 0xff);
            // This read replaces the page in pg_buf. The flags of the target slot are not tested,
            // since a moved row is marked there so that page scans pass over it.
            if (mdb_read_pg(mdb, toPage) != kPageSize || mdb->pg_buf[0] != MDB_PAGE_DATA ||
                mdb_find_row(mdb, toRow, &start, &size) != 0 || size == 0) {
                throw ImportError("a moved row of " + path + " points to page " + std::to_string(toPage) + " row " +
                                  std::to_string(toRow) + ", which does not hold it");
            }
            sink(record(++count, start & kOffsetMask, size));
            // Brings back the page being scanned; otherwise the next slot would be read from the
            // page the moved row lies on.
            mdb_read_pg(mdb, page);
        }
    }
    return count;
}

Record JetReader::Impl::record(std::size_t ordinal, int start, std::size_t size)
{
    std::vector<MdbField> fields(table->num_cols);
    std::string where = "row " + std::to_string(ordinal) + " of table " + kTable + " of " + path;
    // Fills `fields` with the place and size of each column's value. These are offsets into
    // mdb->pg_buf, so the row's page has to stay there until title and body are decoded, also
    // across readMemo.
    if (mdb_crack_row(table, start, size, fields.data()) < 0) {
        throw ImportError(where + " is damaged");
    }

    Record rec;
    const MdbField &id = fields[std::size_t(idCol)];
    if (id.is_null) {
        throw ImportError(where + " has no 编号 (NULL)");
    }
    const unsigned char *p = mdb->pg_buf + id.start;
    switch (column(idCol)->col_type) {
    case MDB_BYTE:
        rec.id = p[0];
        break;
    case MDB_INT:
        // The cast restores the sign: bytes FF FF combine to 65535 and become -1. A Byte, by
        // contrast, is unsigned, 0 to 255.
        rec.id = std::int16_t(p[0] | p[1] << 8);
        break;
    default:
        rec.id = std::int32_t(le32(p));
        break;
    }
    where += " (编号 " + std::to_string(rec.id) + ")";
    rec.title = text(fields[std::size_t(titleCol)], titleCol, where);
    rec.body = text(fields[std::size_t(bodyCol)], bodyCol, where);
    return rec;
}

std::optional<std::string> JetReader::Impl::text(const MdbField &f, int col, const std::string &where)
{
    // NULL stays distinct from a text of no characters, which comes back as an empty string.
    if (f.is_null) {
        return std::nullopt;
    }
    const std::string at = where + ", column " + column(col)->name;
    std::vector<unsigned char> raw;
    if (column(col)->col_type == MDB_MEMO) {
        // The whole pages in the file are passed as the limit for page numbers; a partial page at
        // the end is not counted.
        raw = readMemo(mdb, f, bytes.size() / kPageSize, at);
    } else {
        raw.assign(mdb->pg_buf + f.start, mdb->pg_buf + f.start + f.siz);
    }
    try {
        return jetTextToUtf8(raw.data(), raw.size());
    } catch (const TextError &e) {
        // TextError knows only the fault within the value; the row and column are added here, and
        // the type becomes the one this reader reports.
        throw ImportError(at + ": " + e.what());
    }
}

} // namespace mdb2sqlite
