// Every statement the lookup runs must fill the list with exactly the 编号 and 标题 the engine
// itself gives for the same statement and keyword, in the same order and under the same field
// name: nulls, numbers, blobs, characters beyond the BMP and line breaks included, a fresh result
// each time, and a failure in the engine's own words. The engine is read through its own API
// (test::SqliteFile), with none of the program's code.
#include "data/error.h"
#include "data/res.h"
#include "data/sqlite.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sqlite3.h>

using namespace verdanth;

namespace {

// What the list shows, or what the engine gives for a statement, as the list would show it.
struct Listing
{
    QString header;
    QVector<qint64> ids;
    QStringList titles;
};

// A statement's whole result with every cell as text, and its field names.
struct Table
{
    QStringList names;
    QVector<QStringList> rows;
};

// The value as the engine itself reads it as text: nothing for a null.
QString engineText(test::SqliteFile &engine, const QVariant &value)
{
    return engine.rows(QStringLiteral("select cast(?1 as text)"), {value}).value(0).value(0).toString();
}

QStringList engineNames(test::SqliteFile &engine, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(engine.handle(), text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(engine.handle()));
    }
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        names << QString::fromUtf8(sqlite3_column_name(stmt, c));
    }
    sqlite3_finalize(stmt);
    return names;
}

// The program's LIKE never matches a blob, as Debian builds its engine's. An engine built
// otherwise matches them: there the reference says so in the statement.
QString withoutBlobMatches(test::SqliteFile &engine, const QString &statement)
{
    if (engine.rows(QStringLiteral("Select x'41' like 'A'")).value(0).value(0).toLongLong() == 0) {
        return statement;
    }
    static const QRegularExpression like(QStringLiteral("(\\S+) like (\\S+)"));
    QString rewritten = statement;
    return rewritten.replace(like, QStringLiteral("(typeof(\\1) <> 'blob' and \\1 like \\2)"));
}

// What the engine gives for a statement of the lookup, the keyword bound wrapped in %.
Listing engineListing(const QString &file, const QString &statement, const QString &keyword = QString())
{
    test::SqliteFile engine(file);
    QVariantList values;
    if (!keyword.isNull()) {
        values << QLatin1Char('%') + keyword + QLatin1Char('%');
    }
    Listing listing;
    listing.header = engineNames(engine, statement).value(1);
    for (const QVariantList &row : engine.rows(withoutBlobMatches(engine, statement), values)) {
        listing.ids << row.value(0).toLongLong();
        listing.titles << engineText(engine, row.value(1));
    }
    return listing;
}

Table engineTable(const QString &file, const QString &statement)
{
    test::SqliteFile engine(file);
    Table table;
    table.names = engineNames(engine, statement);
    for (const QVariantList &row : engine.rows(statement)) {
        QStringList cells;
        for (const QVariant &cell : row) {
            cells << engineText(engine, cell);
        }
        table.rows << cells;
    }
    return table;
}

// The statement's result through the program's statement, read for `columns` columns.
Table programTable(const data::Database &db, const QString &statement, int columns)
{
    data::Statement read(db, statement);
    Table table;
    for (int c = 0; c < columns; ++c) {
        table.names << read.columnName(c);
    }
    while (read.step()) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            cells << read.text(c);
        }
        table.rows << cells;
    }
    return table;
}

void compare(const Table &actual, const Table &expected)
{
    QCOMPARE(actual.names, expected.names);
    QCOMPARE(actual.rows.size(), expected.rows.size());
    for (int row = 0; row < expected.rows.size(); ++row) {
        QCOMPARE(actual.rows[row], expected.rows[row]);
    }
}

// Every kind of value SQLite can hold where the list expects text: the columns have no type, so
// each value is stored as it is written.
const char *const oddRows =
    "drop table data; create table data (编号 INTEGER PRIMARY KEY, 标题, 内容);"
    "insert into data values (3, '示例三', NULL);"
    "insert into data values (1, '', '');"
    "insert into data values (2, 42, 0.1);"
    "insert into data values (4, 1e20, -2.5e-7);"
    "insert into data values (8, 0.1, 'x');"
    "insert into data values (5, x'e7a4bae4be8b', x'00ff41');"
    "insert into data values (6, '𠀀方', '【来源】甲' || char(13, 10) || '　乙#');"
    "insert into data values (10, '甲' || char(13, 10) || '乙' || char(10) || '丙', '标题换行');"
    "insert into data values (-7, '百分之100%', 'a_b ''引号'' \"双\"');"
    // The engine's own LIKE ends a text at its first NUL and the program's does not; after two
    // characters both read this text as too long for a lone "_".
    "insert into data values (9223372036854775807, NULL, 'xy' || char(0) || 'z');";

} // namespace

class ResultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sameAsEngine_data();
    void sameAsEngine();
    void freshResultAfterEveryAction();
    void changedCopyIsReadAgain();
    void failureInTheEnginesWords_data();
    void failureInTheEnginesWords();
    void statementsSameAsEngine_data();
    void statementsSameAsEngine();
    void similarStatementsReadTheirOwnRows_data();
    void similarStatementsReadTheirOwnRows();
    void statusTexts();
    void prescriptionOfEveryRow_data();
    void prescriptionOfEveryRow();

private:
    Listing listed() const;
    // Lists (a null keyword) or searches, then checks the list against the engine's result for the
    // same statement on the working copy as it now is.
    void checkAction(const QString &keyword);

    QTemporaryDir m_dir;
    QString m_sample;
    QString m_odd;
    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<lookup::Lookup> m_lookup;
};

void ResultsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = m_dir.filePath(QStringLiteral("sample.sqlite"));
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_sample);
    m_odd = m_dir.filePath(QStringLiteral("odd.sqlite"));
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_odd);
    test::SqliteFile(m_odd).exec(QString::fromUtf8(oddRows));
}

void ResultsTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_lookup = std::make_unique<lookup::Lookup>();
}

void ResultsTest::cleanup()
{
    m_lookup.reset();
    m_runtime.reset();
}

Listing ResultsTest::listed() const
{
    const lookup::TitleList &list = *m_lookup->titles();
    Listing listing;
    listing.header = list.headerData(0, Qt::Horizontal).toString();
    for (int row = 0; row < list.rowCount(); ++row) {
        listing.ids << list.idAt(row);
    }
    listing.titles = test::listedTitles(list);
    return listing;
}

void ResultsTest::checkAction(const QString &keyword)
{
    const QString copy = m_runtime->workingCopy();
    Listing expected;
    if (keyword.isNull()) {
        expected = engineListing(copy, lookup::listStatement());
        QCOMPARE(m_lookup->list(), expected.ids.size());
        QCOMPARE(m_lookup->activeKeyword(), QString());
    } else {
        expected = engineListing(copy, lookup::searchStatement(), keyword);
        QCOMPARE(m_lookup->search(keyword), expected.ids.size());
        // Only a search that found rows leaves its keyword to be marked.
        QCOMPARE(m_lookup->activeKeyword(), expected.ids.isEmpty() ? QString() : keyword);
        if (expected.ids.isEmpty()) {
            // The window shows the whole table after a fruitless search.
            QCOMPARE(m_lookup->titles()->rowCount(), 0);
            m_lookup->listWholeTable();
            expected = engineListing(copy, lookup::wholeTableStatement());
        }
    }
    QVERIFY(!expected.ids.isEmpty());
    const Listing actual = listed();
    QCOMPARE(m_lookup->titles()->columnCount(), 1);
    QCOMPARE(actual.header, expected.header);
    QCOMPARE(actual.ids, expected.ids);
    QCOMPARE(actual.titles.size(), expected.titles.size());
    for (int row = 0; row < expected.titles.size(); ++row) {
        QCOMPARE(actual.titles[row], expected.titles[row]);
    }
}

void ResultsTest::sameAsEngine_data()
{
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QString>("keyword");

    const QStringList keywords{QStringLiteral("示例"), QStringLiteral("%"),     QStringLiteral("_"),
                               QStringLiteral("'"),    QStringLiteral("𠀀"),    QStringLiteral("100%"),
                               QStringLiteral("甲"),   QStringLiteral("e+"),    QStringLiteral("0.1"),
                               QStringLiteral("补气"), QStringLiteral("无此词")};
    for (const bool odd : {false, true}) {
        const char *collection = odd ? "odd" : "sample";
        QTest::addRow("%s: list", collection) << odd << QString();
        for (const QString &keyword : keywords) {
            QTest::addRow("%s: search %s", collection, qPrintable(keyword)) << odd << keyword;
        }
    }
}

void ResultsTest::sameAsEngine()
{
    QFETCH(bool, odd);
    QFETCH(QString, keyword);
    m_lookup->start();
    if (odd) {
        // The open connection reads the copy as it is at each statement.
        test::SqliteFile(m_runtime->workingCopy()).exec(QString::fromUtf8(oddRows));
    }
    checkAction(keyword);
    // Again: a second run of the same statement.
    checkAction(keyword);
}

void ResultsTest::freshResultAfterEveryAction()
{
    // Each action after each other: whatever was listed before never leaks into the next result.
    m_lookup->start();
    for (const QString &keyword :
         {QString(), QStringLiteral("补气"), QStringLiteral("补血"), QStringLiteral("无此词"), QString(),
          QStringLiteral("补气"), QStringLiteral("补气"), QStringLiteral("'"), QString()}) {
        checkAction(keyword);
    }
}

void ResultsTest::changedCopyIsReadAgain()
{
    // Not started: no copy to read, and nothing listed.
    QVERIFY_THROWS_EXCEPTION(Error, m_lookup->list());
    QCOMPARE(m_lookup->titles()->rowCount(), 0);

    // The start-up counts the whole table, and lists nothing itself.
    QCOMPARE(m_lookup->start(), engineListing(m_sample, lookup::wholeTableStatement()).ids.size());
    QCOMPARE(m_lookup->titles()->rowCount(), 0);
    m_lookup->list();
    const Listing embedded = engineListing(m_sample, lookup::listStatement());
    QCOMPARE(listed().ids, embedded.ids);
    QCOMPARE(listed().titles, embedded.titles);

    // Another process (here: another connection) changes the copy between two listings.
    test::SqliteFile(m_runtime->workingCopy())
        .exec(QStringLiteral("UPDATE data SET 标题 = '改过的' WHERE 编号 = 1; DELETE FROM data WHERE 编号 = 2"));
    checkAction(QString());
    QVERIFY(listed().titles.contains(QStringLiteral("改过的")));
    QVERIFY(!listed().ids.contains(2));

    // A new start writes a new copy, which holds the embedded collection again.
    m_lookup->close();
    QVERIFY(!QFileInfo::exists(m_runtime->workingCopy()));
    QVERIFY_THROWS_EXCEPTION(Error, m_lookup->list());
    m_lookup->start();
    m_lookup->list();
    QCOMPARE(listed().ids, embedded.ids);
    QCOMPARE(listed().titles, embedded.titles);
}

// The copy broken under the open connection: the list fails with what the engine says of the same
// statement on the same file, and holds nothing of what it held before.
void ResultsTest::failureInTheEnginesWords_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("keyword");
    const QString noTable = QStringLiteral("drop table data");
    QTest::newRow("no table, listing") << noTable << QString();
    QTest::newRow("no table, searching") << noTable << QStringLiteral("补");
    QTest::newRow("no 内容, searching") << QStringLiteral("alter table data drop column 内容") << QStringLiteral("补");
    QTest::newRow("no 标题, listing") << QStringLiteral("alter table data drop column 标题") << QString();
    // No change given: the copy's first page overwritten with bytes of no database.
    QTest::newRow("not a database") << QString() << QString();
}

void ResultsTest::failureInTheEnginesWords()
{
    QFETCH(QString, change);
    QFETCH(QString, keyword);
    m_lookup->start();
    QVERIFY(m_lookup->list() > 0);
    const QString copy = m_runtime->workingCopy();
    if (change.isNull()) {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);
    } else {
        test::SqliteFile(copy).exec(change);
    }
    const QString statement = keyword.isNull() ? lookup::listStatement() : lookup::searchStatement();
    const QString expected = test::engineFailure(copy, statement);
    QVERIFY(!expected.isEmpty());
    try {
        keyword.isNull() ? m_lookup->list() : m_lookup->search(keyword);
        QFAIL("no failure raised");
    } catch (const Error &error) {
        QCOMPARE(error.message(), expected);
    }
    QCOMPARE(m_lookup->titles()->rowCount(), 0);
    QCOMPARE(m_lookup->titles()->headerData(0, Qt::Horizontal).toString(), QString());
}

// Statements beyond the lookup's, read through the program's statement column by column: the
// field names and every cell as the engine gives them.
void ResultsTest::statementsSameAsEngine_data()
{
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QString>("statement");
    const QStringList statements{lookup::wholeTableStatement(), lookup::listStatement(),
                                 QStringLiteral("Select 内容, 编号 from data where 编号 > 2"),
                                 QStringLiteral("Select 编号 * 2, 标题 || '·', length(内容), 1.0 / 3 from data"),
                                 QStringLiteral("Select 编号 as a, typeof(标题) as 类型, 内容 from data order by 标题"),
                                 QStringLiteral("Select * from data where 0"),
                                 // Left unbound, the keyword is NULL, and LIKE on NULL finds nothing.
                                 lookup::searchStatement()};
    for (const bool odd : {false, true}) {
        for (const QString &statement : statements) {
            QTest::addRow("%s: %s", odd ? "odd" : "sample", qPrintable(statement)) << odd << statement;
        }
    }
}

void ResultsTest::statementsSameAsEngine()
{
    QFETCH(bool, odd);
    QFETCH(QString, statement);
    const QString file = odd ? m_odd : m_sample;
    const Table expected = engineTable(file, statement);
    const data::Database db(file);
    compare(programTable(db, statement, static_cast<int>(expected.names.size())), expected);
}

void ResultsTest::similarStatementsReadTheirOwnRows_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("start-up: whole table, then the list") << lookup::wholeTableStatement() << lookup::listStatement();
    QTest::newRow("list, then whole table") << lookup::listStatement() << lookup::wholeTableStatement();
    QTest::newRow("columns in another order")
        << lookup::wholeTableStatement() << QStringLiteral("Select 内容, 标题, 编号 from data");
    QTest::newRow("same columns, other names")
        << lookup::wholeTableStatement() << QStringLiteral("Select 编号 as a, 标题 as b, 内容 as c from data");
    QTest::newRow("fewer rows") << lookup::wholeTableStatement() << QStringLiteral("Select * from data where 编号 > 5");
    QTest::newRow("other constant") << QStringLiteral("Select * from data where 编号 > 5")
                                    << QStringLiteral("Select * from data where 编号 > 6");
    QTest::newRow("other literal") << QStringLiteral("Select 'a', 标题 from data")
                                   << QStringLiteral("Select 'b', 标题 from data");
    QTest::newRow("ordered") << lookup::wholeTableStatement() << QStringLiteral("Select * from data order by 标题");
}

void ResultsTest::similarStatementsReadTheirOwnRows()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Both on one connection, one after the other.
    const data::Database db(m_sample);
    for (const QString &statement : {first, second}) {
        const Table expected = engineTable(m_sample, statement);
        compare(programTable(db, statement, static_cast<int>(expected.names.size())), expected);
    }
}

void ResultsTest::statusTexts()
{
    QCOMPARE(lookup::countStatus(8030), QStringLiteral("共8030条信息"));
    QCOMPARE(lookup::countStatus(0), QStringLiteral("共0条信息"));
    QCOMPARE(lookup::searchStatus(QStringLiteral("阿胶"), 12), QStringLiteral("关于阿胶的信息,共搜索到12条"));
    // A keyword is text, never a format: "%1" stays as typed.
    QCOMPARE(lookup::searchStatus(QStringLiteral("%1%"), 0), QStringLiteral("关于%1%的信息,共搜索到0条"));
    QCOMPARE(lookup::searchPattern(QStringLiteral("a_b%")), QStringLiteral("%a_b%%"));
    QVERIFY(!lookup::searchStatement().contains(QLatin1Char('\'')));
    QVERIFY(lookup::searchStatement().indexOf(QStringLiteral("标题")) <
            lookup::searchStatement().indexOf(QStringLiteral("内容")));
}

void ResultsTest::prescriptionOfEveryRow_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("the list action") << QString();
    QTest::newRow("a search") << QStringLiteral("示例");
    QTest::newRow("a fruitless search, then the whole table") << QStringLiteral("无此词");
}

// What a reader window is given: each listed row's 标题 and 内容 as the engine holds them, and the
// keyword behind the list, read once and held as text.
void ResultsTest::prescriptionOfEveryRow()
{
    QFETCH(QString, keyword);
    m_lookup->start();
    if (keyword.isNull()) {
        m_lookup->list();
    } else if (m_lookup->search(keyword) == 0) {
        m_lookup->listWholeTable();
    }
    QHash<qint64, test::Row> stored;
    for (const test::Row &row : test::referenceRows()) {
        stored.insert(row.id, row);
    }
    const lookup::TitleList &list = *m_lookup->titles();
    QVERIFY(list.rowCount() > 0);
    for (int row = 0; row < list.rowCount(); ++row) {
        const lookup::Prescription prescription = m_lookup->prescription(row);
        const test::Row &expected = stored.value(list.idAt(row));
        QCOMPARE(prescription.title, expected.title);
        QCOMPARE(prescription.content, expected.content);
        QCOMPARE(prescription.keyword, m_lookup->activeKeyword());
    }
    QCOMPARE(m_lookup->activeKeyword(), keyword == QStringLiteral("示例") ? keyword : QString());
    for (const int outside : {-1, list.rowCount()}) {
        const lookup::Prescription none = m_lookup->prescription(outside);
        QVERIFY(none.title.isEmpty() && none.content.isEmpty() && none.keyword.isEmpty());
    }
}

QTEST_MAIN(ResultsTest)
#include "test_results.moc"
