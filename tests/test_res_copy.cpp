// ExtractRes writes the embedded collection from the resource's own bytes. The copy must hold
// exactly the file the build embedded, whatever was at the path before, and be its owner's alone.
#include "data/error.h"
#include "data/res.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

using namespace verdanth;

class ResCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyHoldsTheResource_data();
    void copyHoldsTheResource();
    void copyIsTheEmbeddedFile();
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

// The copy is the very file the build embedded, read here from the build tree and not through
// the resource system, and it is written from the executable's own bytes: a compressed resource
// would still give the same copy, but unpacked into memory the program then owns for its run.
void ResCopyTest::copyIsTheEmbeddedFile()
{
    QFile embedded(QStringLiteral(VERDANTH_EMBEDDED_FILE));
    QVERIFY2(embedded.open(QIODevice::ReadOnly), qPrintable(embedded.fileName()));
    const QByteArray expected = embedded.readAll();
    QVERIFY(expected.startsWith("SQLite format 3"));

    data::registerCollection();
    const QResource resource(QStringLiteral(":/MDB/_"));
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QVERIFY(resource.uncompressedData().constData() == reinterpret_cast<const char *>(resource.data()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_.dll"));
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path);
    QVERIFY(test::readFile(path) == expected);
}

QTEST_GUILESS_MAIN(ResCopyTest)
#include "test_res_copy.moc"
