// ExtractRes writes the embedded collection from the executable's file, where its bytes are
// stored, rather than through their mapping. The copy must hold exactly the resource's bytes
// whatever was at the path before, and be its owner's alone.
#include "data/collection.h"
#include "data/error.h"
#include "data/imagefile.h"
#include "data/privatefile.h"
#include "data/res.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

using namespace verdanth;

class ResCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyHoldsTheResource_data();
    void copyHoldsTheResource();
    void collectionIsFoundInTheExecutable();
    void onlyStoredBytesAreFound_data();
    void onlyStoredBytesAreFound();
    void everySourceIsWrittenWhole_data();
    void everySourceIsWrittenWhole();
};

namespace {

QByteArray embeddedBytes()
{
    data::registerCollection();
    const QResource resource(QStringLiteral(":/MDB/_"));
    return resource.uncompressedData();
}

// What `size` bytes from `span` in its file are; empty when they cannot all be read.
QByteArray bytesAt(const data::FileSpan &span, qint64 size)
{
    QFile file(span.path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(span.offset)) {
        return {};
    }
    const QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// Bytes in each kind of memory a program has. Only the first is stored in the executable as it is.
const char storedBytes[] = "方剂 stored in the executable's read-only data";
char writableBytes[] = "方剂 in data the program may change";
std::array<char, 8192> zeroFilledBytes;

} // namespace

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

// The copy is read from the executable only when the bytes there are the resource's: a wrong
// offset would still give a whole copy, from memory, and pass the test above.
void ResCopyTest::collectionIsFoundInTheExecutable()
{
    const QByteArray bytes = embeddedBytes();
    QVERIFY(bytes.size() > 0);
    const std::optional<data::FileSpan> span = data::imageFileSpan(bytes.constData(), bytes.size());
    QVERIFY(span.has_value());
    QVERIFY(bytesAt(*span, bytes.size()) == bytes);
}

void ResCopyTest::onlyStoredBytesAreFound_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("found");

    static const QByteArray onTheHeap(4096, 'h');
    QTest::newRow("read-only data") << QByteArray::fromRawData(storedBytes, sizeof storedBytes) << true;
    QTest::newRow("heap") << QByteArray::fromRawData(onTheHeap.constData(), onTheHeap.size()) << false;
    QTest::newRow("writable data") << QByteArray::fromRawData(writableBytes, sizeof writableBytes) << false;
    QTest::newRow("zero-filled data") << QByteArray::fromRawData(zeroFilledBytes.data(), zeroFilledBytes.size())
                                      << false;
}

void ResCopyTest::onlyStoredBytesAreFound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, found);

    const std::optional<data::FileSpan> span = data::imageFileSpan(bytes.constData(), bytes.size());
    QCOMPARE(span.has_value(), found);
    if (span) {
        QVERIFY(bytesAt(*span, bytes.size()) == bytes);
    }
    char onTheStack[64] = "方剂 on the stack";
    QVERIFY(!data::imageFileSpan(onTheStack, sizeof onTheStack));
}

void ResCopyTest::everySourceIsWrittenWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Sizes around the chunk the file is read in, and none at all.
    static const QByteArray heap = [] {
        QByteArray bytes(64 * 1024 + 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7);
        }
        return bytes;
    }();
    QTest::newRow("collection") << embeddedBytes();
    QTest::newRow("read-only data") << QByteArray::fromRawData(storedBytes, sizeof storedBytes);
    QTest::newRow("heap, one chunk and a byte") << QByteArray::fromRawData(heap.constData(), 64 * 1024 + 1);
    QTest::newRow("heap, one chunk") << QByteArray::fromRawData(heap.constData(), 64 * 1024);
    QTest::newRow("nothing") << QByteArray::fromRawData(storedBytes, 0);
}

void ResCopyTest::everySourceIsWrittenWhole()
{
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy"));
    data::PrivateFile file(path);
    data::writeImageBytes(file, bytes.constData(), bytes.size());
    file.commit();
    QVERIFY(test::readFile(path) == bytes);
}

QTEST_GUILESS_MAIN(ResCopyTest)
#include "test_res_copy.moc"
