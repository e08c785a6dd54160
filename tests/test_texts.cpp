// The lookup's pure text rules, as tables.
#include "data/error.h"
#include "lookup/lookup.h"
#include "lookup/texts.h"
#include "tests/support/testsupport.h"

#include <QUrlQuery>
#include <QWheelEvent>
#include <QtTest>

using namespace verdanth::lookup;

// Holds the lookup's helpers to literal expected values, with no window and no state shared
// between the tests. Qt Test calls a slot ending in _data first to fill a table, then runs the
// slot of the same name once per row; QFETCH reads a row by column name and type, so the two must
// agree. Several slots bear the name of the function they test and would hide it inside the class,
// which is why those calls are written out with verdanth::lookup::.
class TextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layOutDetail_data();
    void layOutDetail();
    void statusTexts();
    void failureMessage();
    void failureText_data();
    void failureText();
    void linkAddress_data();
    void linkAddress();
    void wheelStep_data();
    void wheelStep();
    void isCategory();
};

// The rows combine three rules: # is dropped, 【 starts a new line even at the very beginning, and
// CR LF, CR and LF each become one \n.
void TextsTest::layOutDetail_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shown");
    QTest::newRow("headed") << QStringLiteral("四君子汤【来源】甲。【组成】乙。")
                            << QStringLiteral("四君子汤\n【来源】甲。\n【组成】乙。");
    QTest::newRow("support section") << QStringLiteral("方【用法】丙。【支持】#某站 www.example.net")
                                     << QStringLiteral("方\n【用法】丙。\n【支持】某站 www.example.net");
    QTest::newRow("opens with a bracket") << QStringLiteral("【来源】甲") << QStringLiteral("\n【来源】甲");
    QTest::newRow("no bracket, no hash") << QStringLiteral("养生小记\r\n　　起居有常。")
                                         << QStringLiteral("养生小记\n　　起居有常。");
    QTest::newRow("unmatched bracket") << QStringLiteral("方【主治示例】") << QStringLiteral("方\n【主治示例】");
    QTest::newRow("closing bracket alone") << QStringLiteral("甲】乙") << QStringLiteral("甲】乙");
    QTest::newRow("every hash") << QStringLiteral("#a##b#") << QStringLiteral("ab");
    QTest::newRow("adjacent headings") << QStringLiteral("【a】【b】") << QStringLiteral("\n【a】\n【b】");
    QTest::newRow("CR LF, CR and LF each one break")
        << QStringLiteral("a\r\nb\r\n\r\nc\rd\ne") << QStringLiteral("a\nb\n\nc\nd\ne");
    // Dropping # comes before pairing CR with LF: once the # is gone the two stand together and
    // count as one break. The other way round they would give two.
    QTest::newRow("CR and LF meet once # is gone") << QStringLiteral("a\r#\nb") << QStringLiteral("a\nb");
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
    // The break from CR and the one put before 【 both stay, which leaves an empty line between
    // them.
    QTest::newRow("CR before a bracket") << QStringLiteral("a\r【b") << QStringLiteral("a\n\n【b");
    QTest::newRow("CR at the end") << QStringLiteral("a\r") << QStringLiteral("a\n");
    QTest::newRow("null") << QString() << QString();
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
}

void TextsTest::layOutDetail()
{
    QFETCH(QString, content);
    QFETCH(QString, shown);
    const DetailLayout layout = verdanth::lookup::layOutDetail(content);
    QCOMPARE(layout.text, shown);
    // layoutFault gets the original content and the whole layout, not just the text compared
    // above; an empty string means it found nothing wrong.
    QCOMPARE(verdanth::test::layoutFault(content, layout), QString());
}

void TextsTest::statusTexts()
{
    QCOMPARE(countStatus(8030), QStringLiteral("共8030条信息"));
    QCOMPARE(countStatus(0), QStringLiteral("共0条信息"));
    QCOMPARE(searchStatus(QStringLiteral("阿胶"), 12), QStringLiteral("关于阿胶的信息,共搜索到12条"));
    // A keyword is text, never a format: "%1" stays as typed.
    QCOMPARE(searchStatus(QStringLiteral("%1%"), 0), QStringLiteral("关于%1%的信息,共搜索到0条"));
    // The keyword goes between two % signs, and its own _ and % are kept as typed, so a_b% ends in
    // a double %.
    QCOMPARE(searchPattern(QStringLiteral("a_b%")), QStringLiteral("%a_b%%"));
    QVERIFY(!searchStatement().contains(QLatin1Char('\'')));
    QVERIFY(searchStatement().indexOf(QStringLiteral("标题")) < searchStatement().indexOf(QStringLiteral("内容")));
}

// Covers two kinds of exception. An Error gives back its QString whole, including what follows the
// null character, where a detour through a C string would stop at ".dll"; a standard exception
// gives the text of its what().
void TextsTest::failureMessage()
{
    // The program's own failure keeps its message as it is, past what a C string can hold.
    const QString message = QStringLiteral("无法打开 _.dll") + QChar(0) + QStringLiteral("之后");
    QCOMPARE(verdanth::lookup::failureMessage(verdanth::Error(message)), message);
    QCOMPARE(verdanth::lookup::failureMessage(std::runtime_error("disk full")), QStringLiteral("disk full"));
}

// The last character decides: one whose code is above that of '.' (0x2E) gets a full stop added.
// So / (0x2F) and 7 (0x37) gain one, while ! (0x21), the comma (0x2C) and the blank (0x20) do not.
// Empty text stays empty instead of becoming a lone full stop.
void TextsTest::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QStringLiteral("Table not found") << QStringLiteral("Table not found.");
    QTest::newRow("Chinese") << QStringLiteral("无法打开") << QStringLiteral("无法打开.");
    QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("exclamation, below '.'") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
    QTest::newRow("comma, below '.'") << QStringLiteral("a,") << QStringLiteral("a,");
    QTest::newRow("slash, above '.'") << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("digit") << QStringLiteral("code 7") << QStringLiteral("code 7.");
    QTest::newRow("blank") << QStringLiteral("a ") << QStringLiteral("a ");
    QTest::newRow("empty") << QString() << QString();
}

void TextsTest::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(verdanth::lookup::failureText(message), shown);
}

// The version is appended to a fixed prefix to form the value of qq, and the path is / whether or
// not the base ends in a slash. Characters that could end the value or start another part of the
// address are percent-encoded.
void TextsTest::linkAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("address");
    QTest::newRow("design version") << QStringLiteral("https://www.example.com") << QStringLiteral("1.3.20130108")
                                    << QStringLiteral("https://www.example.com/?qq=Quillora1.3.20130108");
    QTest::newRow("empty version") << QStringLiteral("https://help.example.org") << QString()
                                   << QStringLiteral("https://help.example.org/?qq=Quillora");
    QTest::newRow("trailing slash") << QStringLiteral("https://www.example.com/") << QStringLiteral("2")
                                    << QStringLiteral("https://www.example.com/?qq=Quillora2");
    QTest::newRow("delimiters stay in the value")
        << QStringLiteral("https://www.example.com") << QStringLiteral("1#x/y&z=1")
        << QStringLiteral("https://www.example.com/?qq=Quillora1%23x%2Fy%26z%3D1");
    QTest::newRow("a host and scheme typed in")
        << QStringLiteral("https://www.example.com") << QStringLiteral("@evil.example:80/..\\javascript:")
        << QStringLiteral("https://www.example.com/"
                          "?qq=Quillora%40evil.example%3A80%2F..%5Cjavascript%3A");
    // The % is itself encoded, as %25, so that %41 does not come back as the letter A; + becomes
    // %2B because a form decoder would read it as a blank.
    QTest::newRow("percent and blanks") << QStringLiteral("https://www.example.com") << QStringLiteral("%41 +")
                                        << QStringLiteral("https://www.example.com/?qq=Quillora%2541%20%2B");
}

// Checks the address twice over: as encoded text, and by its parts. Scheme, host and path must not
// move whatever the version holds, and decoding qq must return the version exactly as it went in.
void TextsTest::linkAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, version);
    QFETCH(QString, address);
    const QUrl url = verdanth::lookup::linkAddress(base, version);
    QCOMPARE(url.toString(QUrl::FullyEncoded), address);
    QCOMPARE(url.scheme(), QUrl(base).scheme());
    QCOMPARE(url.host(), QUrl(base).host());
    QCOMPARE(url.path(), QStringLiteral("/"));
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("qq"), QUrl::FullyDecoded),
             QStringLiteral("Quillora") + version);
}

// Only the direction counts. Qt reports a turn toward the user as a negative y, which becomes +1,
// and -960, eight notches of 120, still gives one step. With no angle the pixel distance decides,
// and a purely horizontal turn gives 0.
void TextsTest::wheelStep_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<int>("step");
    QTest::newRow("one notch toward the user") << QPoint(0, -120) << QPoint() << +1;
    QTest::newRow("one notch away") << QPoint(0, 120) << QPoint() << -1;
    QTest::newRow("many notches still one row") << QPoint(0, -960) << QPoint() << +1;
    QTest::newRow("a fine-grained wheel's small step") << QPoint(0, 8) << QPoint() << -1;
    QTest::newRow("horizontal only") << QPoint(120, 0) << QPoint() << 0;
    QTest::newRow("touchpad begin or end") << QPoint() << QPoint() << 0;
    QTest::newRow("touchpad pixels only") << QPoint() << QPoint(0, -3) << +1;
    QTest::newRow("diagonal") << QPoint(40, -60) << QPoint() << +1;
}

void TextsTest::wheelStep()
{
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixels);
    QFETCH(int, step);
    // The constructor takes the pixel distance before the angle, the reverse of the columns above.
    // Both are QPoint, so swapping them would still compile.
    const QWheelEvent event(QPointF(5, 5), QPointF(5, 5), pixels, angle, Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
    QCOMPARE(verdanth::lookup::wheelStep(event), step);
}

// The prompt 分类查看 and empty text are not categories. The prompt is matched as a whole, so its
// first three characters pass, and nothing is trimmed, so a single blank passes too.
void TextsTest::isCategory()
{
    QVERIFY(verdanth::lookup::isCategory(QStringLiteral("补气")));
    QVERIFY(verdanth::lookup::isCategory(QStringLiteral(" ")));
    QVERIFY(!verdanth::lookup::isCategory(QString()));
    QVERIFY(!verdanth::lookup::isCategory(QStringLiteral("分类查看")));
    QVERIFY(verdanth::lookup::isCategory(QStringLiteral("分类查")));
}

QTEST_MAIN(TextsTest)
#include "test_texts.moc"
