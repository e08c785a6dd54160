#include "tests/jet/collectionfixture.h"

#include <QFile>

using jet::MemoPlace;
using jet::TextForm;
using jet::Value;

namespace {

struct Entry
{
    qint32 id;
    Value title;
    Value body;
};

QString repeated(const QString &unit, int chars)
{
    QString s;
    while (s.size() < chars) {
        s += unit;
    }
    s.truncate(chars);
    return s;
}

// Long enough for five LVAL pages; the Extension B character sits across the first
// page boundary (byte 4076 of the chain), so its two halves are stored on different pages.
QString longPrescription()
{
    QString s = repeated(QStringLiteral("桂枝\u3000三两，去皮\r\n芍药\u3000三两\r\n"), 9000);
    s.insert(2037, QStringLiteral("\U00020000"));
    return s;
}

QList<Entry> entries()
{
    const QString surrogate = QStringLiteral("\U00020000");
    return {
        // Compressed title (ASCII, then CJK in wide mode); compressed memo kept in the row.
        {1, Value::ofText(QStringLiteral("Guizhi Tang 桂枝汤"), TextForm::Compressed),
         Value::ofText(QStringLiteral("Take 3 doses, 每日三次."), TextForm::Compressed, MemoPlace::Inline)},
        // U+3000 has a zero low byte, so this text cannot be compressed; CR LF kept.
        {2, Value::ofText(QStringLiteral("麻黄汤"), TextForm::Uncompressed),
         Value::ofText(QStringLiteral("麻黄\u3000三两\r\n桂枝\u3000二两\r\n"), TextForm::Uncompressed,
                       MemoPlace::Inline)},
        // NULL title; a memo on an LVAL page of its own (row 0 of that page).
        {3, Value::null(),
         Value::ofText(repeated(QStringLiteral("伤寒一日，太阳受之。\r\n"), 1500), TextForm::Uncompressed,
                       MemoPlace::OwnPage)},
        // Empty title (not NULL); a compressed memo sharing that LVAL page (row 1).
        {4, Value::ofText(QString()),
         Value::ofText(repeated(QStringLiteral("Boil in 7 sheng of water until 3 remain; 温服。"), 700),
                       TextForm::Compressed, MemoPlace::OwnPage)},
        // A character outside the BMP in a title, and a memo in a chain of five LVAL pages.
        {5, Value::ofText(surrogate + QStringLiteral(" 字"), TextForm::Uncompressed),
         Value::ofText(longPrescription(), TextForm::Uncompressed, MemoPlace::Chain)},
        // U+2000B (D840 DC0B) has no zero byte and can go into compressed text.
        {6, Value::ofText(QStringLiteral("abc\U0002000Bdef"), TextForm::Compressed), Value::null()},
        // A compressed memo cut into 101-byte pieces, so that pieces split characters and
        // a mode switch runs over a page boundary.
        {7, Value::ofText(QStringLiteral("Dose"), TextForm::Uncompressed),
         Value::ofText(repeated(QStringLiteral("Dose 1: 桂枝 3 liang; "), 300), TextForm::Compressed, MemoPlace::Chain,
                       101)},
        // A title as long as Text (255) allows; an empty memo.
        {8, Value::ofText(repeated(QStringLiteral("黄芩汤"), 255)),
         Value::ofText(QString(), TextForm::Auto, MemoPlace::Inline)},
        // Left to the writer, as Access would choose: ASCII title compressed, and a memo too
        // long to compress and too long for one page.
        {10, Value::ofText(QStringLiteral("Ma Huang Tang")),
         Value::ofText(repeated(QStringLiteral("Ephedra, cassia twig, apricot kernel, licorice. "), 5000))},
    };
}

CollectionRow largeRow(int i)
{
    static const QString lines[] = {
        QStringLiteral("桂枝\u3000三两，去皮\r\n"),
        QStringLiteral("右五味，以水七升，微火煮取三升。"),
        QStringLiteral("Take warm, 每日三服; "),
    };
    CollectionRow r;
    r.id = i + 1;
    if (i % 11 != 3) {
        r.title = QStringLiteral("方剂第%1号").arg(i + 1);
    }
    if (i % 13 != 5) {
        static const int lengths[] = {0, 12, 90, 400, 1500, 2600, 60};
        r.body = repeated(lines[i % 3], lengths[i % 7]);
    }
    return r;
}

} // namespace

QList<jet::Column> collectionColumns()
{
    return {
        {QStringLiteral("编号"), jet::Type::Long, 0, true},
        {QStringLiteral("标题"), jet::Type::Text, 255, false},
        {QStringLiteral("内容"), jet::Type::Memo, 0, false},
    };
}

jet::Database collectionDatabase()
{
    jet::Database db;
    jet::Table &t = db.addTable(QStringLiteral("data"), collectionColumns());
    const QList<Entry> all = entries();
    for (const Entry &s : all) {
        t.addRow({Value::of(s.id), s.title, s.body});
    }
    t.pageBreaksBefore = {5}; // rows from 编号 6 on a second data page
    return db;
}

QList<CollectionRow> collectionRows()
{
    auto text = [](const Value &v) {
        return v.kind == Value::Kind::Null ? std::nullopt : std::optional<QString>(v.text);
    };
    QList<CollectionRow> rows;
    const QList<Entry> all = entries();
    for (const Entry &s : all) {
        rows.append({s.id, text(s.title), text(s.body)});
    }
    return rows;
}

jet::Database largeCollectionDatabase(int rowCount)
{
    jet::Database db;
    jet::Table &t = db.addTable(QStringLiteral("data"), collectionColumns());
    for (int i = 0; i < rowCount; ++i) {
        const CollectionRow r = largeRow(i);
        t.addRow({Value::of(r.id), r.title ? Value::ofText(*r.title) : Value::null(),
                  r.body ? Value::ofText(*r.body) : Value::null()});
    }
    return db;
}

QList<CollectionRow> largeCollectionRows(int rowCount)
{
    QList<CollectionRow> rows;
    for (int i = 0; i < rowCount; ++i) {
        rows.append(largeRow(i));
    }
    return rows;
}

jet::Database deletedAndMovedDatabase()
{
    using jet::RowMark;
    jet::Database db;
    jet::Table &t = db.addTable(QStringLiteral("data"), collectionColumns());
    t.addRow({Value::of(1), Value::ofText(QStringLiteral("旧")), Value::null()}, RowMark::Deleted);
    t.addRow({Value::of(1), Value::ofText(QStringLiteral("桂枝汤")), Value::ofText(QStringLiteral("一"))});
    t.addRow({Value::of(2), Value::ofText(QStringLiteral("删")), Value::null()}, RowMark::Deleted);
    t.addRow({Value::of(3), Value::ofText(QStringLiteral("麻黄汤")), Value::ofText(QStringLiteral("移"))},
             RowMark::Overflow);
    t.addRow({Value::of(4), Value::null(), Value::ofText(QStringLiteral("四"))});
    t.addRow({Value::of(5), Value::ofText(QStringLiteral("葛根汤")), Value::ofText(QStringLiteral("五"))},
             RowMark::Overflow);
    return db;
}

QList<CollectionRow> deletedAndMovedRows()
{
    return {{1, QStringLiteral("桂枝汤"), QStringLiteral("一")},
            {3, QStringLiteral("麻黄汤"), QStringLiteral("移")},
            {4, std::nullopt, QStringLiteral("四")},
            {5, QStringLiteral("葛根汤"), QStringLiteral("五")}};
}

jet::Database singleTable(const QString &name, const QList<jet::Column> &columns, const QList<QList<jet::Value>> &rows)
{
    jet::Database db;
    jet::Table &t = db.addTable(name, columns);
    for (const QList<jet::Value> &r : rows) {
        t.addRow(r);
    }
    return db;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
