// The data layer on its own: writing the embedded collection out, and the list query over it.
#include "collection.h"
#include "connection.h"
#include "error.h"
#include "listquery.h"
#include "res.h"
#include "testsupport.h"
#include "workingcopy.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace verdanth;

class DataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void extractWritesEveryByte();
    void extractTruncatesALongerFile();
    void extractRefusesALink();
    void extractFailures_data();
    void extractFailures();
    void workingCopyFollowsTheRuntimeDirectory();

    void openHoldsTheWholeResult();
    void fieldTextAndMoves();
    void boundKeywordIsNeverStatementText();
    void closedDataSetRaises();
    void driverErrorsCarryTheDriversMessage();
    void connectionIsReadOnly();

private:
    void openCopy(data::Connection &connection);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_copy;
    QVector<test::Row> m_rows;
};

void DataTest::initTestCase()
{
    data::registerCollection();
    m_rows = test::referenceRows();
    QVERIFY(m_rows.size() > 20);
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
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(m_copy).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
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
    QCOMPARE(QFileInfo(m_copy).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

void DataTest::extractRefusesALink()
{
    const QString target = m_dir->filePath(QStringLiteral("victim"));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
    victim.close();
    QVERIFY(QFile::link(target, m_copy));
    QVERIFY_THROWS_EXCEPTION(Error, data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy));
    QCOMPARE(test::readFile(target), QByteArray("precious"));
    // A dangling link must not create its target either.
    QVERIFY(QFile::remove(target));
    QVERIFY_THROWS_EXCEPTION(Error, data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), m_copy));
    QVERIFY(!QFile::exists(target));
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

QTEST_MAIN(DataTest)
#include "test_data.moc"
