// ExtractRes writes the embedded collection straight from the executable's mapped bytes. The copy
// must hold exactly the resource's bytes whatever was at the path before, and be its owner's alone.
#include "data/error.h"
#include "data/res.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace verdanth;

class ResCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyHoldsTheResource_data();
    void copyHoldsTheResource();
};

void ResCopyTest::copyHoldsTheResource_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("exists");

    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("longer file") << QByteArray(8 * 1024 * 1024, 'x') << true;
    QTest::newRow("shorter file") << QByteArray("SQLite format 3") << true;
}

void ResCopyTest::copyHoldsTheResource()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, exists);

    const QByteArray expected = test::embeddedCollection();
    QVERIFY(expected.startsWith("SQLite format 3"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_.dll"));
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path);
    const QByteArray written = test::readFile(path);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
    if (test::accessListsKept()) {
        QCOMPARE(test::whoMayOpen(path), QStringLiteral("owner only"));
    }
}

QTEST_GUILESS_MAIN(ResCopyTest)
#include "test_res_copy.moc"
