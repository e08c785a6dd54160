// The list query reads rows through the engine itself, into a form of its own. Whatever it does
// inside, every open must give exactly what the SQL driver gives for the same statement and values:
// the same field names, rows, cells (nulls, numbers, blobs, characters beyond the BMP, line breaks),
// and a failure where the driver fails, in the engine's own words where the engine gave some.
#include "data/connection.h"
#include "data/error.h"
#include "data/listquery.h"
#include "lookup/texts.h"
#include "tests/support/testsupport.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace verdanth;

namespace {

// The common form into which both the driver's and the list query's results are brought. After a
// failure the fields and rows stay empty on both sides.
struct Outcome
{
    QStringList fields;
    QVector<QStringList> rows;
    // An optional, so that a failure with an empty message still counts as a failure.
    std::optional<QString> failure;
    // The engine's part of the driver's message; empty where the driver failed on its own.
    QString engineMessage;
};

// The program's LIKE never matches a blob, as Debian builds its engine's. The engine Qt carries,
// which the Windows build links, matches them: there the reference says so in the statement.
QString withoutBlobMatches(QSqlDatabase &db, const QString &statement)
{
    // The constructor runs the statement at once. A result of 0 means this engine does not match
    // blobs either, and the statement can stay as it is.
    QSqlQuery probe(QStringLiteral("Select x'41' like 'A'"), db);
    if (!probe.next() || probe.value(0).toInt() == 0) {
        return statement;
    }
    QString rewritten = statement;
    // "a like :k" becomes "(typeof(a) <> 'blob' and a like :k)". Only the left side is repeated,
    // so the placeholder still occurs once and needs one value. Operands have to be free of spaces
    // for the expression to catch them whole.
    static const QRegularExpression like(QStringLiteral("(\\S+) like (\\S+)"));
    return rewritten.replace(like, QStringLiteral("(typeof(\\1) <> 'blob' and \\1 like \\2)"));
}

// What the driver itself gives, read on a connection of its own.
Outcome throughDriver(const QString &file, const QString &statement, const std::optional<QString> &keyword)
{
    Outcome outcome;
    {
        // A named connection of its own, so nothing the list query holds can affect the reference.
        // The surrounding block ends before removeDatabase(), because Qt warns about a connection
        // whose handles and queries are still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("driver"));
        db.setDatabaseName(file);
        // The reference must not change the file that the list query reads as well.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            qFatal("cannot open %s", qPrintable(file));
        }
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Statements the engine cannot compile, such as one on a table that does not exist, fail
        // here and not in exec().
        if (!query.prepare(withoutBlobMatches(db, statement))) {
            outcome.failure = query.lastError().text();
            outcome.engineMessage = query.lastError().databaseText();
        } else {
            // No keyword leaves the placeholder unbound, which is a case of its own; a null
            // QString inside the optional is still bound.
            if (keyword) {
                // The driver wants the name with its colon, while the list query's bindValue()
                // below takes it without.
                query.bindValue(QLatin1Char(':') + lookup::searchPlaceholder(), *keyword);
            }
            if (!query.exec()) {
                outcome.failure = query.lastError().text();
                outcome.engineMessage = query.lastError().databaseText();
            } else {
                // Taken before the first row is read, so the field names are there even when the
                // result has no rows.
                const QSqlRecord record = query.record();
                for (int i = 0; i < record.count(); ++i) {
                    outcome.fields << record.fieldName(i);
                }
                while (query.next()) {
                    QStringList row;
                    for (int i = 0; i < record.count(); ++i) {
                        row << query.value(i).toString();
                    }
                    outcome.rows << row;
                }
            }
        }
        db.close();
    }
    // Frees the connection name, which the next call uses again.
    QSqlDatabase::removeDatabase(QStringLiteral("driver"));
    return outcome;
}

// What the list query holds after an open, read through both of its faces: the current
// record's fields and the grid's model.
Outcome held(data::ListQuery &query)
{
    Outcome outcome;
    outcome.fields = query.fieldNames();
    if (query.recordCount() > 0) {
        // Starts the current record at the first row, so that it moves along with the loop below;
        // an empty result has no row to go to.
        query.setCurrentRow(0);
    }
    for (int row = 0; row < query.recordCount(); ++row) {
        QStringList cells;
        for (int field = 0; field < outcome.fields.size(); ++field) {
            const QString viaModel = query.data(query.index(row, field)).toString();
            // fieldText() reads the current record alone, so the two can be compared only while
            // that record is the loop's row.
            if (query.currentRow() == row && query.fieldText(field) != viaModel) {
                qWarning("row %d field %d: fieldText and the model differ", row, field);
                // A marker the driver is not expected to return: the later comparison fails on
                // this cell, while the loop goes on and reports further differences.
                cells << QStringLiteral("<differs>");
                continue;
            }
            cells << viaModel;
        }
        outcome.rows << cells;
        query.moveBy(+1);
    }
    return outcome;
}

Outcome throughListQuery(data::ListQuery &query, const QString &statement, const std::optional<QString> &keyword)
{
    // Replacing the statement, binding and opening follow the order of the driver's side. The
    // query object is the caller's, so whatever it still holds from an earlier open is part of the
    // test.
    query.replaceStatement(statement);
    if (keyword) {
        query.bindValue(lookup::searchPlaceholder(), *keyword);
    }
    try {
        query.open();
    } catch (const Error &error) {
        Outcome outcome;
        // Just the message is filled in, matching the driver's side, where a failed statement has
        // no fields or rows either.
        outcome.failure = error.message();
        return outcome;
    }
    return held(query);
}

// A failing QCOMPARE returns from this function, not from the test that called it. The test is
// marked as failed, but its next steps still run.
void compare(const Outcome &actual, const Outcome &expected)
{
    QCOMPARE(actual.failure.has_value(), expected.failure.has_value());
    if (expected.failure) {
        QVERIFY(!actual.failure->isEmpty());
        // Where the engine gave a message, the list query must repeat it word for word. Where the
        // driver failed by itself, any message that is not empty will do.
        if (!expected.engineMessage.isEmpty()) {
            QCOMPARE(*actual.failure, expected.engineMessage);
        }
    }
    QCOMPARE(actual.fields, expected.fields);
    // Checked before the loop, which indexes both lists with the same row number.
    QCOMPARE(actual.rows.size(), expected.rows.size());
    for (int row = 0; row < expected.rows.size(); ++row) {
        QCOMPARE(actual.rows[row], expected.rows[row]);
    }
}

// Helper for building and changing the fixtures. It aborts on an error, because results read from
// a half-made file would mean nothing.
void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
}

} // namespace

class ListQueryResultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sameAsDriver_data();
    void sameAsDriver();
    void reopenAfterEveryKindOfStatement();
    void similarStatementsReadTheirOwnRows_data();
    void similarStatementsReadTheirOwnRows();
    void changedFileIsReadAgain();
    void reconnectedFileIsReadAgain();

private:
    QString m_sample;
    QString m_odd;
    QTemporaryDir m_dir;
    // Declared before the query that is built on it, so that it is destroyed after the query.
    std::unique_ptr<data::Connection> m_connection;
    std::unique_ptr<data::ListQuery> m_query;
};

void ListQueryResultsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = m_dir.filePath(QStringLiteral("sample.sqlite"));
    QFile sample(m_sample);
    QVERIFY(sample.open(QIODevice::WriteOnly));
    // Catches both a failed write, which returns -1, and an empty collection, which returns 0.
    QVERIFY(sample.write(test::embeddedCollection()) > 0);
    // Flushes the buffered bytes, so that SQLite later opens a complete file.
    sample.close();

    // Every kind of value SQLite can hold where text is expected.
    m_odd = m_dir.filePath(QStringLiteral("odd.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(m_odd);
        QVERIFY(db.open());
        // TEXT columns turn inserted numbers into text, while blobs and NULL are stored as they
        // are.
        exec(db, QStringLiteral("CREATE TABLE data (编号 INTEGER PRIMARY KEY, 标题 TEXT, 内容 TEXT)"));
        // The rows are inserted out of the order of their numbers, so a result in insertion order
        // can be told from one in key order.
        exec(db, QStringLiteral("INSERT INTO data VALUES (3, '示例三', NULL)"));
        exec(db, QStringLiteral("INSERT INTO data VALUES (1, '', '')"));
        exec(db, QStringLiteral("INSERT INTO data VALUES (2, 42, 0.1)"));
        exec(db, QStringLiteral("INSERT INTO data VALUES (4, 1e20, -2.5e-7)"));
        exec(db, QStringLiteral("INSERT INTO data VALUES (5, x'e7a4bae4be8b', x'00ff41')"));
        exec(db, QStringLiteral("INSERT INTO data VALUES (6, '𠀀方', '【来源】甲' || char(13, 10) || '　乙#')"));
        exec(db, QStringLiteral("INSERT INTO data VALUES (-7, '百分之100%', 'a_b ''引号'' \"双\"')"));
        // The engine's own LIKE ends a text at its first NUL and the program's does not; after two
        // characters both read this text as too long for a lone "_".
        exec(db, QStringLiteral("INSERT INTO data VALUES (9223372036854775807, NULL, 'xy' || char(0) || 'z')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

void ListQueryResultsTest::init()
{
    // A new connection and query for each data row, so no row can profit from what an earlier one
    // left behind.
    m_connection = std::make_unique<data::Connection>();
    m_query = std::make_unique<data::ListQuery>(*m_connection);
}

void ListQueryResultsTest::cleanup()
{
    // The query was built on the connection and has to go before it.
    m_query.reset();
    m_connection.reset();
}

void ListQueryResultsTest::sameAsDriver_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<std::optional<QString>>("keyword");

    // Means that no value is bound at all, unlike the null and the empty keyword further down,
    // which are bound.
    const auto none = std::optional<QString>();
    const QStringList statements{lookup::wholeTableStatement(), lookup::listStatement(),
                                 QStringLiteral("Select 内容, 编号 from data where 编号 > 2"),
                                 QStringLiteral("Select 编号 * 2, 标题 || '·', length(内容), 1.0 / 3 from data"),
                                 QStringLiteral("Select * from data where 0")};
    // The last two are a null and an empty string. Both are searched for, since the two may reach
    // the engine as different values.
    const QStringList keywords{
        QStringLiteral("示例"), QStringLiteral("%"),    QStringLiteral("_"),      QStringLiteral("'"),
        QStringLiteral("𠀀"),   QStringLiteral("100%"), QStringLiteral("无此词"), QString(),
        QStringLiteral("")};
    // Each collection gets 5 statements, 9 keywords and 5 special cases, so 38 rows in all.
    for (const QString &collection : {QStringLiteral("sample"), QStringLiteral("odd")}) {
        for (const QString &statement : statements) {
            QTest::addRow("%s: %s", qPrintable(collection), qPrintable(statement)) << collection << statement << none;
        }
        for (const QString &keyword : keywords) {
            // The suffix keeps the row names apart, as a null and an empty keyword print alike.
            // Keywords are passed as arguments and not as part of the format, so their percent
            // signs do no harm.
            QTest::addRow("%s: search %s%s", qPrintable(collection), qPrintable(keyword),
                          keyword.isNull() ? "(null)" : "")
                << collection << lookup::searchStatement() << std::optional<QString>(keyword);
        }
        QTest::addRow("%s: no such table", qPrintable(collection))
            << collection << QStringLiteral("Select * from nothing") << none;
        QTest::addRow("%s: syntax error", qPrintable(collection))
            << collection << QStringLiteral("Select * from data where") << none;
        QTest::addRow("%s: placeholder left unbound", qPrintable(collection))
            << collection << lookup::searchStatement() << none;
        QTest::addRow("%s: value for no placeholder", qPrintable(collection))
            << collection << lookup::wholeTableStatement() << std::optional<QString>(QStringLiteral("x"));
        QTest::addRow("%s: positional placeholder", qPrintable(collection))
            << collection << QStringLiteral("Select * from data where 标题 like ?")
            << std::optional<QString>(QStringLiteral("%"));
    }
}

void ListQueryResultsTest::sameAsDriver()
{
    QFETCH(QString, collection);
    QFETCH(QString, statement);
    QFETCH(std::optional<QString>, keyword);

    const QString file = collection == QStringLiteral("sample") ? m_sample : m_odd;
    m_connection->setDatabaseFile(file);
    // Read once and used for both opens, so the second open is held to the same result as the
    // first.
    const Outcome expected = throughDriver(file, statement, keyword);
    compare(throughListQuery(*m_query, statement, keyword), expected);
    // Again on the same connection: a reopen.
    compare(throughListQuery(*m_query, statement, keyword), expected);
}

void ListQueryResultsTest::reopenAfterEveryKindOfStatement()
{
    // Each open after each other: whatever was held before never leaks into the next result.
    m_connection->setDatabaseFile(m_sample);
    // The order is the point of this list: a new keyword for the same statement, a search without
    // results followed by the whole table, and the same search twice in a row. An empty {} binds
    // nothing.
    const QList<std::pair<QString, std::optional<QString>>> steps{{lookup::wholeTableStatement(), {}},
                                                                  {lookup::listStatement(), {}},
                                                                  {lookup::searchStatement(), QStringLiteral("补气")},
                                                                  {lookup::searchStatement(), QStringLiteral("补血")},
                                                                  {lookup::searchStatement(), QStringLiteral("无此词")},
                                                                  {lookup::wholeTableStatement(), {}},
                                                                  {lookup::searchStatement(), QStringLiteral("补气")},
                                                                  {lookup::searchStatement(), QStringLiteral("补气")},
                                                                  {lookup::listStatement(), {}}};
    for (const auto &[statement, keyword] : steps) {
        // The list query is the same object throughout, while the driver's side connects anew at
        // each step.
        compare(throughListQuery(*m_query, statement, keyword), throughDriver(m_sample, statement, keyword));
    }
}

void ListQueryResultsTest::similarStatementsReadTheirOwnRows_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("start-up: whole table, then the list") << lookup::wholeTableStatement() << lookup::listStatement();
    QTest::newRow("list, then whole table") << lookup::listStatement() << lookup::wholeTableStatement();
    QTest::newRow("columns in another order")
        << lookup::wholeTableStatement() << QStringLiteral("Select 内容, 标题, 编号 from data");
    // The cells are equal here and just the field names differ, so rows or names kept from the
    // first statement show up.
    QTest::newRow("same columns, other names")
        << lookup::wholeTableStatement() << QStringLiteral("Select 编号 as a, 标题 as b, 内容 as c from data");
    QTest::newRow("fewer rows") << lookup::wholeTableStatement() << QStringLiteral("Select * from data where 编号 > 5");
    // The two texts differ in one digit and have the same length and columns.
    QTest::newRow("other constant") << QStringLiteral("Select * from data where 编号 > 5")
                                    << QStringLiteral("Select * from data where 编号 > 6");
    QTest::newRow("other literal") << QStringLiteral("Select 'a', 标题 from data")
                                   << QStringLiteral("Select 'b', 标题 from data");
    QTest::newRow("ordered") << lookup::wholeTableStatement() << QStringLiteral("Select * from data order by 标题");
}

void ListQueryResultsTest::similarStatementsReadTheirOwnRows()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    m_connection->setDatabaseFile(m_sample);
    compare(throughListQuery(*m_query, first, {}), throughDriver(m_sample, first, {}));
    compare(throughListQuery(*m_query, second, {}), throughDriver(m_sample, second, {}));
    // The query must still give back the statement exactly as it was set.
    QCOMPARE(m_query->statement(), second);
}

void ListQueryResultsTest::changedFileIsReadAgain()
{
    const QString file = m_dir.filePath(QStringLiteral("changing.sqlite"));
    // QFile::copy() does not overwrite, so a file left in the directory would make it fail.
    QFile::remove(file);
    QVERIFY(QFile::copy(m_sample, file));
    // The copy takes over the permissions of its source, and the writer below needs write access.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    m_connection->setDatabaseFile(file);
    const QString statement = lookup::wholeTableStatement();
    compare(throughListQuery(*m_query, statement, {}), throughDriver(file, statement, {}));

    // Another process (here: another connection) changes the file between two opens.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // One changed and one deleted row: the first shows in a cell, the second in the number of
        // rows.
        exec(db, QStringLiteral("UPDATE data SET 标题 = '改过的' WHERE 编号 = 1"));
        exec(db, QStringLiteral("DELETE FROM data WHERE 编号 = 2"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    const Outcome after = throughListQuery(*m_query, statement, {});
    compare(after, throughDriver(file, statement, {}));
    // The comparison above would also pass if the update had touched no row. This shows that the
    // new title really arrived; value(1) is the second column.
    QVERIFY(std::any_of(after.rows.begin(), after.rows.end(),
                        [](const QStringList &row) { return row.value(1) == QStringLiteral("改过的"); }));
}

void ListQueryResultsTest::reconnectedFileIsReadAgain()
{
    // Pointing the connection at another file between two opens of the same statement.
    m_connection->setDatabaseFile(m_sample);
    const QString statement = lookup::wholeTableStatement();
    compare(throughListQuery(*m_query, statement, {}), throughDriver(m_sample, statement, {}));
    // The statement stays the same and the query has not been reset, so the file is all that tells
    // the two opens apart.
    m_connection->setDatabaseFile(m_odd);
    compare(throughListQuery(*m_query, statement, {}), throughDriver(m_odd, statement, {}));
}

// The list query, its model and the SQL driver need no window system, so a core application is
// enough.
QTEST_GUILESS_MAIN(ListQueryResultsTest)
#include "test_listquery_results.moc"
