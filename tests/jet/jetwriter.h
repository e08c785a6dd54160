#pragma once

// A small writer of Jet 4.0 (Access 2000) database files, for test fixtures only.
//
// It writes what a reader needs to find and decode tables: the database definition page
// with its masked header, the catalogue table MSysObjects on page 2, one definition page
// per table, data pages, long value (LVAL) pages, and usage maps of type 0 or, for files
// past 472 pages, type 1. It writes no indexes, no properties and no free-space
// bookkeeping that a reader does not use.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>

namespace jet {

enum class Type : std::uint8_t
{
    Byte = 0x02,
    Integer = 0x03, // 16 bits
    Long = 0x04,    // 32 bits
    DateTime = 0x08,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
};

// How a text value is laid out: Jet 4 keeps UCS-2, optionally in its "compressed" form.
enum class TextForm
{
    Auto,         // compressed when that is possible and shorter, as Access does
    Compressed,   // 0xFF 0xFE then mode-switched bytes; refused for text that cannot be
    Uncompressed, // plain UCS-2 little endian
};

// Where a memo value lives.
enum class MemoPlace
{
    Auto,    // inline when short, else one LVAL row, else a chain
    Inline,  // in the row itself
    OwnPage, // one LVAL row ("type 1"); such rows share LVAL pages
    Chain,   // a chain of LVAL rows ("type 2"), one per page
};

struct Column
{
    QString name;
    Type type = Type::Long;
    int maxChars = 0; // Text only: declared length in characters (255 at most)
    bool autoNumber = false;
};

struct Value
{
    enum class Kind
    {
        Null,
        Number,
        Real,
        Text,
    };
    Kind kind = Kind::Null;
    std::int64_t number = 0;
    double real = 0;
    QString text;
    TextForm form = TextForm::Auto;
    MemoPlace place = MemoPlace::Auto;
    int chunkBytes = 0; // Chain only: bytes per LVAL row, 0 for as many as fit on a page

    static Value null() { return {}; }
    static Value of(std::int64_t n);
    static Value ofReal(double d);
    static Value ofText(const QString &s, TextForm form = TextForm::Auto, MemoPlace place = MemoPlace::Auto,
                        int chunkBytes = 0);
};

// How a row is entered in its data page's row offset table.
enum class RowMark
{
    Live,
    Deleted,  // flags 0xC000, as Access marks a deletion: left on the page, not part of the table
    Overflow, // flag 0x4000: the slot holds a pointer to the row, which sits on a later page
};

struct Table
{
    QString name;
    QList<Column> columns;
    QList<QList<Value>> rows;
    QList<RowMark> marks;        // parallel to rows
    QList<int> pageBreaksBefore; // row indexes that start a new data page

    void addRow(const QList<Value> &values, RowMark mark = RowMark::Live);
};

class Database
{
public:
    Table &addTable(const QString &name, const QList<Column> &columns);
    QByteArray build() const;

    static constexpr int pageSize = 4096;

private:
    std::deque<Table> m_tables; // deque: addTable's references stay valid
};

// The bytes a Jet 4 text column stores for s in the given form.
QByteArray encodeText(const QString &s, TextForm form, bool isMemo);
// True when s can be written in the compressed form at all.
bool compressible(const QString &s);

} // namespace jet
