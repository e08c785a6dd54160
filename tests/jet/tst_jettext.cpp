// Decoding of Jet 4 text values, plain UCS-2 and the compressed form, to UTF-8.

#include "tools/mdb2sqlite/jettext.h"

#include <QtTest>

namespace {

// Passes the length explicitly in both directions, so a NUL inside the text survives: "a\0b" comes
// back as three bytes, where a C string would end after the first. A TextError from the decoder
// goes straight through to the caller, which refuses() depends on.
QByteArray decode(const QByteArray &bytes)
{
    const std::string s = mdb2sqlite::jetTextToUtf8(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                    std::size_t(bytes.size()));
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Writes each UTF-16 unit low byte first, so 中 (U+4E2D) becomes 2D 4E. It walks units, not code
// points, so a lone surrogate goes out unchanged, which the rows of refuses_data() need.
QByteArray ucs2(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xff));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

} // namespace

class TestJetText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
};

void TestJetText::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("UCS-2") << ucs2(QStringLiteral("桂枝汤")) << QStringLiteral("桂枝汤");
    QTest::newRow("CR LF and ideographic space")
        << ucs2(QStringLiteral("甲\r\n乙\u3000丙")) << QStringLiteral("甲\r\n乙\u3000丙");
    QTest::newRow("surrogate pair") << ucs2(QStringLiteral("a\U00020000b")) << QStringLiteral("a\U00020000b");
    QTest::newRow("two pairs in a row") << ucs2(QStringLiteral("\U0002A6D6\U00020000"))
                                        << QStringLiteral("\U0002A6D6\U00020000");
    QTest::newRow("NUL kept") << QByteArray("a\0\0\0b\0", 6) << QString::fromUtf16(u"a\u0000b", 3);
    // The literal is split after \xfe because a hex escape swallows every hex digit after it, and
    // "a" is one.
    QTest::newRow("compressed narrow") << QByteArray("\xff\xfe"
                                                     "abc")
                                       << QStringLiteral("abc");
    // After the mark FF FE, 00 switches to wide, 2D 4E is 中, 00 switches back and "a" takes one
    // byte: 2 + 1 + 2 + 1 + 1 = 7. Without the given length the array would end at the first 00.
    QTest::newRow("compressed, wide from the start") << QByteArray("\xff\xfe\x00\x2d\x4e\x00"
                                                                   "a",
                                                                   7)
                                                     << QStringLiteral("中a");
    // Text may end in wide mode; no closing 00 is needed.
    QTest::newRow("compressed, ends wide") << QByteArray("\xff\xfe"
                                                         "a\x00\x2d\x4e",
                                                         6)
                                           << QStringLiteral("a中");
    // A narrow byte is the code point itself, so E9 is U+00E9 and not the start of a UTF-8
    // sequence.
    QTest::newRow("compressed Latin-1") << QByteArray("\xff\xfe\xe9\xb7") << QStringLiteral("é·");
    // U+2000B is D840 DC0B, both halves in one wide run. Neither has a zero low byte, which would
    // read as a switch.
    QTest::newRow("compressed surrogate pair") << QByteArray("\xff\xfe"
                                                             "a\x00\x40\xd8\x0b\xdc\x00"
                                                             "b",
                                                             10)
                                               << QStringLiteral("a\U0002000Bb");
    QTest::newRow("compressed mark alone") << QByteArray("\xff\xfe") << QString();
    // Read as little endian, FE FF is the character U+FFFE; only FF FE marks compression.
    QTest::newRow("byte order mark as text is not taken for compression") << QByteArray("\xfe\xff"
                                                                                        "a\x00",
                                                                                        4)
                                                                          << QStringLiteral("\uFFFEa");
}

void TestJetText::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decode(bytes), text.toUtf8());
}

void TestJetText::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("odd length") << QByteArray("a\0b", 3)
                                << QStringLiteral("text of 3 bytes is not whole UCS-2 characters");
    // After the switch to wide mode only 2D is left, half of a character.
    QTest::newRow("compressed cut inside a wide character")
        << QByteArray("\xff\xfe"
                      "a\x00\x2d",
                      5)
        << QStringLiteral("compressed text ends in the middle of a character");
    // Characters are counted from 1 in the message, so the unit after "ab" is number 3.
    QTest::newRow("high surrogate at the end")
        << ucs2(QStringLiteral("ab") + QChar(0xd840)) << QStringLiteral("unpaired surrogate U+D840 at character 3");
    QTest::newRow("low surrogate first") << ucs2(QString(QChar(0xdc00)) + QStringLiteral("a"))
                                         << QStringLiteral("unpaired surrogate U+DC00 at character 1");
    // The second and third units form a valid pair; the first one is at fault, as a high surrogate
    // follows it.
    QTest::newRow("two high surrogates") << ucs2(QString(QChar(0xd840)) + QChar(0xd840) + QChar(0xdc00))
                                         << QStringLiteral("unpaired surrogate U+D840 at character 1");
}

void TestJetText::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    try {
        decode(bytes);
        // Reached only when decode() returned instead of throwing.
        QFAIL("decoded without complaint");
    } catch (const mdb2sqlite::TextError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), reason);
    }
}

QTEST_GUILESS_MAIN(TestJetText)
#include "tst_jettext.moc"
