// Which stretches of a prescription's text the active keyword marks, checked against LIKE both
// as the engine has it and as the program puts in its place, and where they land once the text
// is laid out in the detail box.
#include "app/detailview.h"
#include "data/like.h"
#include "lookup/detail.h"
#include "lookup/lookup.h"
#include "lookup/marks.h"
#include "tests/support/testsupport.h"

#include <QtTest>

#include <algorithm>
#include <sqlite3.h>

using namespace verdanth;

namespace {

// The text with every range wrapped in ⟦ ⟧, so a table row shows at a glance what is marked.
QString marked(const QString &text, const QVector<lookup::Range> &ranges)
{
    // `at` is the end of the last range copied, so the ranges must ascend without overlapping or
    // text would come out twice. With "aaaaa" and ranges {0,2} and {2,2} the result is ⟦aa⟧⟦aa⟧a,
    // the last letter coming from the final mid().
    QString result;
    int at = 0;
    for (const lookup::Range &range : ranges) {
        result += text.mid(at, range.start - at) + QChar(0x27E6) + text.mid(range.start, range.length) + QChar(0x27E7);
        at = range.start + range.length;
    }
    return result + text.mid(at);
}

// Tells whether a keyword can mark anything at all: it needs one character that is not a wildcard.
// An empty keyword gives false, like "%" and "_%_".
bool hasLiteral(const QString &keyword)
{
    for (const QChar c : keyword) {
        if (c != QLatin1Char('%') && c != QLatin1Char('_')) {
            return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests, feeding each one from the _data slot of the same name.
// The tables climb from the layout alone, through ranges in the stored text and the same ranges
// moved into the laid-out text, to the widget that shows them.
class HighlightTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void layOutDetail_data();
    void layOutDetail();
    void ranges_data();
    void ranges();
    void display_data();
    void display();
    void layoutFollowsDetailText_data();
    void layoutFollowsDetailText();
    void showingMarksTheShownText();

private:
    struct Like
    {
        // Put in failure messages, since both connections run the same checks.
        const char *name;
        // Owned by the test object: opened in initTestCase(), closed in cleanupTestCase(), and
        // shared by all rows in between.
        sqlite3 *connection;
    };
    static bool matches(const Like &like, const QString &text, const QString &pattern);

    // The engine's own, and the program's in its place: the marks must agree with what the
    // search finds, and with LIKE as documented.
    Like m_likes[2] = {{"the engine's LIKE", nullptr}, {"the program's LIKE", nullptr}};
};

void HighlightTest::initTestCase()
{
    // Each ":memory:" connection is a database of its own, so a function installed on one does not
    // reach the other.
    for (Like &like : m_likes) {
        QCOMPARE(sqlite3_open_v2(":memory:", &like.connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    // Only the second connection gets the replacement; the first must keep the built-in LIKE for
    // the comparison to mean anything.
    data::installLike(m_likes[1].connection);
}

void HighlightTest::cleanupTestCase()
{
    for (Like &like : m_likes) {
        // Closing needs every statement on the connection finalized, which matches() does before
        // it returns. A connection still null is a harmless no-op here.
        sqlite3_close(like.connection);
        like.connection = nullptr;
    }
}

// Evaluates LIKE on bound values with no table involved, so quotes in a keyword need no escaping.
// An SQL failure ends the run through qFatal, because a false result would look like an ordinary
// mismatch.
bool HighlightTest::matches(const Like &like, const QString &text, const QString &pattern)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(like.connection, "select ?1 like ?2", -1, &statement, nullptr) != SQLITE_OK) {
        qFatal("%s: %s", like.name, sqlite3_errmsg(like.connection));
    }
    // SQLITE_STATIC makes SQLite keep the pointers without copying, so these two arrays must stay
    // alive and unchanged until the statement has been stepped.
    const QByteArray textBytes = text.toUtf8();
    const QByteArray patternBytes = pattern.toUtf8();
    sqlite3_bind_text(statement, 1, textBytes.constData(), static_cast<int>(textBytes.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, patternBytes.constData(), static_cast<int>(patternBytes.size()), SQLITE_STATIC);
    // A select without a table yields one row, so any other answer is an error and not "no match".
    if (sqlite3_step(statement) != SQLITE_ROW) {
        qFatal("%s: %s", like.name, sqlite3_errmsg(like.connection));
    }
    // The column has to be read before the statement is finalized, which frees the row.
    const bool result = sqlite3_column_int(statement, 0) != 0;
    sqlite3_finalize(statement);
    return result;
}

void HighlightTest::layOutDetail_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shown");
    // Each 【 gets a break in front of it: two headings, two added breaks.
    QTest::newRow("headed") << QStringLiteral("四君子汤【来源】甲。【组成】乙。")
                            << QStringLiteral("四君子汤\n【来源】甲。\n【组成】乙。");
    QTest::newRow("support section") << QStringLiteral("方【用法】丙。【支持】#某站 www.example.net")
                                     << QStringLiteral("方\n【用法】丙。\n【支持】某站 www.example.net");
    // The break is added even at the very start, so the shown text opens with an empty line.
    QTest::newRow("opens with a bracket") << QStringLiteral("【来源】甲") << QStringLiteral("\n【来源】甲");
    QTest::newRow("no bracket, no hash") << QStringLiteral("养生小记\r\n　　起居有常。")
                                         << QStringLiteral("养生小记\n　　起居有常。");
    QTest::newRow("unmatched bracket") << QStringLiteral("方【主治示例】") << QStringLiteral("方\n【主治示例】");
    QTest::newRow("closing bracket alone") << QStringLiteral("甲】乙") << QStringLiteral("甲】乙");
    QTest::newRow("every hash") << QStringLiteral("#a##b#") << QStringLiteral("ab");
    QTest::newRow("adjacent headings") << QStringLiteral("【a】【b】") << QStringLiteral("\n【a】\n【b】");
    QTest::newRow("CR LF, CR and LF each one break")
        << QStringLiteral("a\r\nb\r\n\r\nc\rd\ne") << QStringLiteral("a\nb\n\nc\nd\ne");
    // Hashes go before line ends are paired: without the # the CR and LF stand side by side and
    // count as one break.
    QTest::newRow("CR and LF meet once # is gone") << QStringLiteral("a\r#\nb") << QStringLiteral("a\nb");
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
    // The stored CR and the break added for 【 are separate, which makes two.
    QTest::newRow("CR before a bracket") << QStringLiteral("a\r【b") << QStringLiteral("a\n\n【b");
    QTest::newRow("CR at the end") << QStringLiteral("a\r") << QStringLiteral("a\n");
    // QString compares null and empty as equal, so these two rows ask only for an empty text, not
    // for nullness to be kept.
    QTest::newRow("null") << QString() << QString();
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
}

void HighlightTest::layOutDetail()
{
    QFETCH(QString, content);
    QFETCH(QString, shown);
    const lookup::DetailLayout layout = lookup::layOutDetail(content);
    QCOMPARE(layout.text, shown);
    // Comparing with an empty string, and not just checking for emptiness, prints whatever fault
    // text comes back when the row fails.
    QCOMPARE(test::layoutFault(content, layout), QString());
}

void HighlightTest::ranges_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &keyword, const QString &stored, const QString &expected) {
        QTest::newRow(name) << keyword << stored << expected;
    };
    row("name in the first line", QStringLiteral("阿胶"), QStringLiteral("阿胶滋补膏【组成】阿胶、黄酒。"),
        QStringLiteral("⟦阿胶⟧滋补膏【组成】⟦阿胶⟧、黄酒。"));
    row("many hits", QStringLiteral("甘草"), QStringLiteral("甘草【组成】人参、甘草、甘草甘草。【方论】甘"),
        QStringLiteral("⟦甘草⟧【组成】人参、⟦甘草⟧、⟦甘草⟧⟦甘草⟧。【方论】甘"));
    // The search resumes where the last hit ended: hits at 0 and 2, and the single letter left at
    // 4 is too short for a third.
    row("hits do not overlap", QStringLiteral("aa"), QStringLiteral("aaaaa"), QStringLiteral("⟦aa⟧⟦aa⟧a"));
    row("no hit", QStringLiteral("黄连"), QStringLiteral("黄芩、黄柏"), QStringLiteral("黄芩、黄柏"));
    row("longer than the text", QStringLiteral("黄芩黄芩"), QStringLiteral("黄芩"), QStringLiteral("黄芩"));
    row("empty text", QStringLiteral("阿胶"), QString(), QString());
    row("empty keyword", QString(), QStringLiteral("阿胶"), QStringLiteral("阿胶"));

    row("Latin upper matches lower", QStringLiteral("EXAMPLE"), QStringLiteral("www.example.net"),
        QStringLiteral("www.⟦example⟧.net"));
    row("Latin mixed case", QStringLiteral("eXaM"), QStringLiteral("Example EXAMPLE"),
        QStringLiteral("⟦Exam⟧ple ⟦EXAM⟧PLE"));
    // Case is folded for ASCII letters only, so "Ä" does not find "ä"; the next row holds
    // full-width letters to the same rule.
    row("accented letters keep case", QStringLiteral("Ä"), QStringLiteral("ä Ä"), QStringLiteral("ä ⟦Ä⟧"));
    row("full-width letters keep case", QStringLiteral("ａ"), QStringLiteral("Ａａ"), QStringLiteral("Ａ⟦ａ⟧"));
    row("CJK exactly", QStringLiteral("补气"), QStringLiteral("补氣 补气"), QStringLiteral("补氣 ⟦补气⟧"));
    row("digits and blanks as typed", QStringLiteral(" 100"), QStringLiteral("的 100% 与100"),
        QStringLiteral("的⟦ 100⟧% 与100"));
    row("brackets are no class", QStringLiteral("[a]"), QStringLiteral("a [a] [b]"), QStringLiteral("a ⟦[a]⟧ [b]"));
    row("backslash is no escape", QStringLiteral("\\_"), QStringLiteral("_ \\x"), QStringLiteral("_ ⟦\\x⟧"));

    row("_ is one character and marked", QStringLiteral("阿_胶"), QStringLiteral("阿x胶 阿胶 阿阿胶"),
        QStringLiteral("⟦阿x胶⟧ 阿胶 ⟦阿阿胶⟧"));
    // 𠀀 takes two QChars, so this hit has length 3 though it shows two characters. Stepping by
    // QChar would let _ match half a pair.
    row("_ takes a surrogate pair whole", QStringLiteral("_字"), QStringLiteral("𠀀字示例方"),
        QStringLiteral("⟦𠀀字⟧示例方"));
    row("_ at the piece's edge", QStringLiteral("_胶"), QStringLiteral("胶胶阿胶"), QStringLiteral("⟦胶胶⟧⟦阿胶⟧"));
    row("literal _ matched by _", QStringLiteral("a_b"), QStringLiteral("a_b axb ab"),
        QStringLiteral("⟦a_b⟧ ⟦axb⟧ ab"));
    row("surrogate pair as a literal", QStringLiteral("𠀀"), QStringLiteral("𠀀字𠀀"), QStringLiteral("⟦𠀀⟧字⟦𠀀⟧"));

    // The second 当归 stays unmarked because no 阿胶 follows it; a match needs all its pieces.
    row("% marks only the pieces", QStringLiteral("当归%阿胶"), QStringLiteral("当归、黄芪、阿胶。当归"),
        QStringLiteral("⟦当归⟧、黄芪、⟦阿胶⟧。当归"));
    // From the first a the match runs to the nearest b. The search then goes on with " b a", where
    // no b follows the a, so nothing more is marked.
    row("% match is the shortest", QStringLiteral("a%b"), QStringLiteral("xa a b b a"),
        QStringLiteral("x⟦a⟧ a ⟦b⟧ b a"));
    row("% matches nothing too", QStringLiteral("阿%胶"), QStringLiteral("阿胶"), QStringLiteral("⟦阿⟧⟦胶⟧"));
    row("% repeated", QStringLiteral("a%%b%c"), QStringLiteral("abcabc"), QStringLiteral("⟦a⟧⟦b⟧⟦c⟧⟦a⟧⟦b⟧⟦c⟧"));
    row("% around the keyword", QStringLiteral("%阿胶%"), QStringLiteral("阿胶、阿胶"),
        QStringLiteral("⟦阿胶⟧、⟦阿胶⟧"));
    row("typed % after digits", QStringLiteral("100%"), QStringLiteral("名目里的 100% 与"),
        QStringLiteral("名目里的 ⟦100⟧% 与"));
    row("pieces of _ only are not marked", QStringLiteral("阿%__%胶"), QStringLiteral("阿xy胶"),
        QStringLiteral("⟦阿⟧xy⟦胶⟧"));
    // The _ takes the second 阿 without marking it, so the next search starts at the third, which
    // has no character after it and fails.
    row("a trailing _ piece consumes a character", QStringLiteral("阿%_"), QStringLiteral("阿阿阿"),
        QStringLiteral("⟦阿⟧阿阿"));
    row("the last piece missing", QStringLiteral("阿胶%黄连"), QStringLiteral("阿胶、黄芪"),
        QStringLiteral("阿胶、黄芪"));

    // Keywords of wildcards alone match the text under LIKE but mark nothing, as there is no
    // literal to point at. The keyword also serves as the row's name.
    for (const char *keyword : {"%", "%%", "_", "__", "%_%", "_%_"}) {
        row(keyword, QString::fromLatin1(keyword), QStringLiteral("阿胶"), QStringLiteral("阿胶"));
    }
}

void HighlightTest::ranges()
{
    QFETCH(QString, keyword);
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    const QVector<lookup::Range> ranges = lookup::highlightRanges(stored, keyword);
    QCOMPARE(marked(stored, ranges), expected);
    // An empty range would be invisible to the user yet count as a hit in the check below.
    for (const lookup::Range &range : ranges) {
        QVERIFY(range.length > 0);
    }
    // The search itself must agree: the keyword marks something exactly where LIKE finds it,
    // and a keyword without % matches each marked stretch as a whole.
    for (const Like &like : m_likes) {
        // Skipped for empty and wildcard-only keywords, where LIKE finds the row while no range is
        // expected.
        if (hasLiteral(keyword)) {
            QVERIFY2(!ranges.isEmpty() == matches(like, stored, lookup::searchPattern(keyword)), like.name);
        }
        // With a % each range covers just one piece: 当归%阿胶 marks 当归 by itself, which the whole
        // keyword would not match. Here the bare keyword is the pattern, so the stretch has to
        // match from end to end.
        if (!keyword.contains(QLatin1Char('%'))) {
            for (const lookup::Range &range : ranges) {
                const QString piece = stored.mid(range.start, range.length);
                QVERIFY2(matches(like, piece, keyword),
                         qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(like.name), piece)));
            }
        }
    }
}

void HighlightTest::display_data()
{
    // Keyword and stored text are as in ranges_data(), but the expected marks stand in the
    // laid-out text.
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &keyword, const QString &stored, const QString &expected) {
        QTest::newRow(name) << keyword << stored << expected;
    };
    row("name on the first line", QStringLiteral("补气"), QStringLiteral("参芪补气汤【功用】补气健脾。"),
        QStringLiteral("参芪⟦补气⟧汤\n【功用】⟦补气⟧健脾。"));
    row("hits in every section", QStringLiteral("甘草"), QStringLiteral("甘草【组成】甘草、大枣【方论】甘草"),
        QStringLiteral("⟦甘草⟧\n【组成】⟦甘草⟧、大枣\n【方论】⟦甘草⟧"));
    // One stored range becomes two, so that the added break between 方 and 【 is never marked.
    row("split at the added break", QStringLiteral("方【组"), QStringLiteral("阿胶方【组成】阿胶"),
        QStringLiteral("阿胶⟦方⟧\n⟦【组⟧成】阿胶"));
    row("starting at a 【 leaves the break", QStringLiteral("【组"), QStringLiteral("方【组成】"),
        QStringLiteral("方\n⟦【组⟧成】"));
    row("ending before a 【 leaves the break", QStringLiteral("方_"), QStringLiteral("方【"),
        QStringLiteral("⟦方⟧\n⟦【⟧"));
    row("across two added breaks", QStringLiteral("】【"), QStringLiteral("【甲】【乙】"),
        QStringLiteral("\n【甲⟦】⟧\n⟦【⟧乙】"));
    // The hit covers three stored characters, but the # is not shown; its neighbours close up into
    // one range of two.
    row("a removed # drops out", QStringLiteral("】#示"), QStringLiteral("【支持】#示例站"),
        QStringLiteral("\n【支持⟦】示⟧例站"));
    row("a hit on # alone shows nothing", QStringLiteral("#"), QStringLiteral("【支持】#示例#"),
        QStringLiteral("\n【支持】示例"));
    row("_ on a # shows the rest", QStringLiteral("站_"), QStringLiteral("支持站#【"), QStringLiteral("支持⟦站⟧\n【"));
    // Four stored characters, 记, CR, LF and a blank, become three shown ones. A break that was
    // stored is marked, unlike an added one.
    row("a stored break stays in", QStringLiteral("记__　"), QStringLiteral("小记\r\n　　起居"),
        QStringLiteral("小⟦记\n　⟧　起居"));
    // In a CR LF pair the shown break belongs to the LF, so a hit ending on the CR marks no break.
    row("_ on a stored CR", QStringLiteral("记_"), QStringLiteral("小记\r\n起居"), QStringLiteral("小⟦记⟧\n起居"));
    row("CR and LF joined once # is gone", QStringLiteral("x__"), QStringLiteral("x\r#\ny"), QStringLiteral("⟦x⟧\ny"));
    row("a lone CR is a break", QStringLiteral("记_起"), QStringLiteral("记\r起"), QStringLiteral("⟦记\n起⟧"));
    row("surrogate pairs keep both halves", QStringLiteral("𠀀_"), QStringLiteral("𠀀字【来源】𠀀"),
        QStringLiteral("⟦𠀀字⟧\n【来源】𠀀"));
    row("wildcard pieces across sections", QStringLiteral("组成%甘草"),
        QStringLiteral("方【组成】人参【用法】甘草、甘草"), QStringLiteral("方\n【⟦组成⟧】人参\n【用法】⟦甘草⟧、甘草"));
}

void HighlightTest::display()
{
    QFETCH(QString, keyword);
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    // Ranges are found in the stored text and only then moved; searching the laid-out text would
    // miss hits that an added break splits.
    const QVector<lookup::Range> ranges =
        lookup::displayRanges(lookup::layOutDetail(stored), lookup::highlightRanges(stored, keyword));
    QCOMPARE(marked(test::laidOut(stored), ranges), expected);
    // Ranges may touch but not overlap, and they keep their order, which marked() relies on too.
    for (int i = 1; i < ranges.size(); ++i) {
        QVERIFY(ranges[i].start >= ranges[i - 1].start + ranges[i - 1].length);
    }
}

void HighlightTest::layoutFollowsDetailText_data()
{
    QTest::addColumn<QString>("stored");
    for (const test::Row &row : test::referenceRows()) {
        QTest::addRow("row %d", row.id) << row.content;
    }
    // These rows crowd together what the layout drops, merges or adds. "lone halves" holds five
    // stored characters that make four breaks, as only the CR LF in the middle is a pair.
    QTest::newRow("CR # LF") << QStringLiteral("a\r#\nb#\r\n#【");
    QTest::newRow("breaks before 【") << QStringLiteral("\r【\r\n【\n【【#【");
    QTest::newRow("lone halves") << QStringLiteral("\r\r\n\n\r");
    QTest::newRow("surrogates") << QStringLiteral("𠀀【𠀀#𠀀");
}

// Every stored character, marked alone, lands on the character it became in the laid-out
// text; the characters no stored one became are exactly the breaks added before each 【.
void HighlightTest::layoutFollowsDetailText()
{
    QFETCH(QString, stored);
    const QString text = test::laidOut(stored);
    const lookup::DetailLayout layout = lookup::layOutDetail(stored);
    QCOMPARE(layout.text, text);
    QVector<bool> reached(text.size(), false);
    // Starts below zero so that a first character landing on position 0 passes the ascending
    // check.
    int last = -1;
    for (int i = 0; i < stored.size(); ++i) {
        const QVector<lookup::Range> one = lookup::displayRanges(layout, {{i, 1}});
        // An empty answer means the character is not shown, such as a # or the CR of a CR LF. One
        // dropped wrongly leaves its place unreached, and the loop further down catches that.
        if (one.isEmpty()) {
            continue;
        }
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].length, 1);
        // A CR that is shown at all appears as a line feed.
        const QChar expected = stored[i] == QLatin1Char('\r') ? QLatin1Char('\n') : stored[i];
        QCOMPARE(text.at(one[0].start), expected);
        // Strictly ascending, so order is kept and no two stored characters share one shown
        // position.
        QVERIFY(one[0].start > last);
        last = one[0].start;
        reached[one[0].start] = true;
    }
    for (qsizetype d = 0; d < text.size(); ++d) {
        if (!reached[d]) {
            // The bound on d + 1 is tested first, as at() may not be called past the end. For
            // "\r【" the shown text is two breaks and 【: the CR reaches position 0, and only
            // position 1, right before the 【, is left over.
            QVERIFY2(text.at(d) == QLatin1Char('\n') && d + 1 < text.size() && text.at(d + 1) == QChar(0x3010),
                     qPrintable(QStringLiteral("position %1 of %2").arg(d).arg(text.size())));
        }
    }
    // and nothing else: one unreached position per 【.
    QCOMPARE(static_cast<qsizetype>(std::count(reached.cbegin(), reached.cend(), false)), stored.count(QChar(0x3010)));
}

// The box shows the text and its marks together, and the next text replaces both: a keyword's
// marks are never left over on a text they were not found in.
void HighlightTest::showingMarksTheShownText()
{
    app::DetailView box;
    const QString stored = QStringLiteral("阿胶方【组成】阿胶");
    // The first member is left at its default; the stored text and the keyword follow.
    box.showPrescription({{}, stored, QStringLiteral("阿胶")});
    QCOMPARE(box.toPlainText(), test::laidOut(stored));
    QStringList marks;
    for (const QTextEdit::ExtraSelection &mark : box.extraSelections()) {
        marks << mark.cursor.selectedText();
        QCOMPARE(mark.format.background().color(), app::highlightColour());
    }
    QCOMPARE(marks, QStringList({QStringLiteral("阿胶"), QStringLiteral("阿胶")}));
    // In the stored text the second 阿胶 starts at 7; the break added before 【 moves it to 8.
    QCOMPARE(box.extraSelections().at(1).cursor.selectionStart(), 8);

    // Same keyword, but a text without it: marks kept from the previous text would show up here.
    box.showPrescription({{}, QStringLiteral("短"), QStringLiteral("阿胶")});
    QCOMPARE(box.toPlainText(), QStringLiteral("短"));
    QVERIFY(box.extraSelections().isEmpty());
    // The reverse case: a text that had marks before, now with an empty keyword, must come up with
    // none.
    box.showPrescription({{}, stored, {}});
    QCOMPARE(box.toPlainText(), test::laidOut(stored));
    QVERIFY(box.extraSelections().isEmpty());
}

// DetailView is a widget and needs a QApplication, which this macro creates before the tests run.
QTEST_MAIN(HighlightTest)
#include "test_highlight.moc"
