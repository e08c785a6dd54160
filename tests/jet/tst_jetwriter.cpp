// The fixture writer: what it writes must be a Jet 4.0 file that mdbtools' own tools read
// back as written, before any test trusts it to check the importer.

#include "tests/jet/collectionfixture.h"
#include "tests/jet/jetwriter.h"
#include "tests/jet/toolrun.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

class TestJetWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void versionIsJet4();
    void listsTheTable();
    void schemaNamesTheColumns();
    void exportGivesEveryRowWhole();
    void storesLongValuesOnLvalPages();
    void marksDeletionsAndMovesAsAccessDoes();
    void exportsALargeCollection();
    void encodesText_data();
    void encodesText();
    void refusesTextThatCannotBeCompressed_data();
    void refusesTextThatCannotBeCompressed();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_file;
};

void TestJetWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("collection.mdb"));
    m_file = collectionDatabase().build();
    QVERIFY(writeFile(m_path, m_file));
}

void TestJetWriter::versionIsJet4()
{
    const ToolRun r = runTool(QStringLiteral(MDB_VER_PROGRAM), {m_path});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QByteArray("JET4"));
}

void TestJetWriter::listsTheTable()
{
    const ToolRun user = runTool(QStringLiteral(MDB_TABLES_PROGRAM), {QStringLiteral("-1"), m_path});
    QCOMPARE(user.exitCode, 0);
    QCOMPARE(user.out, QByteArray("data\n"));
    QVERIFY2(user.err.isEmpty(), user.err.constData());

    const ToolRun all =
        runTool(QStringLiteral(MDB_TABLES_PROGRAM), {QStringLiteral("-S"), QStringLiteral("-1"), m_path});
    QCOMPARE(all.exitCode, 0);
    QCOMPARE(all.out, QByteArray("MSysObjects\ndata\n"));
}

void TestJetWriter::schemaNamesTheColumns()
{
    const ToolRun r =
        runTool(QStringLiteral(MDB_SCHEMA_PROGRAM), {QStringLiteral("-T"), QStringLiteral("data"), m_path});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QString schema = QString::fromUtf8(r.out);
    QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [data]")), qPrintable(schema));

    QStringList columns;
    static const QRegularExpression line(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s+(.+?),?\\s*$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(schema); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) != QStringLiteral("data")) {
            columns << m.captured(1) + QLatin1Char('=') + m.captured(2);
        }
    }
    QCOMPARE(columns, QStringList({QStringLiteral("编号=Long Integer"), QStringLiteral("标题=Text (255)"),
                                   QStringLiteral("内容=Memo/Hyperlink (255)")}));
}

// mdb-export -e escapes CR, LF, tab and backslash; -Q leaves text unquoted. libmdb turns
// UCS-2 into UTF-8 through iconv's UCS-2, which has no surrogates: each half of a pair
// comes out as '?'. That is a limit of mdbtools, which is why the importer decodes text
// itself. libmdb also hands over a zero-length text with the same length, 0, as a NULL,
// so mdb-export prints both alike. Apart from these two, the export must match what was
// written character for character.
static QByteArray asExported(const std::optional<QString> &value)
{
    if (!value || value->isEmpty()) {
        return "NULL";
    }
    QString s;
    for (QChar c : *value) {
        if (c == QLatin1Char('\r')) {
            s += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\n')) {
            s += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            s += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\\')) {
            s += QStringLiteral("\\\\");
        } else if (c.isSurrogate()) {
            s += QLatin1Char('?');
        } else {
            s += c;
        }
    }
    return s.toUtf8();
}

// With byId the export's lines are taken in 编号 order, which `rows` must be in.
static void compareExport(const QString &path, const QList<CollectionRow> &rows, bool byId = false)
{
    const ToolRun r =
        runTool(QStringLiteral(MDB_EXPORT_PROGRAM),
                {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-e"), QStringLiteral("-d"),
                 QStringLiteral("\t"), QStringLiteral("-0"), QStringLiteral("NULL"), path, QStringLiteral("data")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());

    QCOMPARE(lines.size(), rows.size());
    if (byId) {
        const auto id = [](const QByteArray &line) { return line.left(line.indexOf('\t')).toInt(); };
        std::sort(lines.begin(), lines.end(), [&](const QByteArray &a, const QByteArray &b) { return id(a) < id(b); });
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], QByteArray::number(rows[i].id));
        QCOMPARE(fields[1], asExported(rows[i].title));
        QCOMPARE(fields[2].size(), asExported(rows[i].body).size());
        QCOMPARE(fields[2], asExported(rows[i].body));
    }
}

void TestJetWriter::exportGivesEveryRowWhole()
{
    compareExport(m_path, collectionRows());
}

// Past 472 pages a table's pages are listed through map pages (type 0x05); mdbtools must
// find every row of the table, and the table itself in the catalogue, through them.
void TestJetWriter::exportsALargeCollection()
{
    const int rowCount = 8030;
    const QByteArray file = largeCollectionDatabase(rowCount).build();
    const int pageSize = jet::Database::pageSize;
    QVERIFY(file.size() / pageSize > 472);
    int mapPages = 0;
    for (int at = 0; at < file.size(); at += pageSize) {
        mapPages += file[at] == 0x05 ? 1 : 0;
    }
    QCOMPARE(mapPages, 2); // one for table data, one for MSysObjects, whose data page comes last

    const QString path = m_dir.filePath(QStringLiteral("large.mdb"));
    QVERIFY(writeFile(path, file));
    compareExport(path, largeCollectionRows(rowCount));
}

// The fixture is meant to hold memo texts in each of the places Jet 4 keeps them; the
// export above shows they read back whole, this shows they are where they are meant to be.
void TestJetWriter::storesLongValuesOnLvalPages()
{
    const int pageSize = jet::Database::pageSize;
    QCOMPARE(m_file.size() % pageSize, 0);
    int lvalPages = 0;
    int sharedPages = 0;
    int chainedPages = 0;
    for (int at = 0; at < m_file.size(); at += pageSize) {
        const char *page = m_file.constData() + at;
        if (page[0] != 0x01 || QByteArray(page + 4, 4) != "LVAL") {
            continue;
        }
        ++lvalPages;
        const int rows = qFromLittleEndian<quint16>(page + 0x0c);
        if (rows > 1) {
            ++sharedPages;
        }
        const int first = qFromLittleEndian<quint16>(page + 0x0e) & 0x1fff;
        if (rows == 1 && qFromLittleEndian<quint32>(page + first) != 0) {
            ++chainedPages; // a chain piece with a next piece
        }
    }
    QCOMPARE(sharedPages, 1);          // two single-page memos on one LVAL page
    QCOMPARE(chainedPages, 4 + 3 + 2); // chains of five, four and three pages
    QCOMPARE(lvalPages, 1 + 5 + 4 + 3);
}

// Access marks a deleted row with both flags of its row offset (0xC000) and the slot of a row
// that grew and was moved with 0x4000 alone, pointing to where the row now lies, on a page whose
// scan passes over it (0x8000). mdbtools names the two flags the other way round, but from such
// a file it still gives every row of the table and none of the deleted ones; a moved row comes
// where it now lies, which is why the importer walks the slots itself.
void TestJetWriter::marksDeletionsAndMovesAsAccessDoes()
{
    const QByteArray file = deletedAndMovedDatabase().build();
    const int pageSize = jet::Database::pageSize;
    QMap<int, int> flags; // the flag bits of every row offset on a data page, counted
    for (int at = 0; at < file.size(); at += pageSize) {
        const char *page = file.constData() + at;
        if (page[0] != 0x01 || QByteArray(page + 4, 4) == "LVAL") {
            continue;
        }
        const int rows = qFromLittleEndian<quint16>(page + 0x0c);
        for (int r = 0; r < rows; ++r) {
            ++flags[qFromLittleEndian<quint16>(page + 0x0e + 2 * r) & 0xc000];
        }
    }
    QCOMPARE(flags.value(0xc000), 2); // 编号 1's old version and 编号 2, deleted
    QCOMPARE(flags.value(0x4000), 2); // the slots 编号 3 and 5 were moved from
    QCOMPARE(flags.value(0x8000), 2); // 编号 3 and 5 where they now lie

    const QString path = m_dir.filePath(QStringLiteral("moved.mdb"));
    QVERIFY(writeFile(path, file));
    compareExport(path, deletedAndMovedRows(), true);
}

void TestJetWriter::encodesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<QByteArray>("bytes");

    const int compressed = int(jet::TextForm::Compressed);
    const int automatic = int(jet::TextForm::Auto);
    const int plain = int(jet::TextForm::Uncompressed);
    QTest::newRow("narrow only") << QStringLiteral("abc") << compressed << false
                                 << QByteArray("\xff\xfe"
                                               "abc");
    QTest::newRow("wide first") << QStringLiteral("中a") << compressed << false
                                << QByteArray("\xff\xfe\x00\x2d\x4e\x00"
                                              "a",
                                              7);
    QTest::newRow("narrow, wide, narrow") << QStringLiteral("a中b") << compressed << false
                                          << QByteArray("\xff\xfe"
                                                        "a\x00\x2d\x4e\x00"
                                                        "b",
                                                        8);
    QTest::newRow("auto compresses when shorter") << QStringLiteral("abc") << automatic << false
                                                  << QByteArray("\xff\xfe"
                                                                "abc");
    QTest::newRow("auto keeps UCS-2 when not shorter") << QStringLiteral("ab") << automatic << false
                                                       << QByteArray("a\x00"
                                                                     "b\x00",
                                                                     4);
    QTest::newRow("ideographic space cannot be compressed")
        << QStringLiteral("a\u3000") << automatic << false << QByteArray("a\x00\x00\x30", 4);
    QTest::newRow("surrogate pair") << QStringLiteral("\U00020000") << plain << false
                                    << QByteArray("\x40\xd8\x00\xdc", 4);
    QTest::newRow("memo over 1024 characters stays UCS-2")
        << QString(1025, QLatin1Char('a')) << automatic << true << QByteArray("a\x00", 2).repeated(1025);
    QTest::newRow("empty") << QString() << compressed << false << QByteArray();
}

void TestJetWriter::encodesText()
{
    QFETCH(QString, text);
    QFETCH(int, form);
    QFETCH(bool, memo);
    QFETCH(QByteArray, bytes);
    QCOMPARE(jet::encodeText(text, jet::TextForm(form), memo), bytes);
}

void TestJetWriter::refusesTextThatCannotBeCompressed_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("zero low byte") << QStringLiteral("\u3000");
    QTest::newRow("low surrogate with zero low byte") << QStringLiteral("\U00020000");
    QTest::newRow("NUL") << QString(QChar(0));
}

void TestJetWriter::refusesTextThatCannotBeCompressed()
{
    QFETCH(QString, text);
    QVERIFY(!jet::compressible(text));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, jet::encodeText(text, jet::TextForm::Compressed, false));
}

QTEST_GUILESS_MAIN(TestJetWriter)
#include "tst_jetwriter.moc"
