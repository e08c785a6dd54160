// The window marks the keyword's hits in the detail box on a cell click after a search or a
// category pick, and nothing after the list action or a fruitless search; the marks never enter
// the text, so copying and editing work as before.
#include "app/Unit1.h"
#include "app/detailview.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QtTest>

using namespace verdanth;

// Checks which stretches of text the detail box marks for the keyword last searched. Each test
// gets its own window from init, drives it through search and clickRow as a user would, then reads
// the result from the extra selections of Memo_Info. markedTexts and markStarts walk that same
// list in the same order, so their entries pair up by index. Functions ending in _data supply the
// rows over which the function of the same name is repeated.
class WindowHighlightTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void searchMarksEveryHit_data();
    void searchMarksEveryHit();
    void wildcardsMarkTheirLiteralPieces_data();
    void wildcardsMarkTheirLiteralPieces();
    void categoryPickMarks();
    void listingAndFruitlessSearchMarkNothing_data();
    void listingAndFruitlessSearchMarkNothing();
    void emptyKeywordKeepsTheSearch();
    void copyStaysPlain();
    void marksFollowEdits();

private:
    void search(const QString &keyword);
    int rowWithId(int id) const;
    // The stored 内容 of the row listed at `row`.
    QString storedText(int row) const;
    void clickRow(int row);
    QStringList markedTexts() const;
    QVector<int> markStarts() const;

    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<test::BoxCloser> m_boxes;
    QPlainTextEdit *m_box = nullptr;
    QTableView *m_grid = nullptr;
    // Filled once, when the test object is made, and only read afterwards; the tests share it
    // while the window is built anew for each.
    QVector<test::Row> m_rows = test::referenceRows();
};

// The runtime directory is made before the window and the box closer after it; cleanup takes them
// down in the reverse order.
void WindowHighlightTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_boxes = std::make_unique<test::BoxCloser>();
    m_box = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"));
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // A failure here keeps the test function from running, so the tests use both pointers
    // unchecked.
    QVERIFY(m_box && m_grid);
}

void WindowHighlightTest::cleanup()
{
    m_boxes.reset();
    m_form.reset();
    m_runtime.reset();
    // The box and the grid are children of the window and went with it, so the pointers are
    // cleared rather than left dangling.
    m_box = nullptr;
    m_grid = nullptr;
}

void WindowHighlightTest::search(const QString &keyword)
{
    test::searchFor(*m_form, keyword);
}

int WindowHighlightTest::rowWithId(int id) const
{
    return test::rowWithId(m_form->titleList(), id);
}

QString WindowHighlightTest::storedText(int row) const
{
    return test::storedContent(m_rows, m_form->titleList(), row);
}

void WindowHighlightTest::clickRow(int row)
{
    test::clickRow(*m_grid, row);
}

QStringList WindowHighlightTest::markedTexts() const
{
    QStringList texts;
    for (const QTextEdit::ExtraSelection &mark : m_box->extraSelections()) {
        texts << mark.cursor.selectedText();
    }
    return texts;
}

// Positions count UTF-16 units from the start of the document, as indexes into toPlainText do, so
// the two can be compared directly.
QVector<int> WindowHighlightTest::markStarts() const
{
    QVector<int> starts;
    for (const QTextEdit::ExtraSelection &mark : m_box->extraSelections()) {
        starts << mark.cursor.selectionStart();
    }
    return starts;
}

void WindowHighlightTest::searchMarksEveryHit_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("阿胶") << QStringLiteral("阿胶");
    QTest::newRow("甘草, many rows and hits") << QStringLiteral("甘草");
    QTest::newRow("a name") << QStringLiteral("参芪补气汤");
    QTest::newRow("Latin in another case") << QStringLiteral("EXAMPLE");
    // The first character takes two UTF-16 units, so this keyword has size 3 though it shows two
    // characters; a mark measured in characters would end too early.
    QTest::newRow("beyond the basic plane") << QStringLiteral("𠀀字");
    QTest::newRow("in a free text") << QStringLiteral("示例步骤");
}

// Every row the search lists, clicked, shows each place of the keyword in the box, found here
// by a plain scan of the box's own text.
void WindowHighlightTest::searchMarksEveryHit()
{
    QFETCH(QString, keyword);
    search(keyword);
    const int rows = m_grid->model()->rowCount();
    // Without a row the loop below would check nothing and still pass.
    QVERIFY(rows > 0);
    QVERIFY(m_boxes->boxes.isEmpty());
    int hits = 0;
    for (int row = 0; row < rows; ++row) {
        clickRow(row);
        const QString text = m_box->toPlainText();
        // Ties the box to the stored row first, since the expected places are then searched for in
        // the box's own text.
        QCOMPARE(text, test::laidOut(storedText(row)));
        QVector<int> expected;
        // The scan resumes after the whole hit, so hits never overlap: 阿胶阿胶 gives 0 and 2 for 阿胶.
        for (int at = text.indexOf(keyword, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(keyword, at + keyword.size(), Qt::CaseInsensitive)) {
            expected << at;
        }
        QCOMPARE(markStarts(), expected);
        for (const QString &mark : markedTexts()) {
            // Hits are found without regard to case, so EXAMPLE may mark text written in another
            // case.
            QCOMPARE(mark.toLower(), keyword.toLower());
        }
        for (const QTextEdit::ExtraSelection &mark : m_box->extraSelections()) {
            QCOMPARE(mark.format.background().color(), app::highlightColour());
        }
        hits += expected.size();
    }
    // A single row may have no hit, but if none had any, every comparison above would have been
    // between empty lists.
    QVERIFY(hits > 0);
}

void WindowHighlightTest::wildcardsMarkTheirLiteralPieces_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("_ inside a piece") << QStringLiteral("a_b") << 32 << QStringList{QStringLiteral("a_b")};
    QTest::newRow("typed %") << QStringLiteral("100%") << 32 << QStringList{QStringLiteral("100")};
    // Two pieces give two marks, listed in the order the window holds them; the text between them
    // stays unmarked.
    QTest::newRow("% between pieces") << QStringLiteral("当归%阿胶") << 3
                                      << QStringList{QStringLiteral("当归"), QStringLiteral("阿胶")};
    // No literal piece is left to mark, yet row 3 must still be listed, as the test looks it up
    // before clicking.
    QTest::newRow("wildcards only") << QStringLiteral("%") << 3 << QStringList{};
    QTest::newRow("across the break before 【")
        << QStringLiteral("补血饮【来源") << 3 << QStringList{QStringLiteral("补血饮"), QStringLiteral("【来源")};
}

void WindowHighlightTest::wildcardsMarkTheirLiteralPieces()
{
    QFETCH(QString, keyword);
    QFETCH(int, id);
    QFETCH(QStringList, marks);
    search(keyword);
    const int row = rowWithId(id);
    QVERIFY(row >= 0);
    clickRow(row);
    // Compares number and order as well as text, so a piece marked twice, or one mark too many,
    // fails.
    QCOMPARE(markedTexts(), marks);
}

void WindowHighlightTest::categoryPickMarks()
{
    auto *combo = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("滋补")));
    // The pick takes effect through posted events, so they are run before the search box is read.
    test::handlePostedEvents();
    QCOMPARE(m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->text(), QStringLiteral("滋补"));
    const int row = rowWithId(15);
    QVERIFY(row >= 0);
    clickRow(row);
    QVERIFY(markedTexts().size() >= 2);
    QVERIFY(m_box->toPlainText().startsWith(QStringLiteral("阿胶滋补膏")));
    // In 阿胶滋补膏 the characters 阿 and 胶 take positions 0 and 1, so the first 滋补 starts at 2.
    QCOMPARE(markStarts().first(), 2);
    for (const QString &mark : markedTexts()) {
        QCOMPARE(mark, QStringLiteral("滋补"));
    }
}

void WindowHighlightTest::listingAndFruitlessSearchMarkNothing_data()
{
    QTest::addColumn<bool>("fruitless");
    QTest::newRow("refresh") << false;
    QTest::newRow("fruitless search") << true;
}

void WindowHighlightTest::listingAndFruitlessSearchMarkNothing()
{
    QFETCH(bool, fruitless);
    search(QStringLiteral("阿胶"));
    clickRow(rowWithId(15));
    // Shows that marks were there to begin with, so their absence at the end means something.
    QVERIFY(!m_box->extraSelections().isEmpty());
    if (fruitless) {
        search(QStringLiteral("无此关键词"));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("对不起没有找到相关信息！请重新输入关键词")});
    } else {
        QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    }
    // Both ways must end with the long list, not the rows of the first search, before row 3 is
    // clicked.
    QVERIFY(m_grid->model()->rowCount() > 30);
    // Row 3 holds 阿胶 as well, so a stale keyword would mark it.
    clickRow(rowWithId(3));
    QVERIFY(m_box->toPlainText().contains(QStringLiteral("阿胶")));
    QVERIFY(m_box->extraSelections().isEmpty());
}

void WindowHighlightTest::emptyKeywordKeepsTheSearch()
{
    search(QStringLiteral("阿胶"));
    const int rows = m_grid->model()->rowCount();
    search(QString());
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("请输入搜索关键词！")});
    // The refused search leaves the earlier list in place, and the click below still marks that
    // search's keyword.
    QCOMPARE(m_grid->model()->rowCount(), rows);
    clickRow(rowWithId(3));
    QCOMPARE(markedTexts(), QStringList{QStringLiteral("阿胶")});
}

void WindowHighlightTest::copyStaysPlain()
{
    search(QStringLiteral("阿胶"));
    const int row = rowWithId(15);
    clickRow(row);
    QVERIFY(!m_box->extraSelections().isEmpty());
    const QString expected = test::laidOut(storedText(row));
    // No mark went into the text itself.
    for (QTextBlock block = m_box->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Extra selections are kept apart from the document; a mark written in as formatting
            // would show here as a fragment's background.
            QCOMPARE(it.fragment().charFormat().background().style(), Qt::NoBrush);
        }
    }
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Copy")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("该信息已经拷贝到剪切板.")});
    QCOMPARE(QApplication::clipboard()->text(), expected);
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // HTML on the clipboard is optional, but if present it must not carry the mark's colour.
    QVERIFY(!mime->hasHtml() || !mime->html().contains(app::highlightColour().name(), Qt::CaseInsensitive));
    QCOMPARE(m_box->toPlainText(), expected);
}

void WindowHighlightTest::marksFollowEdits()
{
    search(QStringLiteral("阿胶"));
    clickRow(rowWithId(15));
    QVERIFY(!m_box->isReadOnly());
    const QStringList before = markedTexts();
    // textCursor hands out a copy, so moving it has no effect on the box until it is set back.
    QTextCursor cursor = m_box->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_box->setTextCursor(cursor);
    m_box->setFocus();
    QTest::keyClicks(m_box, QStringLiteral("xy"));
    QVERIFY(m_box->toPlainText().startsWith(QStringLiteral("xy阿胶")));
    QCOMPARE(markedTexts(), before);
    // The text began with 阿胶 at 0; the two letters typed before it push the first mark to 2.
    QCOMPARE(markStarts().first(), 2);
}

QTEST_MAIN(WindowHighlightTest)
#include "test_window_highlight.moc"
