// The data layer on its own: writing the embedded collection out, the working copy's life, and the
// connection and statements over it, judged against the engine's own API.
#include "data/error.h"
#include "data/like.h"
#include "data/res.h"
#include "data/sqlite.h"
#include "data/workingcopy.h"
#include "tests/support/testsupport.h"

#include <QtTest>

#include <memory>
#include <optional>
#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

using namespace verdanth;

namespace {

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// A text from UTF-16 code units as given, unpaired surrogates included, which no literal can hold.
QString codeUnits(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units) {
        text.append(QChar(unit));
    }
    return text;
}

// The first column of every row `statement` gives, as integers.
QList<qint64> integersOf(data::Statement &statement)
{
    QList<qint64> found;
    while (statement.step()) {
        found << statement.integer(0);
    }
    return found;
}

// What the program's connection raises running `sql` to its end on `path`; empty when it runs
// through.
QString programFailure(const QString &path, const QString &sql)
{
    try {
        const data::Database db(path);
        data::Statement statement(db, sql);
        while (statement.step()) {
        }
    } catch (const Error &error) {
        return error.message();
    }
    return {};
}

qint64 rowCount(const data::Database &db)
{
    data::Statement count(db, QStringLiteral("Select count(*) from data"));
    if (!count.step()) {
        qFatal("a count gave no row");
    }
    return count.integer(0);
}

} // namespace

class DataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void extractWritesEveryByte();
    void extractTruncatesALongerFile();
    void extractReplacesALink();
    void extractFailures_data();
    void extractFailures();
    void workingCopyFollowsTheRuntimeDirectory();
    void workingCopyReplacesWhatWasLeftBehind_data();
    void workingCopyReplacesWhatWasLeftBehind();
    void workingCopyLivesAsLongAsItsOwner();
    void workingCopyFailureLeavesNothing_data();
    void workingCopyFailureLeavesNothing();

    void connectionIsReadOnly_data();
    void connectionIsReadOnly();
    void failuresInTheEnginesWords_data();
    void failuresInTheEnginesWords();
    void statementOfNothingRaises_data();
    void statementOfNothingRaises();
    void namedParameterBindsEveryPlace_data();
    void namedParameterBindsEveryPlace();
    void parameterKinds();
    void unpairedSurrogateBindsAsReplacement_data();
    void unpairedSurrogateBindsAsReplacement();
    void columnText_data();
    void columnText();
    void likeOnTheConnectionIsTheProgramsOwn_data();
    void likeOnTheConnectionIsTheProgramsOwn();
    void likeWithEscapeAgreesWithTheEngine_data();
    void likeWithEscapeAgreesWithTheEngine();

    void plainKeywordOnIllFormedText_data();
    void plainKeywordOnIllFormedText();
    void plainKeywordAtEveryOffset();
    void everySubstringAsKeyword();
    void likeOnMalformedText_data();
    void likeOnMalformedText();

private:
    // A small file of the engine's own making with `sql` run on it, in this test's directory.
    QString fixture(const QString &sql);
    // The engine's own LIKE, the judge of the program's; texts without a NUL only, where it stops.
    bool engineLike(const QByteArray &pattern, const QByteArray &text, bool escaped = false);
    // Whether the program's LIKE gives what the engine's gives for "%keyword%" on `text`.
    bool agrees(const QByteArray &keyword, const QByteArray &text);

    sqlite3 *m_engine = nullptr;
    sqlite3_stmt *m_engineLike = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_copy;
    QVector<test::Row> m_rows;
};

void DataTest::initTestCase()
{
    data::registerCollection();
    m_rows = test::referenceRows();
    QVERIFY(m_rows.size() > 20);
    QCOMPARE(sqlite3_open_v2(":memory:", &m_engine, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_prepare_v2(m_engine, "select ?1 like ?2", -1, &m_engineLike, nullptr), SQLITE_OK);
}

void DataTest::cleanupTestCase()
{
    sqlite3_finalize(m_engineLike);
    sqlite3_close(m_engine);
}

bool DataTest::engineLike(const QByteArray &pattern, const QByteArray &text, bool escaped)
{
    if (escaped) {
        sqlite3_stmt *engine = nullptr;
        sqlite3_prepare_v2(m_engine, "select ?1 like ?2 escape '\\'", -1, &engine, nullptr);
        sqlite3_bind_text(engine, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(engine, 2, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        const bool matches = sqlite3_step(engine) == SQLITE_ROW && sqlite3_column_int(engine, 0) != 0;
        sqlite3_finalize(engine);
        return matches;
    }
    sqlite3_reset(m_engineLike);
    sqlite3_bind_text(m_engineLike, 1, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_engineLike, 2, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    if (sqlite3_step(m_engineLike) != SQLITE_ROW) {
        qFatal("the engine's LIKE failed: %s", sqlite3_errmsg(m_engine));
    }
    return sqlite3_column_int(m_engineLike, 0) != 0;
}

bool DataTest::agrees(const QByteArray &keyword, const QByteArray &text)
{
    const QByteArray pattern = '%' + keyword + '%';
    return data::likeMatches(std::string_view(pattern.constData(), static_cast<std::size_t>(pattern.size())),
                             std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) ==
           engineLike(pattern, text);
}

void DataTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_copy = m_dir->filePath(QStringLiteral("_.dll"));
}

QString DataTest::fixture(const QString &sql)
{
    const QString path = m_dir->filePath(QStringLiteral("fixture.sqlite"));
    test::SqliteFile(path).exec(sql);
    return path;
}

void DataTest::extractWritesEveryByte()
{
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy);
    QCOMPARE(test::readFile(m_copy), test::embeddedCollection());
    if (test::accessListsKept()) {
        QCOMPARE(test::whoMayOpen(m_copy), QStringLiteral("owner only"));
    }
}

void DataTest::extractTruncatesALongerFile()
{
    QFile old(m_copy);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(test::embeddedCollection().size() * 2, 'x'));
    old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    old.close();
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("MDB"), m_copy);
    QCOMPARE(test::readFile(m_copy), test::embeddedCollection());
    if (test::accessListsKept()) {
        QCOMPARE(test::whoMayOpen(m_copy), QStringLiteral("owner only"));
    }
}

// A link planted at the path is replaced by the copy, never written through, whether it leads to
// a file or to nowhere.
void DataTest::extractReplacesALink()
{
    const QString target = m_dir->filePath(QStringLiteral("victim"));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
    victim.close();
    QVERIFY(QFile::link(target, m_copy));
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy);
    QCOMPARE(test::readFile(target), QByteArray("precious"));
    QVERIFY(!QFileInfo(m_copy).isSymLink());
    QCOMPARE(test::readFile(m_copy), test::embeddedCollection());

    QVERIFY(QFile::remove(m_copy));
    QVERIFY(QFile::remove(target));
    QVERIFY(QFile::link(target, m_copy));
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo(m_copy).isSymLink());
    QCOMPARE(test::readFile(m_copy), test::embeddedCollection());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("_.dll")});
}

void DataTest::extractFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such resource") << QStringLiteral("x") << QStringLiteral("mdb") << QStringLiteral("_.dll")
                                      << QStringLiteral("找不到资源 mdb/x");
    QTest::newRow("no such type") << QStringLiteral("_") << QStringLiteral("bmp") << QStringLiteral("_.dll")
                                  << QStringLiteral("找不到资源 bmp/_");
    QTest::newRow("directory missing") << QStringLiteral("_") << QStringLiteral("mdb")
                                       << QStringLiteral("missing/_.dll") << QStringLiteral("无法创建文件");
    QTest::newRow("a directory in the way")
        << QStringLiteral("_") << QStringLiteral("mdb") << QStringLiteral("dir") << QStringLiteral("无法创建文件");
}

void DataTest::extractFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));
    const QString path = m_dir->filePath(file);
    try {
        data::ExtractRes(name, type, path);
        QFAIL("no failure raised");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
    }
    QVERIFY(!QFileInfo(path).isFile());
    // Nothing half written anywhere, under any name.
    const auto entries = [](const QString &dir) {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("dir")});
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("dir"))), QStringList());
}

void DataTest::workingCopyFollowsTheRuntimeDirectory()
{
    test::PrivateRuntimeDir first;
    QCOMPARE(data::workingCopyPath(), first.workingCopy());
    {
        test::PrivateRuntimeDir second;
        QCOMPARE(data::workingCopyPath(), second.workingCopy());
    }
    QCOMPARE(data::workingCopyPath(), first.workingCopy());

    // Qt falls back to a private directory under the temporary directory; when both run through
    // a regular file, nothing can be resolved, not even by root.
    test::UnresolvableRuntimeDir broken;
    QVERIFY_THROWS_EXCEPTION(Error, data::workingCopyPath());
}

// A crash leaves the copy behind, perhaps with the engine's files beside it. The next start's copy
// is the embedded one whatever was there, and it reads: a rollback journal left next to it would
// fail every statement on the read-only connection.
void DataTest::workingCopyReplacesWhatWasLeftBehind_data()
{
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<bool>("journal");
    QTest::addColumn<bool>("log");

    const QByteArray longer(test::embeddedCollection().size() * 2, 'x');
    QTest::newRow("nothing") << QByteArray() << false << false;
    QTest::newRow("a longer file") << longer << false << false;
    QTest::newRow("a rollback journal") << test::embeddedCollection() << true << false;
    QTest::newRow("a write-ahead log") << test::embeddedCollection() << false << true;
    QTest::newRow("a file, a journal and a log") << longer << true << true;
}

void DataTest::workingCopyReplacesWhatWasLeftBehind()
{
    QFETCH(QByteArray, copy);
    QFETCH(bool, journal);
    QFETCH(bool, log);

    test::PrivateRuntimeDir runtime;
    const QString path = runtime.workingCopy();
    if (!copy.isEmpty()) {
        writeFile(path, copy);
    }
    // A journal whose first byte is not zero is one the engine takes for an unfinished change.
    if (journal) {
        writeFile(path + QStringLiteral("-journal"), QByteArray(4096, 'j'));
    }
    if (log) {
        writeFile(path + QStringLiteral("-wal"), QByteArray(4096, 'w'));
    }
    {
        const data::WorkingCopy written;
        QCOMPARE(test::readFile(path), test::embeddedCollection());
        if (test::accessListsKept()) {
            QCOMPARE(test::whoMayOpen(path), QStringLiteral("owner only"));
        }
        QCOMPARE(entriesOf(runtime.path()), QStringList{QStringLiteral("_.dll")});
        const data::Database db(path);
        QCOMPARE(rowCount(db), m_rows.size());
    }
    QCOMPARE(entriesOf(runtime.path()), QStringList());
}

// The copy exists exactly as long as the object that wrote it, a connection reads it meanwhile,
// and a file someone else has put at the path by then is not the object's to delete.
void DataTest::workingCopyLivesAsLongAsItsOwner()
{
    test::PrivateRuntimeDir runtime;
    {
        const data::WorkingCopy copy;
        QCOMPARE(test::readFile(runtime.workingCopy()), test::embeddedCollection());
        const data::Database db(runtime.workingCopy());
        QCOMPARE(rowCount(db), m_rows.size());
    }
    QVERIFY(!QFileInfo::exists(runtime.workingCopy()));

    const QString other = runtime.path() + QStringLiteral("/other");
    {
        const data::WorkingCopy copy;
        // The connection goes first, as the lookup closes it before the copy: it holds the file
        // open from its first statement on.
        const data::Database db(runtime.workingCopy());
        QCOMPARE(rowCount(db), m_rows.size());
        writeFile(other, "another instance's copy");
#ifdef Q_OS_WIN
        // Windows lets no one replace a file the engine holds open: there another instance fails
        // to start instead (test_faults_windows), and puts its copy there only once this one is gone.
        QVERIFY(!MoveFileExW(QDir::toNativeSeparators(other).toStdWString().c_str(),
                             QDir::toNativeSeparators(runtime.workingCopy()).toStdWString().c_str(),
                             MOVEFILE_REPLACE_EXISTING));
        QCOMPARE(test::readFile(runtime.workingCopy()), test::embeddedCollection());
    }
    QVERIFY(!QFileInfo::exists(runtime.workingCopy()));
    QVERIFY(QFile::rename(other, runtime.workingCopy()));
#else
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(runtime.workingCopy()).constData()) ==
                0);
    }
#endif
    QCOMPARE(test::readFile(runtime.workingCopy()), QByteArray("another instance's copy"));
}

// A start-up that cannot write its copy leaves nothing behind and deletes nothing.
void DataTest::workingCopyFailureLeavesNothing_data()
{
    QTest::addColumn<bool>("unresolvable");
    QTest::newRow("runtime directory unresolvable") << true;
    QTest::newRow("a directory at the path") << false;
}

void DataTest::workingCopyFailureLeavesNothing()
{
    QFETCH(bool, unresolvable);
    test::PrivateRuntimeDir runtime;
    const QString path = runtime.workingCopy();
    if (unresolvable) {
        writeFile(path, "another instance's copy");
    } else {
        QVERIFY(QDir().mkdir(path));
    }
    {
        std::optional<test::UnresolvableRuntimeDir> broken;
        if (unresolvable) {
            broken.emplace();
        }
        QVERIFY_THROWS_EXCEPTION(Error, data::WorkingCopy{});
    }
    QCOMPARE(entriesOf(runtime.path()), QStringList{QStringLiteral("_.dll")});
    if (unresolvable) {
        QCOMPARE(test::readFile(path), QByteArray("another instance's copy"));
    } else {
        QCOMPARE(entriesOf(path), QStringList());
    }
}

// The copy is its owner's to write: only the connection stands between a statement and the file.
void DataTest::connectionIsReadOnly_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("delete") << QStringLiteral("delete from data");
    QTest::newRow("insert") << QStringLiteral("insert into data (编号, 标题) values (1000, '新方')");
    QTest::newRow("update") << QStringLiteral("update data set 标题 = ''");
    QTest::newRow("create table") << QStringLiteral("create table extra (x)");
    QTest::newRow("drop table") << QStringLiteral("drop table data");
    QTest::newRow("pragma") << QStringLiteral("pragma user_version = 7");
}

void DataTest::connectionIsReadOnly()
{
    QFETCH(QString, statement);
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy);
    QVERIFY(QFileInfo(m_copy).isWritable());
    QCOMPARE(programFailure(m_copy, statement), QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
    QCOMPARE(test::readFile(m_copy), test::embeddedCollection());
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("_.dll")});
}

void DataTest::failuresInTheEnginesWords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("statement");
    const QString copy = QStringLiteral("_.dll");
    QTest::newRow("no such table") << copy << QStringLiteral("Select * from nosuchtable");
    QTest::newRow("no such column") << copy << QStringLiteral("Select 分类 from data");
    QTest::newRow("syntax error") << copy << QStringLiteral("Selec * from data");
    QTest::newRow("statement cut short") << copy << QStringLiteral("Select * from data where");
    QTest::newRow("failure while stepping") << copy << QStringLiteral("Select abs(-9223372036854775807 - 1)");
    QTest::newRow("not a database") << QStringLiteral("text.dll") << QStringLiteral("Select * from data");
    QTest::newRow("missing file") << QStringLiteral("absent.dll") << QStringLiteral("Select * from data");
}

void DataTest::failuresInTheEnginesWords()
{
    QFETCH(QString, file);
    QFETCH(QString, statement);
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy);
    writeFile(m_dir->filePath(QStringLiteral("text.dll")), QByteArray(4096, 'x'));
    const QString path = m_dir->filePath(file);
    const QString expected = test::engineFailure(path, statement);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(programFailure(path, statement), expected);
    // Read-only: a missing file is not made.
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{QStringLiteral("_.dll"), QStringLiteral("text.dll")}));
}

// The engine compiles such a text to no statement at all, which must not be stepped.
void DataTest::statementOfNothingRaises_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral(" \t\n");
    QTest::newRow("a comment") << QStringLiteral("-- Select * from data");
}

void DataTest::statementOfNothingRaises()
{
    QFETCH(QString, statement);
    const data::Database db(fixture(QStringLiteral("create table data (x)")));
    QVERIFY_THROWS_EXCEPTION(Error, data::Statement(db, statement));
}

// A name used twice is one parameter, bound in both places, and what it is bound to is only ever
// a value, never part of the statement.
void DataTest::namedParameterBindsEveryPlace_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("in the first place, then the second") << QStringLiteral("甲") << QList<qint64>{1, 2};
    QTest::newRow("in both places of a row") << QStringLiteral("丙") << QList<qint64>{3};
    QTest::newRow("quotes are the value's") << QStringLiteral("甲' or 'x' = 'x") << QList<qint64>{4};
    QTest::newRow("nowhere") << QStringLiteral("丁") << QList<qint64>{};
}

void DataTest::namedParameterBindsEveryPlace()
{
    QFETCH(QString, value);
    QFETCH(QList<qint64>, ids);
    const data::Database db(fixture(QStringLiteral("create table t (id integer primary key, a text, b text);"
                                                   "insert into t values (1, '甲', '乙'), (2, '乙', '甲'), "
                                                   "(3, '丙', '丙'), (4, '甲'' or ''x'' = ''x', '')")));
    data::Statement statement(db, QStringLiteral("select id from t where a = :k or b = :k order by id"));
    statement.bind(":k", value);
    QCOMPARE(integersOf(statement), ids);
}

void DataTest::parameterKinds()
{
    const data::Database db(fixture(QStringLiteral("create table t (x)")));
    data::Statement statement(db, QStringLiteral("select :n * 10 + :n, typeof(:n), :s, typeof(:s)"));
    statement.bind(":n", qint64(9007199254740993));
    statement.bind(":s", QStringLiteral("42"));
    QVERIFY(statement.step());
    QCOMPARE(statement.text(0), QStringLiteral("99079191802150923"));
    QCOMPARE(statement.text(1), QStringLiteral("integer"));
    QCOMPARE(statement.text(2), QStringLiteral("42"));
    QCOMPARE(statement.text(3), QStringLiteral("text"));
    // A value for no parameter is the caller's mistake, not something to drop without a word.
    data::Statement other(db, QStringLiteral("select :a"));
    QVERIFY_THROWS_EXCEPTION(Error, other.bind(":b", QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Error, other.bind(":b", qint64(1)));
}

// UTF-8 has no form for an unpaired surrogate: it reaches the engine as U+FFFD, never fused with
// its neighbour into another character nor turned into a "?".
void DataTest::unpairedSurrogateBindsAsReplacement_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("high surrogate before U+0400") << codeUnits({0xd840, 0x0400}) << QList<qint64>{3};
    QTest::newRow("high surrogate last") << codeUnits({u'a', 0xd840}) << QList<qint64>{8};
    QTest::newRow("low surrogate alone") << codeUnits({0xdc00}) << QList<qint64>{5};
    QTest::newRow("pair the wrong way round") << codeUnits({0xdc00, 0xd840}) << QList<qint64>{6};
    QTest::newRow("a whole pair") << codeUnits({0xd840, 0xdc00}) << QList<qint64>{1};
}

void DataTest::unpairedSurrogateBindsAsReplacement()
{
    QFETCH(QString, value);
    QFETCH(QList<qint64>, ids);
    const data::Database db(fixture(QStringLiteral("create table t (id integer primary key, v text);"
                                                   "insert into t values (1, '𠀀'), (2, '?Ѐ'), (3, '\uFFFDЀ'), "
                                                   "(4, 'Ѐ'), (5, '\uFFFD'), (6, '\uFFFD\uFFFD'), (7, '?'), "
                                                   "(8, 'a\uFFFD'), (9, 'a?')")));
    data::Statement statement(db, QStringLiteral("select id from t where v = :v order by id"));
    statement.bind(":v", value);
    QCOMPARE(integersOf(statement), ids);
}

// A column read as text is what the engine itself makes of the value as text, whatever its kind.
void DataTest::columnText_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("null") << QStringLiteral("null");
    QTest::newRow("integer") << QStringLiteral("42");
    QTest::newRow("negative integer") << QStringLiteral("-7");
    QTest::newRow("largest integer") << QStringLiteral("9223372036854775807");
    QTest::newRow("real") << QStringLiteral("0.1");
    QTest::newRow("whole real") << QStringLiteral("2.0");
    QTest::newRow("large real") << QStringLiteral("1e20");
    QTest::newRow("small real") << QStringLiteral("-2.5e-7");
    QTest::newRow("a third") << QStringLiteral("1.0 / 3");
    QTest::newRow("text") << QStringLiteral("'【组成】𠀀' || char(13, 10) || '甲'");
    QTest::newRow("empty text") << QStringLiteral("''");
    QTest::newRow("text with a NUL") << QStringLiteral("'xy' || char(0) || 'z'");
    QTest::newRow("blob of UTF-8") << QStringLiteral("x'e7a4bae4be8b'");
    QTest::newRow("blob with a NUL and a stray byte") << QStringLiteral("x'00ff41'");
    QTest::newRow("empty blob") << QStringLiteral("x''");
}

void DataTest::columnText()
{
    QFETCH(QString, value);
    const QString path = fixture(QStringLiteral("create table t (x)"));
    const QVariant expected =
        test::SqliteFile(path).rows(QStringLiteral("select cast((%1) as text)").arg(value)).value(0).value(0);
    const data::Database db(path);
    data::Statement statement(db, QStringLiteral("select ") + value);
    QVERIFY(statement.step());
    QCOMPARE(statement.text(0), expected.toString());
    QVERIFY(!statement.step());
}

// LIKE on the connection is likeMatches, which the cases below check against the engine's own;
// here, the cases where the engine's own would answer otherwise or fail.
void DataTest::likeOnTheConnectionIsTheProgramsOwn_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    const QString nul(1, QChar(0));
    QTest::newRow("a NUL in the keyword")
        << QLatin1Char('%') + nul + QLatin1Char('%') << QStringLiteral("abc") << false;
    QTest::newRow("a NUL in both") << QLatin1Char('%') + nul + QStringLiteral("z%")
                                   << QStringLiteral("xy") + nul + QLatin1Char('z') << true;
    QTest::newRow("a keyword of 60,000 bytes")
        << QLatin1Char('%') + QString(60000, QLatin1Char('a')) + QLatin1Char('%') << QStringLiteral("abc") << false;
    QTest::newRow("ASCII letters regardless of case") << QStringLiteral("%AbC%") << QStringLiteral("xaBcx") << true;
    // Not taken for a byte order mark and dropped on the way to a byte search.
    QTest::newRow("U+FEFF alone, found") << QStringLiteral("%\uFEFF%") << QStringLiteral("a\uFEFFb") << true;
    QTest::newRow("U+FEFF alone, not found") << QStringLiteral("%\uFEFF%") << QStringLiteral("abc") << false;
}

void DataTest::likeOnTheConnectionIsTheProgramsOwn()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    QCOMPARE(data::likeMatches(std::string_view(p.constData(), static_cast<std::size_t>(p.size())),
                               std::string_view(t.constData(), static_cast<std::size_t>(t.size()))),
             matches);
    const data::Database db(fixture(QStringLiteral("create table t (x)")));
    data::Statement statement(db, QStringLiteral("select :text like :pattern"));
    statement.bind(":text", text);
    statement.bind(":pattern", pattern);
    QVERIFY(statement.step());
    QCOMPARE(statement.integer(0), qint64(matches));
}

// LIKE … ESCAPE '\', as the suggestions' several words use it: the character after the escape
// stands for itself, and the answer is the engine's, on the connection too.
void DataTest::likeWithEscapeAgreesWithTheEngine_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("text");
    const QByteArray chinese = QStringLiteral("黄芩100%、a_b\\甘草").toUtf8();
    for (const QByteArray &pattern :
         {QByteArray("%\\%%"), QByteArray("%\\_%"), QByteArray("%\\\\%"), QByteArray("%0\\%%"), QByteArray("%a\\_b%"),
          QByteArray("%A\\_B%"), QByteArray("%1_0%"), QByteArray("%1\\_0%"), QByteArray("%\\黄芩%"),
          QByteArray("%草\\"), QByteArray("\\%%"), QByteArray("%\\%\\%%"), QByteArray("%\\\\甘%")}) {
        QTest::addRow("%s in the text", pattern.constData()) << pattern << chinese;
        QTest::addRow("%s in ill-formed text", pattern.constData()) << pattern << "\x80" + chinese + "\xc0\xaf";
        QTest::addRow("%s in a text of its own", pattern.constData()) << pattern << pattern;
    }
}

void DataTest::likeWithEscapeAgreesWithTheEngine()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, text);
    QCOMPARE(data::likeMatches(std::string_view(pattern.constData(), static_cast<std::size_t>(pattern.size())),
                               std::string_view(text.constData(), static_cast<std::size_t>(text.size())), U'\\'),
             engineLike(pattern, text, true));
    const data::Database db(fixture(QStringLiteral("create table t (x)")));
    data::Statement statement(db, QStringLiteral("select :text like :pattern escape '\\'"));
    statement.bind(":text", QString::fromUtf8(text));
    statement.bind(":pattern", QString::fromUtf8(pattern));
    QVERIFY(statement.step());
    // Bound as Qt text, an ill-formed byte becomes U+FFFD on the way: the connection is asked of
    // that text, as the engine is here.
    QCOMPARE(statement.integer(0), qint64(engineLike(pattern, QString::fromUtf8(text).toUtf8(), true)));
}

// A plain keyword is searched for as bytes wherever the text is valid UTF-8, and character by
// character where it is not; the engine's LIKE decides every case.
void DataTest::plainKeywordOnIllFormedText_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray chinese = QStringLiteral("补气养血，安神定志").toUtf8(); // 27 bytes
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii, long") << QByteArray(100, 'a');
    QTest::newRow("chinese") << chinese;
    QTest::newRow("mixed scripts") << QStringLiteral("Aé€𠀀【组成】x安神").toUtf8();
    QTest::newRow("U+0800, U+D7FF, U+E000, U+10FFFF")
        << QByteArray("\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf") + chinese;
    QTest::newRow("U+FFFE and U+FFFF") << chinese + "\xef\xbf\xbe\xef\xbf\xbf";
    QTest::newRow("chinese cut short at the end") << chinese.left(26);
    QTest::newRow("lead byte before ASCII") << chinese.left(16) + "abc" + chinese;
    QTest::newRow("extra continuation byte") << chinese.left(15) + "\x80" + chinese.mid(15);
    QTest::newRow("stray continuation at the start") << "\x80" + chinese;
    QTest::newRow("overlong slash") << chinese + "\xc0\xaf";
    QTest::newRow("overlong three bytes") << chinese + "\xe0\x80\xaf";
    QTest::newRow("overlong four bytes") << chinese + "\xf0\x80\x80\xaf";
    QTest::newRow("surrogate") << chinese + "\xed\xa0\x80";
    QTest::newRow("above U+10FFFF") << chinese + "\xf4\x90\x80\x80";
    QTest::newRow("F5 lead") << chinese + "\xf5\x80\x80\x80";
    QTest::newRow("FF byte") << chinese + "\xff";
    QTest::newRow("four-byte lead, three-byte tail") << chinese + "\xf1\x80\x80" + chinese;
}

void DataTest::plainKeywordOnIllFormedText()
{
    QFETCH(QByteArray, text);
    for (const QString &keyword :
         {QStringLiteral("安神"), QStringLiteral("补"), QStringLiteral("麒麟"), QStringLiteral("a"),
          QStringLiteral("ABC"), QStringLiteral("é"), QStringLiteral("\xfffd"), QStringLiteral("𠀀")}) {
        QVERIFY2(agrees(keyword.toUtf8(), text),
                 qPrintable(keyword + QLatin1Char(' ') + QString::fromLatin1(text.toHex(' '))));
    }
}

// Every short sequence of the bytes that matter, at every position of an ASCII and a Chinese text,
// with a keyword the text holds and one it does not.
void DataTest::plainKeywordAtEveryOffset()
{
    const QList<char> interesting{'a',    '\x7f', '\x80', '\x8f', '\x90', '\x9f', '\xa0', '\xbf',
                                  '\xc0', '\xc1', '\xc2', '\xdf', '\xe0', '\xe1', '\xec', '\xed',
                                  '\xee', '\xef', '\xf0', '\xf1', '\xf3', '\xf4', '\xf5', '\xff'};
    QList<QByteArray> probes;
    for (const char a : interesting) {
        probes << QByteArray(1, a);
        for (const char b : interesting) {
            probes << QByteArray(1, a) + b;
            for (const char c : {'\x80', '\xa0', '\xbf', 'a'}) {
                probes << QByteArray(1, a) + b + c;
                probes << QByteArray(1, a) + b + c + '\x80';
            }
        }
    }
    const QList<std::pair<QByteArray, QList<QByteArray>>> backgrounds{
        {QByteArray(40, 'a'), {"aaa", "A"}},
        {QStringLiteral("补气养血安神定志清热解毒活血化瘀").toUtf8(),
         {QStringLiteral("安神").toUtf8(), QStringLiteral("麒麟").toUtf8()}}};
    int disagreements = 0;
    QByteArray first;
    for (const auto &[background, keywords] : backgrounds) {
        for (const QByteArray &probe : std::as_const(probes)) {
            for (int at = 0; at <= 34; ++at) {
                for (const QByteArray &text :
                     {background.left(at) + probe + background.mid(at), background.left(at) + probe}) {
                    for (const QByteArray &keyword : keywords) {
                        if (!agrees(keyword, text) && disagreements++ == 0) {
                            first = keyword.toHex(' ') + " in " + text.toHex(' ');
                        }
                    }
                }
            }
        }
    }
    QVERIFY2(disagreements == 0, qPrintable(QStringLiteral("%1 searches unlike the engine's, the first: %2")
                                                .arg(disagreements)
                                                .arg(QString::fromLatin1(first))));
}

// Every piece of a text of Chinese, ASCII and repeated bytes as the keyword, whole characters or
// not, and each piece with its last byte changed.
void DataTest::everySubstringAsKeyword()
{
    const QByteArray text = QStringLiteral("补气补补气气ab补气abab【组成】补气养血，补气。aaaa补").toUtf8();
    int checked = 0;
    for (int from = 0; from < text.size(); ++from) {
        for (int size = 1; size <= 12 && from + size <= text.size(); ++size) {
            QByteArray keyword = text.mid(from, size);
            for (int variant = 0; variant < 2; ++variant) {
                QVERIFY2(agrees(keyword, text), keyword.toHex(' ').constData());
                keyword.back() = static_cast<char>(keyword.back() ^ 0x01);
                ++checked;
            }
        }
    }
    QVERIFY(checked > 1000);
    QVERIFY(agrees(text + "x", text));
}

// Texts whose bytes hold the keyword without the engine reading it there, or the other way
// round; the engine's own LIKE is the judge.
void DataTest::likeOnMalformedText_data()
{
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("engineMatches");
    const QByteArray buqi = QStringLiteral("补气").toUtf8();
    const QByteArray padding = QStringLiteral("示例数据示例数据").toUtf8();
    QTest::newRow("keyword, then a continuation byte") << buqi << padding + buqi + "\x80" + padding << false;
    QTest::newRow("the same, and a whole match later") << buqi << padding + buqi + "\x80" + buqi << true;
    QTest::newRow("a whole match, a stray byte later") << buqi << padding + buqi + padding + "\xff" << true;
    QTest::newRow("keyword at the very end after a bad byte") << buqi << "\xc0" + padding + buqi << true;
    QTest::newRow("ASCII keyword, then a continuation byte") << QByteArray("ab") << padding + "ab\x80" << true;
    QTest::newRow("overlong form of the keyword") << QStringLiteral("Ā").toUtf8() << padding + "\xe0\x84\x80" << true;
    QTest::newRow("lead byte short of its tail") << QStringLiteral("ĸ").toUtf8() << padding + "\xe4\xb8" + "a" << true;
    QTest::newRow("lead byte with an extra tail") << buqi << padding + "\xe8\xa1\xa5\xe6\xb0\x94\x80" << false;
    QTest::newRow("first character from a two-byte lead") << buqi << padding + "\xc8\xa1\xa5\xe6\xb0\x94" << true;
    QTest::newRow("last character from a two-byte lead") << buqi << padding + "\xe8\xa1\xa5\xc6\xb0\x94" << true;
    QTest::newRow("last character overlong, four bytes") << buqi << padding + "\xe8\xa1\xa5\xf0\x86\xb0\x94" << true;
    QTest::newRow("U+10000 from three bytes") << QStringLiteral("𐀀").toUtf8() << padding + "\xd0\x80\x80" << true;
    QTest::newRow("ill-formed, without the last two bytes")
        << buqi << padding + "\xe8\xa1\xa5\xe6\xb0\x95\xff" << false;
    QTest::newRow("ASCII letters regardless of case") << QByteArray("AbC") << padding + "xaBcx" << true;
    QTest::newRow("letters regardless of case, ill-formed text") << QByteArray("Ab") << padding + "aB\x80" << true;
    QTest::newRow("no case beyond ASCII")
        << QStringLiteral("É").toUtf8() << padding + QStringLiteral("é").toUtf8() << false;
}

void DataTest::likeOnMalformedText()
{
    QFETCH(QByteArray, keyword);
    QFETCH(QByteArray, text);
    QFETCH(bool, engineMatches);
    QCOMPARE(engineLike('%' + keyword + '%', text), engineMatches); // the case is what it says
    QVERIFY(agrees(keyword, text));
}

QTEST_MAIN(DataTest)
#include "test_data.moc"
