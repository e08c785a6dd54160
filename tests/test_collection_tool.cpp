// The build-time tool that makes the embedded collection: it takes a good collection as it is
// and stops the build, naming the fault, on anything the program could not read by position or
// by 编号.
#include "tests/support/testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the collection tool as a separate process, the way a build would, and judges it by its exit
// code, its error output and the file it leaves. The good cases go through the build and check
// commands and then open the result with SQLite or read its raw header. The bad cases come from a
// table of statements and expected messages, each made into an input file that check must turn
// down without writing any output. Every case puts its files in one temporary directory shared by
// the whole test object, so inputs need names of their own.
class CollectionToolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsTheSample();
    void checksAndCopies();
    void refuses_data();
    void refuses();

private:
    struct Run
    {
        // The tool's own exit code, or -1 when it crashed or did not finish, so such a run can
        // pass for neither a success (0) nor a refusal (1).
        int exitCode;
        QString errors;
    };
    static Run run(const QStringList &arguments);
    // Runs the statements one at a time, in the order given, on a single connection.
    static void makeDatabase(const QString &path, const QStringList &statements);
    // Gives -1 when the file does not exist, which fails every comparison made here.
    static int rowCount(const QString &path);
    QTemporaryDir m_dir;
};

CollectionToolTest::Run CollectionToolTest::run(const QStringList &arguments)
{
    QProcess tool;
    // The path comes from a macro that must expand to a string literal, since QStringLiteral
    // accepts nothing else.
    tool.start(QStringLiteral(COLLECTION_TOOL), arguments);
    // The wait is at most 60 seconds, and it also ends in failure when the program could not be
    // started at all.
    if (!tool.waitForFinished(60000)) {
        return {-1, QStringLiteral("did not finish")};
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardError())};
}

void CollectionToolTest::makeDatabase(const QString &path, const QStringList &statements)
{
    verdanth::test::SqliteFile db(path);
    for (const QString &statement : statements) {
        db.exec(statement);
    }
}

int CollectionToolTest::rowCount(const QString &path)
{
    // Opened read-write, a missing file would be made, empty.
    if (!QFile::exists(path)) {
        return -1;
    }
    verdanth::test::SqliteFile db(path);
    return db.rows(QStringLiteral("select count(*) from data")).at(0).at(0).toInt();
}

void CollectionToolTest::buildsTheSample()
{
    const QString out = m_dir.filePath(QStringLiteral("sample.sqlite"));
    const Run result = run({QStringLiteral("build"), QStringLiteral(SAMPLE_SQL), out});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(rowCount(out) > 20);
}

void CollectionToolTest::checksAndCopies()
{
    const QString in = m_dir.filePath(QStringLiteral("mine.sqlite"));
    // A good collection that is still awkward: keys inserted out of order, a null 内容, and
    // write-ahead logging. SQLite keeps that last setting in the file itself, so a plain byte copy
    // would carry it along.
    makeDatabase(in, {QStringLiteral("create table data (编号 integer primary key, 标题 text, 内容 text)"),
                      QStringLiteral("insert into data values (2, '乙', null), (1, '甲', '【来源】x')"),
                      QStringLiteral("pragma journal_mode=wal")});
    const QString out = m_dir.filePath(QStringLiteral("embedded.sqlite"));
    const Run result = run({QStringLiteral("check"), in, out});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(rowCount(out), 2);
    // A write-ahead log would need files beside the embedded copy; the copy has none.
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Twenty bytes reach past the fields checked below: the name at 0, the page size at 16 and 17,
    // the write version at 18. The name is compared without the NUL that ends it.
    const QByteArray header = file.read(20);
    QCOMPARE(header.left(15), QByteArray("SQLite format 3"));
    // The write version is 1 for a rollback journal and 2 for a write-ahead log.
    QCOMPARE(int(header[18]), 1);
    // SQLite's largest pages (written as 1), for the program's whole-table reads.
    QCOMPARE(quint8(header[16]) << 8 | quint8(header[17]), 1);
}

void CollectionToolTest::refuses_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("message"); // what follows the input's path

    // The key is deliberately not a primary key here: SQLite would then refuse a repeated value
    // itself and fill in a null one, and the bad rows could never be stored.
    const QString table = QStringLiteral("create table data (编号 integer, 标题 text, 内容 text)");
    const QString notDistinct =
        QStringLiteral("column 编号 of table data must hold a distinct whole number in every row; ");

    QTest::newRow("no table data") << QStringList{QStringLiteral("create table other (a)")}
                                   << QStringLiteral("no table named data");
    QTest::newRow("columns in another order")
        << QStringList{QStringLiteral("create table data (编号 integer primary key, 内容 text, 标题 text)")}
        << QStringLiteral("table data must have exactly the columns 编号, 标题, 内容 in this order; it has 编号, 内容, "
                          "标题");
    QTest::newRow("a column too many")
        << QStringList{QStringLiteral("create table data (编号 integer primary key, 标题 text, 内容 text, 备注 text)")}
        << QStringLiteral("table data must have exactly the columns 编号, 标题, 内容 in this order; it has 编号, 标题, "
                          "内容, 备注");
    QTest::newRow("a column missing") << QStringList{QStringLiteral("create table data (编号 integer, 标题 text)")}
                                      << QStringLiteral("table data must have exactly the columns 编号, 标题, 内容 in "
                                                        "this order; it has 编号, 标题");
    QTest::newRow("text key") << QStringList{QStringLiteral("create table data (编号 text, 标题 text, 内容 text)")}
                              << QStringLiteral("column 编号 of table data must be an integer column; it is declared "
                                                "'TEXT'");
    // The rows that share a 编号 are all counted, not just the second.
    QTest::newRow("a repeated 编号") << QStringList{table, QStringLiteral("insert into data values (1, '甲', null), "
                                                                          "(2, '乙', null), (1, '丙', '【来源】x')")}
                                     << notDistinct + QStringLiteral("2 rows do not");
    QTest::newRow("a null 编号") << QStringList{table, QStringLiteral("insert into data values (1, '甲', null), "
                                                                      "(null, '乙', null)")}
                                 << notDistinct + QStringLiteral("1 row does not");
    // The column's integer affinity makes a text of digits a number, but keeps any other text.
    QTest::newRow("a text 编号") << QStringList{table, QStringLiteral("insert into data values ('1', '甲', null), "
                                                                      "('一', '乙', null)")}
                                 << notDistinct + QStringLiteral("1 row does not");
    // Integer affinity stores 2.0 as the whole number 2 but leaves 1.5 a fraction, so one row is
    // counted.
    QTest::newRow("a fraction for 编号")
        << QStringList{table, QStringLiteral("insert into data values (1.5, '甲', null), (2.0, '乙', null)")}
        << notDistinct + QStringLiteral("1 row does not");
    // Both rows with 3, the null and '三' make four; only the row with 4 is good.
    QTest::newRow("every kind at once") << QStringList{table,
                                                       QStringLiteral(
                                                           "insert into data values (3, '甲', null), (3, '乙', null), "
                                                           "(null, '丙', null), ('三', '丁', null), (4, '戊', null)")}
                                        << notDistinct + QStringLiteral("4 rows do not");
    // The empty list tells refuses() to write a file that is no database.
    QTest::newRow("not a database") << QStringList{}
                                    << QStringLiteral("not a usable SQLite database: file is not a database");
}

void CollectionToolTest::refuses()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, message);
    // The row's name goes into the file name, as in bad-no-table-data.sqlite, so no row opens a
    // database left by an earlier one.
    const QString in = m_dir.filePath(
        QStringLiteral("bad-%1.sqlite")
            .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    if (statements.isEmpty()) {
        // The file object ends with this block, which flushes and closes it before the tool reads
        // the input.
        QFile text(in);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    } else {
        makeDatabase(in, statements);
    }
    const QString out = m_dir.filePath(QStringLiteral("out.sqlite"));
    const Run result = run({QStringLiteral("check"), in, out});
    QCOMPARE(result.exitCode, 1);
    // The whole error output is compared, so a second line or any extra warning fails the row too.
    QCOMPARE(result.errors, QStringLiteral("collection: %1: %2\n").arg(in, message));
    // All rows share this output path, so a file wrongly left by one row would fail the later ones
    // as well.
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(CollectionToolTest)
#include "test_collection_tool.moc"
