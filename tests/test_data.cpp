// The data layer on its own: writing the embedded collection out, and the list query over it.
#include "data/collection.h"
#include "data/connection.h"
#include "data/error.h"
#include "data/like.h"
#include "data/listquery.h"
#include "data/res.h"
#include "data/workingcopy.h"
#include "tests/support/testsupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

using namespace verdanth;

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
    void workingCopyLivesAsLongAsItsOwner();

    void openHoldsTheWholeResult();
    void resultsManyTimesTheFile();
    void roomLeftUnfilledGoesBack();
    void fieldTextAndMoves();
    void boundKeywordIsNeverStatementText();
    void closedDataSetRaises();
    void driverErrorsCarryTheDriversMessage();
    void connectionIsReadOnly();

    void plainKeywordOnIllFormedText_data();
    void plainKeywordOnIllFormedText();
    void plainKeywordAtEveryOffset();
    void everySubstringAsKeyword();
    void likeOnMalformedText_data();
    void likeOnMalformedText();

private:
    void openCopy(data::Connection &connection);
    // The engine's own LIKE, the judge of the program's; texts without a NUL only, where it stops.
    bool engineLike(const QByteArray &pattern, const QByteArray &text);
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

bool DataTest::engineLike(const QByteArray &pattern, const QByteArray &text)
{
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

// The copy exists exactly as long as the object that wrote it, the connection reads it meanwhile,
// and a file someone else has put at the path by then is not the object's to delete.
void DataTest::workingCopyLivesAsLongAsItsOwner()
{
    test::PrivateRuntimeDir runtime;
    data::Connection connection;
    data::ListQuery query(connection);
    query.replaceStatement(QStringLiteral("Select * from data"));
    {
        const data::WorkingCopy copy(connection);
        QCOMPARE(test::readFile(runtime.workingCopy()), test::embeddedCollection());
        if (test::accessListsKept()) {
            QCOMPARE(test::whoMayOpen(runtime.workingCopy()), QStringLiteral("owner only"));
        }
        query.open();
        QCOMPARE(query.recordCount(), m_rows.size());
    }
    QVERIFY(!query.isOpen());
    QVERIFY(!connection.isOpen());
    QVERIFY(!QFileInfo::exists(runtime.workingCopy()));

    const QString other = runtime.path() + QStringLiteral("/other");
    {
        const data::WorkingCopy copy(connection);
        query.open();
        QFile replacement(other);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write("another instance's copy");
        replacement.close();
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

    // A start-up that cannot write its copy leaves nothing to delete and deletes nothing.
    {
        test::UnresolvableRuntimeDir broken;
        QVERIFY_THROWS_EXCEPTION(Error, data::WorkingCopy{connection});
    }
    QCOMPARE(test::readFile(runtime.workingCopy()), QByteArray("another instance's copy"));
}

void DataTest::openCopy(data::Connection &connection)
{
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy);
    connection.setDatabaseFile(m_copy);
}

void DataTest::openHoldsTheWholeResult()
{
    data::Connection connection;
    openCopy(connection);
    data::ListQuery query(connection);
    QSignalSpy moved(&query, &data::ListQuery::currentRowChanged);
    query.replaceStatement(QStringLiteral("Select * from data"));
    query.open();
    QVERIFY(connection.isOpen());
    QCOMPARE(query.recordCount(), m_rows.size());
    QCOMPARE(query.rowCount(), m_rows.size());
    QCOMPARE(query.fieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("标题"), QStringLiteral("内容")}));
    QVERIFY(!query.eof());
    QCOMPARE(query.currentRow(), 0);
    QCOMPARE(moved.count(), 1);
    // More rows than a model fetches at once: every row is in hand without fetching more.
    QVERIFY(!query.canFetchMore(QModelIndex()));
    QSet<int> ids;
    for (int row = 0; row < query.rowCount(); ++row) {
        ids.insert(query.data(query.index(row, 0)).toInt());
    }
    QCOMPARE(ids.size(), m_rows.size());
    QCOMPARE(query.headerData(1, Qt::Horizontal).toString(), QStringLiteral("标题"));
    QVERIFY(!(query.flags(query.index(0, 1)) & Qt::ItemIsEditable));

    query.replaceStatement(QStringLiteral("Select * from data where 编号 < 0"));
    query.open();
    QCOMPARE(query.recordCount(), 0);
    QVERIFY(query.eof());
    QCOMPARE(query.fieldText(2), QString());
}

#ifdef Q_OS_LINUX
// A figure of the process's memory from /proc/self/status ("VmSize", "VmRSS"), in bytes.
static qint64 processMemory(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}
#endif

void DataTest::resultsManyTimesTheFile()
{
    // Room for the rows is taken for the file's size. A result many times larger grows the block
    // past it, from ordinary memory into blocks of megabytes with pages of their own, and every
    // cell survives the moves; each block goes back to the system with its data set.
    QVector<test::Row> rows = m_rows;
    std::sort(rows.begin(), rows.end(), [](const test::Row &a, const test::Row &b) { return a.id < b.id; });
    qint64 text = 0;
    for (const test::Row &row : rows) {
        text += QByteArray::number(row.id).size() + row.title.toUtf8().size() + row.content.toUtf8().size();
    }
    const int copies = static_cast<int>((qint64(8) << 20) / text) + 1;
    const QString statement = QStringLiteral("with recursive copies(n) as (select 1 union all select n + 1 from copies "
                                             "where n < %1) select data.* from copies, data order by n, 编号")
                                  .arg(copies);
    data::Connection connection;
    openCopy(connection);
    QVERIFY(QFileInfo(m_copy).size() * 8 < text * copies);

    qint64 mappedWhileOpen = 0;
    for (int round = 0; round < 6; ++round) {
        data::ListQuery query(connection);
        query.replaceStatement(statement);
        query.open();
        QCOMPARE(query.recordCount(), copies * rows.size());
        if (round == 0) {
            for (int r = 0; r < query.rowCount(); ++r) {
                const test::Row &row = rows.at(r % rows.size());
                QCOMPARE(query.data(query.index(r, 0)).toString(), QString::number(row.id));
                QCOMPARE(query.data(query.index(r, 1)).toString(), row.title);
                QCOMPARE(query.data(query.index(r, 2)).toString(), row.content);
            }
        }
        // A smaller result after it reuses the room.
        query.replaceStatement(QStringLiteral("Select * from data where 编号 = %1").arg(rows.last().id));
        query.open();
        QCOMPARE(query.recordCount(), 1);
        QCOMPARE(query.fieldText(2), rows.last().content);
#ifdef Q_OS_LINUX
        if (round == 0) {
            mappedWhileOpen = processMemory("VmSize");
        }
#endif
    }
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
    // Five more rounds of a block of at least 8 MiB each: one not handed back would show here.
    // AddressSanitizer keeps freed memory mapped in its quarantine, so the figure says nothing there.
    QVERIFY(mappedWhileOpen > 0);
    QVERIFY2(processMemory("VmSize") < mappedWhileOpen + (qint64(8) << 20),
             qPrintable(QStringLiteral("%1 bytes mapped, %2 with the first block")
                            .arg(processMemory("VmSize"))
                            .arg(mappedWhileOpen)));
#else
    Q_UNUSED(mappedWhileOpen)
#endif
}

void DataTest::roomLeftUnfilledGoesBack()
{
#ifndef Q_OS_LINUX
    QSKIP("the process's resident memory is read from /proc");
#else
    // A file of megabytes: the first open takes room for all of it, in huge pages where the system
    // has them, and a small result fills a few bytes of the first.
    const QString file = m_dir->filePath(QStringLiteral("large.sqlite"));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        const char *fill = "create table data (编号 integer primary key, 标题 text, 内容 text);"
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
                           "insert into data select i, 'title ' || i, hex(zeroblob(500)) from n;";
        QCOMPARE(sqlite3_exec(db, fill, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QVERIFY(QFileInfo(file).size() > (qint64(3) << 20));
    data::Connection connection;
    connection.setDatabaseFile(file);
    data::ListQuery query(connection);
    query.replaceStatement(QStringLiteral("Select * from data where 编号 = 1"));
    connection.ensureOpen();
    const qint64 before = processMemory("VmRSS");
    query.open();
    const qint64 grown = processMemory("VmRSS") - before;
    QCOMPARE(query.recordCount(), 1);
    QVERIFY2(grown < (qint64(1) << 20), qPrintable(QStringLiteral("%1 bytes more resident for one row").arg(grown)));

    // The whole table then fills the room the first open kept.
    query.replaceStatement(QStringLiteral("Select * from data"));
    query.open();
    QCOMPARE(query.recordCount(), 4000);
    QCOMPARE(query.data(query.index(3999, 1)).toString(), QStringLiteral("title 4000"));
    QCOMPARE(query.data(query.index(3999, 2)).toString(), QString(1000, QLatin1Char('0')));
#endif
}

void DataTest::fieldTextAndMoves()
{
    data::Connection connection;
    openCopy(connection);
    data::ListQuery query(connection);
    query.replaceStatement(QStringLiteral("Select 编号,标题,内容 from data where 编号 in (16, 17, 18) order by 编号"));
    query.open();
    QCOMPARE(query.fieldText(0), QStringLiteral("16"));
    query.moveBy(-1);
    QCOMPARE(query.fieldText(0), QStringLiteral("16"));
    query.moveBy(+1);
    QCOMPARE(query.fieldText(0), QStringLiteral("17"));
    QCOMPARE(query.fieldText(2), QString()); // the null text reads as empty
    query.moveBy(+1);
    query.moveBy(+1);
    QCOMPARE(query.fieldText(0), QStringLiteral("18"));
    QCOMPARE(query.currentRow(), 2);
    QVERIFY_THROWS_EXCEPTION(Error, query.fieldText(3));
}

void DataTest::boundKeywordIsNeverStatementText()
{
    data::Connection connection;
    openCopy(connection);
    data::ListQuery query(connection);
    query.replaceStatement(QStringLiteral("Select * from data where 标题 like :keyword or 内容 like :keyword"));
    query.bindValue(QStringLiteral("keyword"), QStringLiteral("%' or 1=1 --%"));
    query.open();
    QCOMPARE(query.recordCount(), 0);
    query.replaceStatement(QStringLiteral("Select * from data where 标题 like :keyword or 内容 like :keyword"));
    query.bindValue(QStringLiteral("keyword"), QStringLiteral("%补气%"));
    query.open();
    QVERIFY(query.recordCount() > 0);
    QVERIFY(query.statement().contains(QStringLiteral(":keyword")));
}

void DataTest::closedDataSetRaises()
{
    data::Connection connection;
    data::ListQuery query(connection);
    QCOMPARE(query.columnCount(), 1);
    QCOMPARE(query.rowCount(), 0);
    QVERIFY_THROWS_EXCEPTION(Error, query.recordCount());
    QVERIFY_THROWS_EXCEPTION(Error, query.moveBy(1));
    QVERIFY_THROWS_EXCEPTION(Error, query.fieldText(2));
    // Never connected: the open raises instead of reading nothing.
    query.replaceStatement(QStringLiteral("Select * from data"));
    QVERIFY_THROWS_EXCEPTION(Error, query.open());

    openCopy(connection);
    query.open();
    QVERIFY(query.isOpen());
    connection.close();
    QVERIFY(!query.isOpen());
    QVERIFY_THROWS_EXCEPTION(Error, query.moveBy(-1));
}

void DataTest::driverErrorsCarryTheDriversMessage()
{
    data::Connection connection;
    openCopy(connection);
    data::ListQuery query(connection);
    query.replaceStatement(QStringLiteral("Select * from nosuchtable"));
    try {
        query.open();
        QFAIL("no failure raised");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("no such table: nosuchtable")), qPrintable(error.message()));
    }
    QVERIFY(!query.isOpen());

    data::Connection missing;
    missing.setDatabaseFile(m_dir->filePath(QStringLiteral("absent.dll")));
    data::ListQuery nothing(missing);
    nothing.replaceStatement(QStringLiteral("Select * from data"));
    QVERIFY_THROWS_EXCEPTION(Error, nothing.open());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("absent.dll"))));
}

void DataTest::connectionIsReadOnly()
{
    data::Connection connection;
    openCopy(connection);
    data::ListQuery query(connection);
    query.replaceStatement(QStringLiteral("delete from data"));
    QVERIFY_THROWS_EXCEPTION(Error, query.open());
    QCOMPARE(test::readFile(m_copy), test::embeddedCollection());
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
