// mdb2sqlite, run as the build runs it: a Jet 4.0 file in, an SQLite file out, or a
// message on stderr and no output file.

#include "tests/jet/collectionfixture.h"
#include "tests/jet/jetwriter.h"
#include "tests/jet/toolrun.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using jet::Column;
using jet::RowMark;
using jet::Type;
using jet::Value;

// Qt Test's data tables hold values by meta type, so addColumn() and QFETCH need both of these
// types declared to carry whole databases and row lists.
Q_DECLARE_METATYPE(jet::Database)
Q_DECLARE_METATYPE(QList<CollectionRow>)

namespace {

// One row of table data as SQLite holds it. The typeof() result sits beside each text because a
// NULL and an empty text both arrive as an empty byte array; only "null" against "text" tells them
// apart.
struct StoredRow
{
    qint64 id = 0;
    QString titleType;
    QByteArray title;
    QString bodyType;
    QByteArray body;
};

// Reads table data back byte for byte, in row order, through the engine's own API.
QList<StoredRow> readBack(const QString &path, QString *error)
{
    // Stays empty on every failure, so a caller must look at *error before it takes an empty list
    // for an empty table.
    QList<StoredRow> rows;
    // Opened read-write, a missing file would be made, empty.
    if (!QFile::exists(path)) {
        *error = path + QStringLiteral(": no such file");
        return rows;
    }
    try {
        verdanth::test::SqliteFile db(path);
        // The cast to BLOB hands over the stored bytes without a trip through QString, which could
        // hide a wrong encoding. As 编号 is the INTEGER PRIMARY KEY it is the rowid too, so rows
        // come in ascending 编号, whatever order they were inserted in; expected lists must be in
        // that order.
        for (const QVariantList &row :
             db.rows(QStringLiteral("SELECT 编号, typeof(标题), CAST(标题 AS BLOB), typeof(内容), "
                                    "CAST(内容 AS BLOB) FROM data ORDER BY rowid"))) {
            rows.append({row[0].toLongLong(), row[1].toString(), row[2].toByteArray(), row[3].toString(),
                         row[4].toByteArray()});
        }
    } catch (const std::runtime_error &failure) {
        *error = QString::fromUtf8(failure.what());
    }
    return rows;
}

// Gives one entry for each object in the file, so an extra table, index or view makes the list
// longer. A failure to open or read is not caught here, unlike in readBack().
QStringList schemaOf(const QString &path)
{
    QStringList sql;
    verdanth::test::SqliteFile db(path);
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT sql FROM sqlite_master"))) {
        sql << row[0].toString();
    }
    return sql;
}

// Turns fixture rows into the rows an import should give. The parameters id, title and body are
// positions within a row, not values: 0, 1, 2 for a table laid out as 编号, 标题, 内容. A Null value
// becomes nullopt, while an empty text stays a text.
QList<CollectionRow> rowsOf(const QList<QList<Value>> &values, int id, int title, int body)
{
    QList<CollectionRow> rows;
    auto text = [](const Value &v) {
        return v.kind == Value::Kind::Null ? std::nullopt : std::optional<QString>(v.text);
    };
    for (const QList<Value> &v : values) {
        rows.append({qint32(v[id].number), text(v[title]), text(v[body])});
    }
    return rows;
}

// Changes one byte in place; the offset must lie inside the file. A QByteArray copied from another
// gets its own data at the first write, so patching a copy leaves the original as it was.
void setByte(QByteArray &file, int at, char value)
{
    file[at] = value;
}

} // namespace

// Each slot writes a fixture into m_dir, runs mdb2sqlite on it as a separate process and judges
// exit code, stderr and the file left behind. Slots with a _data partner run once per row of that
// table and use the same file names each time, so what one row leaves is still there for the next.
class TestMdb2Sqlite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void importsEveryRowExactly();
    void importsALargeCollection();
    void writesOnlyTheEmbeddedTable();
    void skipsDeletedRowsAndFollowsMovedOnes();
    void acceptsVariants_data();
    void acceptsVariants();
    void replacesAnExistingOutput();
    void passesTheCollectionCheck_data();
    void passesTheCollectionCheck();
    void refusesBadInput_data();
    void refusesBadInput();
    void explainsUsage();

private:
    ToolRun import(const QString &in, const QString &out);
    // A failed check returns from this helper only: the test is marked as failed, but the calling
    // slot goes on with its next statement.
    void compareRows(const QString &sqlite, const QList<CollectionRow> &expected);

    // Shared by all slots, and removed with its contents when the test object goes. Each slot uses
    // file names of its own so that none reads another's output.
    QTemporaryDir m_dir;
};

void TestMdb2Sqlite::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Returns the run without judging it, since a non-zero exit code is the wanted result in
// refusesBadInput().
ToolRun TestMdb2Sqlite::import(const QString &in, const QString &out)
{
    return runTool(QStringLiteral(MDB2SQLITE_PROGRAM), {in, out});
}

void TestMdb2Sqlite::compareRows(const QString &sqlite, const QList<CollectionRow> &expected)
{
    QString error;
    const QList<StoredRow> rows = readBack(sqlite, &error);
    // Comes before the size check; otherwise a missing or unreadable file would show up only as a
    // wrong number of rows.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        const CollectionRow &e = expected[i];
        QCOMPARE(rows[i].id, qint64(e.id));
        // The type is compared before the bytes because a NULL and an empty text have the same,
        // empty, bytes.
        QCOMPARE(rows[i].titleType, e.title ? QStringLiteral("text") : QStringLiteral("null"));
        QCOMPARE(rows[i].title, e.title ? e.title->toUtf8() : QByteArray());
        QCOMPARE(rows[i].bodyType, e.body ? QStringLiteral("text") : QStringLiteral("null"));
        // With the length checked first, a memo that was cut short or lost a piece of its chain is
        // reported as two numbers rather than as two long byte strings.
        QCOMPARE(rows[i].body.size(), e.body ? e.body->toUtf8().size() : 0);
        QCOMPARE(rows[i].body, e.body ? e.body->toUtf8() : QByteArray());
    }
}

void TestMdb2Sqlite::importsEveryRowExactly()
{
    const QString in = m_dir.filePath(QStringLiteral("collection.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("collection.sqlite"));
    QVERIFY(writeFile(in, collectionDatabase().build()));

    const ToolRun r = import(in, out);
    // False when the tool crashed, did not start or ran past the time limit of runTool(); the exit
    // code means nothing in those cases.
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // A clean import prints nothing at all. Notes about columns left out also go to stderr, so
    // this shows that none was given.
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    compareRows(out, collectionRows());
}

void TestMdb2Sqlite::importsALargeCollection()
{
    // The same count for which tst_jetwriter shows that the file passes 472 pages and holds two
    // map pages. With far fewer rows this would no longer test reading a table through map pages.
    const int rowCount = 8030;
    const QString in = m_dir.filePath(QStringLiteral("large.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("large.sqlite"));
    QVERIFY(writeFile(in, largeCollectionDatabase(rowCount).build()));
    const ToolRun r = import(in, out);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    compareRows(out, largeCollectionRows(rowCount));
}

void TestMdb2Sqlite::writesOnlyTheEmbeddedTable()
{
    const QString in = m_dir.filePath(QStringLiteral("schema.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("schema.sqlite"));
    QVERIFY(writeFile(in, collectionDatabase().build()));
    QCOMPARE(import(in, out).exitCode, 0);
    // Compares the stored SQL text itself, spaces included, and the whole list, so a second table
    // or an index fails as well. INTEGER PRIMARY KEY is an alias of the rowid and adds no index
    // entry of its own.
    QCOMPARE(schemaOf(out),
             QStringList{QStringLiteral("CREATE TABLE data (编号 INTEGER PRIMARY KEY, 标题 TEXT, 内容 TEXT)")});
    // The .part file beside the output must be gone once a run has succeeded.
    QVERIFY(!QFile::exists(out + QStringLiteral(".part")));
}

// Access leaves deleted rows on their page, and moves a row that grows to another page,
// leaving a pointer in its slot. A reader that took every slot at face value would
// import the deleted row 1 (and fail on its repeated 编号) and lose or misplace row 3.
void TestMdb2Sqlite::skipsDeletedRowsAndFollowsMovedOnes()
{
    const QString in = m_dir.filePath(QStringLiteral("moved.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("moved.sqlite"));
    QVERIFY(writeFile(in, deletedAndMovedDatabase().build()));
    const ToolRun r = import(in, out);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    compareRows(out, deletedAndMovedRows());
}

// Files that differ from the usual fixture yet must import. All rows but the last give the same
// expected list, so only the layout of the source varies. The note column holds what the tool
// should print on stderr, empty for silence, with %1 for the input's path.
void TestMdb2Sqlite::acceptsVariants_data()
{
    QTest::addColumn<jet::Database>("database");
    QTest::addColumn<QList<CollectionRow>>("expected");
    QTest::addColumn<QString>("note");

    const QList<QList<Value>> rows = {
        {Value::of(1), Value::ofText(QStringLiteral("甲")), Value::ofText(QStringLiteral("乙\r\n"))},
        {Value::of(2), Value::null(), Value::ofText(QStringLiteral("丙"))},
    };
    // Taken from the plain layout before any variant is built; the variants below reorder or
    // retype the source, never this list.
    const QList<CollectionRow> expected = rowsOf(rows, 0, 1, 2);
    const Column title = {QStringLiteral("标题"), Type::Text, 255, false};
    const Column body = {QStringLiteral("内容"), Type::Memo, 0, false};

    QTest::newRow("table name in capitals")
        << singleTable(QStringLiteral("DATA"), collectionColumns(), rows) << expected << QString();
    QTest::newRow("16-bit 编号") << singleTable(QStringLiteral("data"),
                                                {{QStringLiteral("编号"), Type::Integer, 0, false}, title, body}, rows)
                                 << expected << QString();
    // The ids 1 and 2 fit in a byte, so the same rows serve for this type and for the 16-bit one
    // above.
    QTest::newRow("8-bit 编号") << singleTable(QStringLiteral("data"),
                                               {{QStringLiteral("编号"), Type::Byte, 0, false}, title, body}, rows)
                                << expected << QString();
    // Text and Memo are both taken for either column; the output has to be the same as with the
    // usual types.
    QTest::newRow("标题 as memo, 内容 as text") << singleTable(QStringLiteral("data"),
                                                               {collectionColumns()[0],
                                                                {QStringLiteral("标题"), Type::Memo, 0, false},
                                                                {QStringLiteral("内容"), Type::Text, 255, false}},
                                                               rows)
                                                << expected << QString();

    // A copy of the rows with a text put in at position 1, which moves 标题 to position 2 and 内容 to
    // 3. The expected list stays without it.
    QList<QList<Value>> withRemark = rows;
    for (QList<Value> &r : withRemark) {
        r.insert(1, Value::ofText(QStringLiteral("备注")));
    }
    // An extra column is no error: the run ends with exit code 0, prints this note and imports the
    // other three columns, whose order among themselves is unchanged.
    QTest::newRow("another column between")
        << singleTable(QStringLiteral("data"),
                       {collectionColumns()[0], {QStringLiteral("备注"), Type::Text, 50, false}, title, body},
                       withRemark)
        << expected << QStringLiteral("mdb2sqlite: note: column 备注 of table data of %1 is not imported");

    // An empty table with the same columns comes first, so a tool that took the first table
    // instead of the one named data would import no rows.
    jet::Database two = singleTable(QStringLiteral("方剂"), collectionColumns(), {});
    two.addTable(QStringLiteral("data"), collectionColumns()).rows = rows;
    QTest::newRow("second of two tables") << two << expected << QString();
    // The output must still be a database with an empty table data; readBack() reports an error if
    // the file or the table is missing.
    QTest::newRow("no rows") << singleTable(QStringLiteral("data"), collectionColumns(), {}) << QList<CollectionRow>()
                             << QString();
}

void TestMdb2Sqlite::acceptsVariants()
{
    QFETCH(jet::Database, database);
    QFETCH(QList<CollectionRow>, expected);
    QFETCH(QString, note);

    const QString in = m_dir.filePath(QStringLiteral("variant.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("variant.sqlite"));
    // The row before left its output under this name, often with the same content as expected
    // here. If it stayed, a run that wrote nothing could pass.
    QFile::remove(out);
    QVERIFY(writeFile(in, database.build()));
    const ToolRun r = import(in, out);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The argument is filled in only when there is a note, because arg() on a string without a
    // place marker prints a warning. Trimming removes the line end, and the rest must match
    // exactly.
    QCOMPARE(QString::fromUtf8(r.err).trimmed(), note.isEmpty() ? QString() : note.arg(in));
    compareRows(out, expected);
}

void TestMdb2Sqlite::replacesAnExistingOutput()
{
    const QString in = m_dir.filePath(QStringLiteral("again.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("again.sqlite"));
    QVERIFY(writeFile(in, collectionDatabase().build()));
    // Neither leftover is an SQLite file, so a tool that opened one of them to add to it would
    // fail instead of starting afresh.
    QVERIFY(writeFile(out, QByteArray("left over from an earlier build")));
    QVERIFY(writeFile(out + QStringLiteral(".part"), QByteArray("and a run that was cut off")));
    QCOMPARE(import(in, out).exitCode, 0);
    compareRows(out, collectionRows());
    // The old .part file must not outlive the run either.
    QVERIFY(!QFile::exists(out + QStringLiteral(".part")));
}

void TestMdb2Sqlite::passesTheCollectionCheck_data()
{
    QTest::addColumn<jet::Database>("database");
    QTest::newRow("collection") << collectionDatabase();
    QTest::newRow("deleted and moved rows") << deletedAndMovedDatabase();
    QTest::newRow("no rows") << singleTable(QStringLiteral("data"), collectionColumns(), {});
}

// A collection given as a Jet file is imported, then checked and copied as any other before it
// is embedded: what the import writes must be what the check takes.
void TestMdb2Sqlite::passesTheCollectionCheck()
{
    QFETCH(jet::Database, database);
    const QString in = m_dir.filePath(QStringLiteral("checked.mdb"));
    const QString imported = m_dir.filePath(QStringLiteral("checked.sqlite"));
    const QString embedded = m_dir.filePath(QStringLiteral("embedded.sqlite"));
    QVERIFY(writeFile(in, database.build()));
    QCOMPARE(import(in, imported).exitCode, 0);
    // Runs the collection tool on the file just imported, with a third path for its copy. A
    // warning on stderr counts as a failure here, even with exit code 0.
    const ToolRun check = runTool(QStringLiteral(COLLECTION_TOOL), {QStringLiteral("check"), imported, embedded});
    QVERIFY(check.finished);
    QVERIFY2(check.exitCode == 0, check.err.constData());
    QVERIFY2(check.err.isEmpty(), check.err.constData());
}

// Each row is a complete input file and the one message it must bring, so the table also fixes
// which check speaks first when a file is wrong in several ways. Apart from the damage named, a
// row's file is kept valid, so that it reaches the check it is meant for.
void TestMdb2Sqlite::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // %1 is the input's path

    const QByteArray good = collectionDatabase().build();
    const QList<Column> columns = collectionColumns();
    const QList<QList<Value>> rows = {
        {Value::of(1), Value::ofText(QStringLiteral("甲")), Value::ofText(QStringLiteral("乙"))}};

    const QByteArray csv("编号,标题,内容\n1,桂枝汤,\n");
    // The message keeps %1 for the path, which refusesBadInput() fills in later. Both arguments go
    // into one arg() call, which replaces %1 by itself and %2 by the size in a single pass; a
    // plain arg() with the size alone would put it where the path belongs.
    QTest::newRow("short text file") << csv
                                     << QStringLiteral("not a Jet 4.0 database: %1 (%2 bytes, less than one "
                                                       "4096-byte page)")
                                            .arg(QStringLiteral("%1"), QString::number(csv.size()));
    // 17 bytes times 500 is 8500, more than one page but not a whole number of them. The message
    // is still about the first page, so that check comes before the one on the file's size.
    QTest::newRow("long text file") << QByteArray("no database here\n").repeated(500)
                                    << QStringLiteral("not a Jet 4.0 database: %1 (no database definition page at "
                                                      "its start)");
    // Two whole pages. A zero first byte gets past the check that stops the text file above, so
    // the missing signature is what is reported.
    QTest::newRow("zeros") << QByteArray(8192, '\0')
                           << QStringLiteral("not a Jet 4.0 database: %1 (no \"Standard Jet DB\" signature at "
                                             "offset 4)");
    // The length 16 takes in the closing NUL of the SQLite header, and 16 + 8176 = 8192 gives two
    // whole pages. Such a file gets a message of its own instead of the general one.
    QByteArray sqlite = QByteArray("SQLite format 3\0", 16) + QByteArray(8176, '\0');
    QTest::newRow("SQLite file") << sqlite << QStringLiteral("not a Jet 4.0 database: %1 (it is an SQLite database)");

    // Only the version byte at 0x14 differs from the good file, so that byte alone must decide.
    QByteArray jet3 = good;
    setByte(jet3, 0x14, 0);
    QTest::newRow("Jet 3") << jet3
                           << QStringLiteral("not a Jet 4.0 database: %1 (it is a Jet 3 file, as Access 97 writes; "
                                             "save it in Access 2000 format)");
    QByteArray ace = good;
    // The new signature is 15 bytes long, like the one it replaces, so nothing after it moves and
    // the version byte is still at 0x14.
    ace.replace(4, 15, "Standard ACE DB");
    setByte(ace, 0x14, 2);
    QTest::newRow("accdb") << ace
                           << QStringLiteral("not a Jet 4.0 database: %1 (it is an Access 2007 or later .accdb file)");
    // The first page is intact, so only the size, no longer a multiple of 4096, gives the file
    // away.
    QTest::newRow("cut short") << good.left(good.size() - 100)
                               << QStringLiteral("not a Jet 4.0 database: %1 (its size, %2 bytes, is not whole "
                                                 "pages)")
                                      .arg(QStringLiteral("%1"), QString::number(good.size() - 100));

    // The list in the message leaves out the catalogue MSysObjects, though the file holds it; in
    // the next row it does not count as a table either.
    QTest::newRow("no table data") << singleTable(QStringLiteral("方剂"), columns, rows).build()
                                   << QStringLiteral("%1 has no table data (its tables: 方剂)");
    QTest::newRow("no tables") << jet::Database().build() << QStringLiteral("%1 has no table data (it has no tables)");
    QTest::newRow("no 内容") << singleTable(QStringLiteral("data"), columns.mid(0, 2), {}).build()
                             << QStringLiteral("table data of %1 has no column 内容 (its columns: 编号, 标题; "
                                               "expected 编号, 标题, 内容)");
    // All missing columns are named in one message, not just the first.
    QTest::newRow("only 编号") << singleTable(QStringLiteral("data"), columns.mid(0, 1), {}).build()
                               << QStringLiteral("table data of %1 has no column 标题, 内容 (its columns: 编号; "
                                                 "expected 编号, 标题, 内容)");
    // The number and types of the columns are right here; a column is found by its name, not by
    // its position.
    QTest::newRow("名称 for 标题")
        << singleTable(QStringLiteral("data"),
                       {columns[0], {QStringLiteral("名称"), Type::Text, 255, false}, columns[2]}, {})
               .build()
        << QStringLiteral("table data of %1 has no column 标题 (its columns: 编号, 名称, 内容; expected 编号, "
                          "标题, 内容)");
    // With every name present the order is checked as well, and the message shows both the
    // expected and the found order.
    QTest::newRow("内容 before 标题")
        << singleTable(QStringLiteral("data"), {columns[0], columns[2], columns[1]}, {}).build()
        << QStringLiteral("the columns of table data of %1 are out of order: expected 编号, 标题, 内容, found 编号, "
                          "内容, 标题");
    QTest::newRow("编号 last")
        << singleTable(QStringLiteral("data"), {columns[1], columns[2], columns[0]}, {}).build()
        << QStringLiteral("the columns of table data of %1 are out of order: expected 编号, 标题, 内容, found 标题, "
                          "内容, 编号");
    // The check on types lets Byte, Integer and Long through, as acceptsVariants_data() shows, but
    // not a text, even one that could hold digits.
    QTest::newRow("编号 as text")
        << singleTable(QStringLiteral("data"),
                       {{QStringLiteral("编号"), Type::Text, 10, false}, columns[1], columns[2]}, {})
               .build()
        << QStringLiteral("column 编号 of table data of %1 must be an integer type (Long Integer), but it is Text");
    QTest::newRow("编号 as date")
        << singleTable(QStringLiteral("data"),
                       {{QStringLiteral("编号"), Type::DateTime, 0, false}, columns[1], columns[2]}, {})
               .build()
        << QStringLiteral("column 编号 of table data of %1 must be an integer type (Long Integer), but it is "
                          "Date/Time");
    QTest::newRow("内容 as number")
        << singleTable(QStringLiteral("data"), {columns[0], columns[1], {QStringLiteral("内容"), Type::Long, 0, false}},
                       {})
               .build()
        << QStringLiteral("column 内容 of table data of %1 must be Text or Memo, but it is Long Integer");
    // 编号 is the primary key of the output, so a repeated one cannot be stored. It has to be
    // reported with its value.
    QTest::newRow("repeated 编号") << singleTable(QStringLiteral("data"), columns, {rows[0], rows[0]}).build()
                                   << QStringLiteral("编号 1 occurs in more than one row of table data of %1");
    // Rows are counted from 1 in messages, so the second of these is row 2; having no 编号, it can
    // be named only by that number.
    QTest::newRow("NULL 编号") << singleTable(
                                      QStringLiteral("data"), columns,
                                      {rows[0], {Value::null(), Value::ofText(QStringLiteral("甲")), Value::null()}})
                                      .build()
                               << QStringLiteral("row 2 of table data of %1 has no 编号 (NULL)");
    // The surrogate stands between 甲 and 乙 and is character 2. As the row's 编号 is known, the
    // message gives it beside the row number.
    QTest::newRow("unpaired surrogate")
        << singleTable(QStringLiteral("data"), columns,
                       {{Value::of(7), Value::ofText(QStringLiteral("甲") + QChar(0xd840) + QStringLiteral("乙")),
                         Value::null()}})
               .build()
        << QStringLiteral("row 1 of table data of %1 (编号 7), column 标题: unpaired surrogate U+D840 at character 2");

    // Blanking the page of the chain's last piece leaves the chain pointing at nothing.
    QByteArray broken =
        singleTable(QStringLiteral("data"), columns,
                    {{Value::of(9), Value::null(),
                      Value::ofText(QString(3000, QChar(0x4e2d)), jet::TextForm::Uncompressed, jet::MemoPlace::Chain)}})
            .build();
    const int pageSize = jet::Database::pageSize;
    // 3000 characters of plain UCS-2 are 6000 bytes, more than a page holds, so the chain has at
    // least two pieces. This is the file's only memo, so every LVAL page found belongs to it, and
    // the last one found is taken as the end of the chain.
    int lastPiece = -1;
    for (int p = 0; p < broken.size() / pageSize; ++p) {
        if (broken.mid(p * pageSize + 4, 4) == "LVAL") {
            lastPiece = p;
        }
    }
    // Page 0 is the database definition page, so a real piece has a higher number; -1 means that
    // no LVAL page was found, and the replacement below would have no valid position.
    QVERIFY(lastPiece > 0);
    // Zeros of the same length keep the file at whole pages and every other page in place, so the
    // import gets as far as following the memo.
    broken.replace(lastPiece * pageSize, pageSize, QByteArray(pageSize, '\0'));
    QTest::newRow("broken memo chain")
        << broken
        << QStringLiteral("row 1 of table data of %1 (编号 9), column 内容: memo points to page %2 row 0, which is not "
                          "a long value row")
               .arg(QStringLiteral("%1"), QString::number(lastPiece));
}

void TestMdb2Sqlite::refusesBadInput()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    const QString in = m_dir.filePath(QStringLiteral("bad.mdb"));
    const QString out = m_dir.filePath(QStringLiteral("bad.sqlite"));
    // Needed for the check below that no output exists: a file left under this name would look
    // like one written by this run.
    QFile::remove(out);
    QVERIFY(writeFile(in, file));
    const ToolRun r = import(in, out);
    QVERIFY(r.finished);
    // 1 stands for input that was refused; wrong usage gives 2, as explainsUsage() checks.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.err).trimmed(), QStringLiteral("mdb2sqlite: ") + message.arg(in));
    QVERIFY(r.out.isEmpty());
    // A refused file must leave neither an output nor a half-written .part, so that a later build
    // step cannot pick one up.
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + QStringLiteral(".part")));
}

void TestMdb2Sqlite::explainsUsage()
{
    // The file named here does not exist. The number of arguments is judged first, so the usage
    // line comes instead of a complaint about the file.
    const ToolRun r = runTool(QStringLiteral(MDB2SQLITE_PROGRAM), {QStringLiteral("only-one-argument.mdb")});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err, QByteArray("usage: mdb2sqlite <in.mdb> <out.sqlite>\n"));
}

QTEST_GUILESS_MAIN(TestMdb2Sqlite)
#include "tst_mdb2sqlite.moc"
