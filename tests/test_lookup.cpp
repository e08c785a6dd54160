// The lookup as a user drives it, on the real window: searching, listing, categories, the
// detail view and copy, wheel navigation and the web links.
#include "app/Unit1.h"
#include "app/datagrid.h"
#include "lookup/links.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QUrlQuery>
#include <QtTest>

using namespace verdanth;

namespace {

// What SQLite's LIKE with the keyword wrapped in % finds, written independently of the program:
// % any run, _ any one character, ASCII letters regardless of case.
QSet<int> expectedIds(const QVector<test::Row> &rows, const QString &keyword)
{
    // A keyword is cut at its wildcards, and each literal stretch is escaped as one run, so regex
    // signs in it match themselves. "示例_据%建议" becomes the equivalent of 示例.据.*建议. The pattern has
    // no anchors, so it may match anywhere in the text, which stands for the % that LIKE gets on
    // both sides.
    QString pattern;
    QString literal;
    for (const QChar c : keyword) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            pattern += QRegularExpression::escape(literal) +
                       (c == QLatin1Char('%') ? QStringLiteral(".*") : QStringLiteral("."));
            literal.clear();
        } else {
            // The loop goes by QChar, so a character beyond the basic plane arrives as two halves.
            // Neither half is a wildcard, so both land in the same run and are escaped as a pair.
            literal += c;
        }
    }
    // The run after the last wildcard is still pending here; for a keyword without wildcards it is
    // the whole keyword.
    pattern += QRegularExpression::escape(literal);
    // Without DotMatchesEverything a dot would stop at a line break, while % and _ in LIKE match
    // line breaks too.
    const QRegularExpression like(pattern, QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QSet<int> ids;
    for (const test::Row &row : rows) {
        // LIKE on a NULL text is not true, even for %, so a row without a text can be found by its
        // title alone.
        if (like.match(row.title).hasMatch() || (!row.contentNull && like.match(row.content).hasMatch())) {
            ids.insert(row.id);
        }
    }
    return ids;
}

} // namespace

// Each test function gets a fresh window from init() and loses it in cleanup(), so edits to the
// boxes and the listing do not leak from one data row to the next. The reference rows are read
// once and only compared against. Expected results come from those rows or from SQLite directly,
// not from the window under test.
class LookupTest : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls this slot by its name, given as a string in links(), so renaming it
    // breaks that test without a compile error. It is a public slot because Qt Test runs the
    // private ones as test functions.
    void captureUrl(const QUrl &url) { m_urls << url; }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void search_data();
    void search();
    void emptyKeywordChangesNothing();
    void refreshListsEverythingAgain();
    void keysStartNothing();
    void clicksEmptyTheSearchBox();
    void categoryPick_data();
    void categoryPick();
    void isCategory();
    void typingCompletesAndSearchesOnce_data();
    void typingCompletesAndSearchesOnce();
    void typingTextNoItemBegins();
    void fruitlessCommitAsksOnceAfterTheEvent();
    void commitAsTheBoxTakesTheFocusIsNoSecondAction();

    void cellClickShowsTheLaidOutText_data();
    void cellClickShowsTheLaidOutText();
    void clicksThatAreNotCellClicks();
    void nullTextEmptiesTheBox();
    void copy();
    void copyCountsBlanksAsText();

    void wheelMovesOneRowPerEvent();
    void wheelEventsThatAreNoTurnsPassOn();
    void wheelStep_data();
    void wheelStep();

    void links_data();
    void links();
    void linkAddress_data();
    void linkAddress();

private:
    QSet<int> listedIds() const;
    // The 标题 of the rows SQLite itself gives for `statement` on the embedded collection, in its order.
    QStringList engineTitles(const QString &statement) const;
    // The grid shows one column, 标题 under the title 标题, 300 px wide.
    void expectTitleColumnOnly() const;
    // Gives the row that now shows the id, or -1 when the current listing lacks it. The answer is
    // stale after the next search or refresh.
    int rowOf(int id) const;
    void clickRow(int id);
    void clickSearch() { QTest::mouseClick(button(QStringLiteral("Button_Search")), Qt::LeftButton); }
    QPushButton *button(const QString &name) const { return m_form->findChild<QPushButton *>(name); }
    QWheelEvent wheel(QPoint angle) const;

    // The reference rows and their ids are filled in initTestCase() and not changed afterwards.
    QVector<test::Row> m_rows;
    QSet<int> m_allIds;
    // The window is declared last of these three, so it is also destroyed first should cleanup()
    // not have run.
    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
    // The form owns the widgets behind these four pointers. They are looked up again in init() and
    // dangle once cleanup() has destroyed the form.
    QTableView *m_grid = nullptr;
    QLineEdit *m_keyword = nullptr;
    QComboBox *m_categories = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    // Filled by captureUrl() and emptied before each test function, so links() can count exactly
    // the addresses its one click opened.
    QList<QUrl> m_urls;
};

void LookupTest::initTestCase()
{
    // Loaded once for the whole run, before the first init(); expectedIds() and the checks of a
    // full listing rely on it.
    m_rows = test::referenceRows();
    for (const test::Row &row : m_rows) {
        m_allIds.insert(row.id);
    }
}

void LookupTest::init()
{
    // The order matters: the private runtime directory has to be in place before the form starts
    // up and makes its working copy, and the box recorder has to exist before a message box could
    // open during start-up.
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    // Many tests set the focus and send keys, which needs an active window. If this fails, Qt Test
    // skips the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Start-up itself must not have opened a message box; a later check of the recorded boxes
    // would otherwise count it.
    QVERIFY(m_boxes->boxes.isEmpty());
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    m_keyword = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    m_categories = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    m_detail = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"));
    m_urls.clear();
}

void LookupTest::cleanup()
{
    // Reverse order of init(): the window goes while its runtime directory and the box recorder
    // still exist.
    m_form.reset();
    m_boxes.reset();
    m_runtime.reset();
}

QSet<int> LookupTest::listedIds() const
{
    // A set says which rows are listed but hides their order and any repeats; tests that care
    // about order compare titles with engineTitles() instead.
    QSet<int> ids;
    const lookup::TitleList &list = m_form->titleList();
    for (int row = 0; row < list.rowCount(); ++row) {
        ids.insert(static_cast<int>(list.idAt(row)));
    }
    return ids;
}

QStringList LookupTest::engineTitles(const QString &statement) const
{
    // The statement runs on a separate copy written to a temporary directory, so the window's own
    // working copy is not touched. The directory is declared before the database object and
    // therefore outlives it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reference.sqlite"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(test::embeddedCollection()) < 0) {
        // QVERIFY cannot be used in a function that returns a value, so a failed write ends the
        // whole run here.
        qFatal("cannot write the reference copy");
    }
    // Closing flushes the buffered bytes to disk before SQLite opens the file.
    file.close();
    test::SqliteFile db(path);
    QStringList titles;
    for (const QVariantList &row : db.rows(statement)) {
        // The title is taken from the second column, so a statement passed in must select it
        // there.
        titles << row.at(1).toString();
    }
    return titles;
}

void LookupTest::expectTitleColumnOnly() const
{
    // A failed check returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    QCOMPARE(m_grid->model()->columnCount(), 1);
    QCOMPARE(m_grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题"));
    QVERIFY(!m_grid->isColumnHidden(0));
    QCOMPARE(m_grid->columnWidth(0), 300);
}

int LookupTest::rowOf(int id) const
{
    const lookup::TitleList &list = m_form->titleList();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.idAt(row) == id) {
            return row;
        }
    }
    // No row has this number, so model()->index() turns it into an invalid index, which clickRow()
    // checks for.
    return -1;
}

void LookupTest::clickRow(int id)
{
    // An id that the present listing lacks gives row -1 and an invalid index, and the helper stops
    // before it would click at a meaningless place.
    const QModelIndex index = m_grid->model()->index(rowOf(id), 0);
    QVERIFY(index.isValid());
    // The click goes to a point in the viewport, so the row has to be scrolled into view before
    // its rectangle is asked for.
    m_grid->scrollTo(index);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(index).center());
}

QWheelEvent LookupTest::wheel(QPoint angle) const
{
    // The position is the middle of the grid's viewport, whichever widget the event is later sent
    // to. The pixel delta stays null, so only the angle can tell the direction.
    const QPointF at = m_grid->viewport()->rect().center();
    return QWheelEvent(at, m_grid->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

void LookupTest::search_data()
{
    QTest::addColumn<QString>("keyword");
    // False leaves the box as the window started with it; search() then first confirms that this
    // start-up text equals the keyword.
    QTest::addColumn<bool>("typed");
    QTest::newRow("a category word") << QStringLiteral("补气") << true;
    QTest::newRow("in the text only") << QStringLiteral("阿胶") << true;
    QTest::newRow("in the name only") << QStringLiteral("逍遥") << true;
    QTest::newRow("quote mark") << QStringLiteral("'") << true;
    QTest::newRow("double quote") << QStringLiteral("\"") << true;
    // In this row and the next the wildcards keep their LIKE meaning: they are not searched for as
    // literal signs.
    QTest::newRow("% finds every row") << QStringLiteral("%") << true;
    QTest::newRow("_ any one character") << QStringLiteral("_") << true;
    QTest::newRow("wildcards inside") << QStringLiteral("示例_据%建议") << true;
    QTest::newRow("Latin case") << QStringLiteral("WWW.EXAMPLE") << true;
    // One character made of two UTF-16 units, which must reach the database as a whole.
    QTest::newRow("beyond the basic plane") << QStringLiteral("𠀀") << true;
    QTest::newRow("no hit") << QStringLiteral("无此关键词") << true;
    QTest::newRow("blank") << QStringLiteral(" ") << true;
    // The prompt is searched for like any typed word, unlike the category box's prompt, which
    // starts no search.
    QTest::newRow("untouched initial text") << QStringLiteral("请输入搜索关键词") << false;
}

void LookupTest::search()
{
    QFETCH(QString, keyword);
    QFETCH(bool, typed);
    if (typed) {
        m_keyword->setText(keyword);
    }
    QCOMPARE(m_keyword->text(), keyword);
    QString statusBehindBox;
    QSet<int> listedBehindBox;
    // Runs while a message box is open, which is the only moment when the empty result can be seen
    // behind it. It writes to local variables, so it must not be called after this function has
    // returned.
    m_boxes->whileShown = [&] {
        statusBehindBox = m_form->statusLine();
        listedBehindBox = listedIds();
    };
    clickSearch();

    const QSet<int> expected = expectedIds(m_rows, keyword);
    // Joining the parts keeps a % in the keyword as it is; chained arg() calls would take a %1
    // inside the keyword for the place of the count.
    const QString status = QStringLiteral("关于") + keyword + QStringLiteral("的信息,共搜索到") +
                           QString::number(expected.size()) + QStringLiteral("条");
    // The count of the search stays on the status line even after a fruitless search has brought
    // the whole table back: 0 hits is shown above a full list.
    QCOMPARE(m_form->statusLine(), status);
    if (expected.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("对不起没有找到相关信息！请重新输入关键词")});
        QCOMPARE(m_boxes->boxes[0].title, QStringLiteral("Verdanth查询 V1.0"));
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::NoIcon);
        // The count is on the status line before the box, and the whole table comes back after it.
        QCOMPARE(statusBehindBox, status);
        QVERIFY(listedBehindBox.isEmpty());
        // The list goes from empty, as seen behind the box, to complete once the box is closed.
        QCOMPARE(listedIds(), m_allIds);
        // The order is checked too, against wholeTableStatement(); after Refresh the reference is
        // listStatement() instead.
        QCOMPARE(test::listedTitles(m_form->titleList()), engineTitles(lookup::wholeTableStatement()));
    } else {
        QVERIFY(m_boxes->boxes.isEmpty());
        QCOMPARE(listedIds(), expected);
    }
    expectTitleColumnOnly();
    QCOMPARE(m_keyword->text(), keyword);
    // Searching must leave the working copy byte for byte as it was unpacked, for keywords with
    // quotes and wildcards as well.
    QCOMPARE(test::readFile(m_runtime->workingCopy()), test::embeddedCollection());
}

void LookupTest::emptyKeywordChangesNothing()
{
    // A first search makes the list and the status line differ from their start-up state, so that
    // an unwanted reset by the empty search would show.
    m_keyword->setText(QStringLiteral("补血"));
    clickSearch();
    const QSet<int> before = listedIds();
    const QString status = m_form->statusLine();
    m_keyword->clear();
    clickSearch();
    // An empty keyword is answered with a request for one, not run as a search that would match
    // every row.
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("请输入搜索关键词！")});
    QCOMPARE(listedIds(), before);
    QCOMPARE(m_form->statusLine(), status);
}

void LookupTest::refreshListsEverythingAgain()
{
    m_keyword->setText(QStringLiteral("补血"));
    clickSearch();
    // Without a shortened list the following check could not tell whether Refresh did anything.
    QVERIFY(listedIds().size() < m_allIds.size());
    QTest::mouseClick(button(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    QCOMPARE(listedIds(), m_allIds);
    QCOMPARE(m_form->statusLine(), QStringLiteral("共%1条信息").arg(m_allIds.size()));
    QCOMPARE(test::listedTitles(m_form->titleList()), engineTitles(lookup::listStatement()));
    expectTitleColumnOnly();
    // Refresh restores the listing but leaves the keyword in its box.
    QCOMPARE(m_keyword->text(), QStringLiteral("补血"));
}

void LookupTest::keysStartNothing()
{
    // Setting the text alone starts no search either; the status line checked below still has to
    // show the start-up count.
    m_keyword->setText(QStringLiteral("补血"));
    m_keyword->setFocus();
    QTest::keyClick(m_keyword, Qt::Key_Return);
    QTest::keyClick(m_keyword, Qt::Key_Enter);
    QTest::keyClick(m_keyword, Qt::Key_Escape);
    // Escape goes to the window as well as to the box, since it must not close the window from
    // either.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QVERIFY(m_boxes->boxes.isEmpty());
    QCOMPARE(m_form->statusLine(), QStringLiteral("共%1条信息").arg(m_allIds.size()));
    QVERIFY(m_form->isVisible());
}

void LookupTest::clicksEmptyTheSearchBox()
{
    // One left click is enough to empty the box, so the tests that need a keyword set it with
    // setText() and do not click into it.
    QTest::mouseClick(m_keyword, Qt::LeftButton);
    QCOMPARE(m_keyword->text(), QString());
    m_keyword->setText(QStringLiteral("阿胶"));
    QTest::mouseDClick(m_keyword, Qt::LeftButton);
    QCOMPARE(m_keyword->text(), QString());
    m_keyword->setText(QStringLiteral("阿胶"));
    // A right click is for the context menu and has to keep the text, or there would be nothing
    // left to copy from it.
    QTest::mouseClick(m_keyword, Qt::RightButton);
    QCOMPARE(m_keyword->text(), QStringLiteral("阿胶"));
}

void LookupTest::categoryPick_data()
{
    QTest::addColumn<int>("item");
    // The data rows are item indexes 0 to 19; the word for each is read from the box itself in
    // categoryPick().
    for (int i = 0; i < 20; ++i) {
        QTest::newRow(qPrintable(QString::number(i))) << i;
    }
}

void LookupTest::categoryPick()
{
    QFETCH(int, item);
    const QString word = m_categories->itemText(item);
    // Pick it from the drop-down list, as a user does.
    m_categories->showPopup();
    QAbstractItemView *list = m_categories->view();
    // The list may appear and disappear with a delay, so its state is polled; a click sent before
    // it is visible would not be a real pick.
    QTRY_VERIFY(list->isVisible());
    const QModelIndex index = list->model()->index(item, 0);
    // An item further down may lie outside the visible part of the list, where its rectangle could
    // not be clicked.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QTRY_VERIFY(!list->isVisible());
    // Work that the pick has posted must be done before the results are read.
    test::handlePostedEvents();

    QCOMPARE(m_categories->currentText(), word);
    // The picked word is also copied into the search box, so both boxes show what the list was
    // searched for.
    QCOMPARE(m_keyword->text(), word);
    const QSet<int> expected = expectedIds(m_rows, word);
    // A category without a row would take the no-result path, with a message box and the whole
    // table, and the checks below would not fit it.
    QVERIFY2(!expected.isEmpty(), "the sample collection has a row for every category");
    QCOMPARE(listedIds(), expected);
    QCOMPARE(m_form->statusLine(), QStringLiteral("关于%1的信息,共搜索到%2条").arg(word).arg(expected.size()));
    QVERIFY(m_boxes->boxes.isEmpty());
}

void LookupTest::isCategory()
{
    QVERIFY(lookup::isCategory(QStringLiteral("补气")));
    // Whatever is neither empty nor exactly the prompt counts as a category: a lone blank does,
    // and so does the prompt without its last character. The word need not be an item of the box.
    QVERIFY(lookup::isCategory(QStringLiteral(" ")));
    QVERIFY(!lookup::isCategory(QString()));
    QVERIFY(!lookup::isCategory(QStringLiteral("分类查看")));
    QVERIFY(lookup::isCategory(QStringLiteral("分类查")));
}

void LookupTest::typingCompletesAndSearchesOnce_data()
{
    QTest::addColumn<bool>("inputMethod");
    QTest::newRow("key event") << false;
    QTest::newRow("input method commit") << true;
}

void LookupTest::typingCompletesAndSearchesOnce()
{
    QFETCH(bool, inputMethod);
    // What one search for 补气 costs, counted as the list's resets.
    QSignalSpy resets(m_grid->model(), &QAbstractItemModel::modelReset);
    // One search may reset the model more than once, so its cost is measured here and later
    // compared, instead of assuming one reset.
    m_keyword->setText(QStringLiteral("补气"));
    clickSearch();
    const int oneSearch = resets.count();
    // Puts back the full list, and the next line the search box's prompt, so that the effects of
    // typing cannot be mistaken for those of the measuring search. The counter is cleared after
    // both.
    QTest::mouseClick(button(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    m_keyword->setText(QStringLiteral("请输入搜索关键词"));
    resets.clear();

    m_categories->setFocus();
    // With the prompt selected, the typed character replaces it; otherwise the text would become
    // the prompt with 补 added.
    m_categories->lineEdit()->selectAll();
    QCOMPARE(m_categories->lineEdit()->selectedText(), QStringLiteral("分类查看"));
    if (inputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("补"));
        QApplication::sendEvent(m_categories, &commit);
    } else {
        // The key code is unknown because no key stands for this character; the text the event
        // carries is what counts.
        QTest::sendKeyEvent(QTest::Click, m_categories, Qt::Key_unknown, QStringLiteral("补"), Qt::NoModifier);
    }
    // The search runs once the event has been handled, never inside it.
    QCOMPARE(resets.count(), 0);
    // The copy into the search box waits as well, so the state before the posted work is still
    // untouched in full.
    QCOMPARE(m_keyword->text(), QStringLiteral("请输入搜索关键词"));
    test::handlePostedEvents();

    // Only 补 was entered; the box completed it to 补气, and that completed word is what gets
    // searched.
    QCOMPARE(m_categories->currentText(), QStringLiteral("补气"));
    QCOMPARE(m_keyword->text(), QStringLiteral("补气"));
    QCOMPARE(m_form->statusLine(),
             QStringLiteral("关于补气的信息,共搜索到%1条").arg(expectedIds(m_rows, QStringLiteral("补气")).size()));
    QCOMPARE(listedIds(), expectedIds(m_rows, QStringLiteral("补气")));
    // Typing and completing change the text in two steps, yet together they may cost no more
    // resets than the one search measured above.
    QCOMPARE(resets.count(), oneSearch);
    QVERIFY(m_boxes->boxes.isEmpty());
    if (!inputMethod) {
        // The completed part is left selected, so the next character typed replaces it instead of
        // landing behind it.
        QCOMPARE(m_categories->lineEdit()->selectedText(), QStringLiteral("气"));
    }
}

void LookupTest::typingTextNoItemBegins()
{
    m_categories->setFocus();
    m_categories->lineEdit()->selectAll();
    // Events are not handled here before the results are read, so typeKeys() is relied on to let
    // the search for each character finish.
    test::typeKeys(m_categories, QStringLiteral("zz"));
    QCOMPARE(m_categories->currentText(), QStringLiteral("zz"));
    QCOMPARE(m_keyword->text(), QStringLiteral("zz"));
    // One search per character typed: "z", then "zz"; neither finds anything.
    QCOMPARE(m_boxes->texts(), QStringList(2, QStringLiteral("对不起没有找到相关信息！请重新输入关键词")));
    QCOMPARE(m_form->statusLine(), QStringLiteral("关于zz的信息,共搜索到0条"));
    // After the last fruitless search the whole table is listed again.
    QCOMPARE(listedIds(), m_allIds);
    // Emptying the box, or typing its prompt back, searches for nothing.
    m_boxes->boxes.clear();
    m_categories->lineEdit()->selectAll();
    QTest::keyClick(m_categories, Qt::Key_Delete);
    test::handlePostedEvents();
    QCOMPARE(m_categories->currentText(), QString());
    QVERIFY(m_boxes->boxes.isEmpty());
    // Emptying the category box leaves the search box with the word of the last search.
    QCOMPARE(m_keyword->text(), QStringLiteral("zz"));
}

// A message box opened while an input method's commit is being delivered takes the focus, and an
// input method that commits its pre-edit text on a change of focus (IBus) then sends the same text
// again: the box is opened once the commit has been handled.
void LookupTest::fruitlessCommitAsksOnceAfterTheEvent()
{
    // Kept to show that neither the composition nor the bare delivery of the commit has started a
    // search.
    const QString statusBefore = m_form->statusLine();
    m_categories->setFocus();
    m_categories->lineEdit()->selectAll();
    // This event carries only pre-edit text and no commit string, so the line edit displays it
    // while text() stays the same.
    QInputMethodEvent composing(QStringLiteral("字不"), {});
    QApplication::sendEvent(m_categories->lineEdit(), &composing);
    test::handlePostedEvents();
    // The text being composed is no change of the text: nothing is searched for it.
    QCOMPARE(m_form->statusLine(), statusBefore);
    QVERIFY(m_boxes->boxes.isEmpty());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("字不"));
    QApplication::sendEvent(m_categories->lineEdit(), &commit);
    // Still nothing has happened directly after sendEvent(): the search and its message box wait
    // for the posted work below.
    QVERIFY(m_boxes->boxes.isEmpty());
    QCOMPARE(m_form->statusLine(), statusBefore);
    test::handlePostedEvents();

    // Exactly one box: the comparison is with the whole list, so a second identical message would
    // fail it.
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("对不起没有找到相关信息！请重新输入关键词")});
    QCOMPARE(m_categories->currentText(), QStringLiteral("字不"));
    QCOMPARE(m_keyword->text(), QStringLiteral("字不"));
    QCOMPARE(m_form->statusLine(), QStringLiteral("关于字不的信息,共搜索到0条"));
    QCOMPARE(listedIds(), m_allIds);
}

// Commits `text` into `target` as soon as a message box is shown, as IBus's Qt module commits the
// composition it still holds when a box takes the focus.
class LateCommit : public QObject
{
public:
    LateCommit(QWidget *target, const QString &text) : m_target(target), m_text(text)
    {
        // A filter on the application sees the events of every widget, which is how the message
        // box can be noticed without having its pointer. QObject's destructor removes the filter
        // again.
        qApp->installEventFilter(this);
    }
    // Lets a test prove that the late text really was sent; without that its other checks would
    // pass for no reason.
    bool delivered() const { return m_delivered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_delivered && event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
            // Set before the commit is sent, because the commit may lead to another message box,
            // whose Show event would come back into this filter and send the text again.
            m_delivered = true;
            QInputMethodEvent commit;
            commit.setCommitString(m_text);
            QApplication::sendEvent(m_target, &commit);
        }
        // The event is passed on, so the message box is shown as usual.
        return false;
    }

private:
    // Not owned; it has to outlive this object for as long as a message box may still appear.
    QWidget *m_target;
    QString m_text;
    bool m_delivered = false;
};

// A slow input method may still hold a composition when the action's message box takes the focus,
// and IBus's Qt module commits what it holds into the box losing the focus then. That text comes
// while the action runs, from no key of the user's, who cannot type into the window behind a
// modal box: it starts no second search and opens no second box.
void LookupTest::commitAsTheBoxTakesTheFocusIsNoSecondAction()
{
    QLineEdit *edit = m_categories->lineEdit();
    // Installed before the first commit, so it is already listening when that commit's message box
    // opens.
    LateCommit late(m_categories, QStringLiteral("不"));
    m_categories->setFocus();
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("字不"));
    QApplication::sendEvent(edit, &commit);
    test::handlePostedEvents();
    // The late commit arrives during the first pass. Anything it posted would run in this second
    // pass, where a wrong second search would show.
    test::handlePostedEvents();

    QVERIFY(late.delivered());
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("对不起没有找到相关信息！请重新输入关键词")});
    // The word of the user's own commit stays; the late 不 is not carried over to the search box.
    QCOMPARE(m_keyword->text(), QStringLiteral("字不"));
    QCOMPARE(m_form->statusLine(), QStringLiteral("关于字不的信息,共搜索到0条"));
    QCOMPARE(listedIds(), m_allIds);
}

void LookupTest::cellClickShowsTheLaidOutText_data()
{
    QTest::addColumn<int>("id");
    // The ids are chosen for the shape of their texts: some have 【 headings, others only their own
    // line breaks, and the test treats the two kinds differently.
    QTest::newRow("headed, with a support section") << 3;
    QTest::newRow("opens with a variant of the name") << 9;
    QTest::newRow("unmatched bracket") << 26;
    QTest::newRow("free text") << 36;
    QTest::newRow("free text with its own line breaks") << 38;
    QTest::newRow("beyond the basic plane") << 29;
}

void LookupTest::cellClickShowsTheLaidOutText()
{
    QFETCH(int, id);
    const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const test::Row &r) { return r.id == id; });
    QVERIFY(row != m_rows.cend());
    clickRow(id);
    QCOMPARE(m_form->titleList().idAt(m_grid->currentIndex().row()), id);

    // The expected layout is worked out from the raw text: a line break goes before every 【, every
    // # is dropped and CR LF becomes LF. So "甲【来源】乙#" is expected as "甲", then "【来源】乙" on a line
    // of its own.
    QString expected = row->content;
    expected.replace(QStringLiteral("【"), QStringLiteral("\n【")).remove(QLatin1Char('#'));
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(m_detail->toPlainText(), expected);
    QVERIFY(!m_detail->toPlainText().contains(QLatin1Char('\r')));
    const QStringList lines = m_detail->toPlainText().split(QLatin1Char('\n'));
    if (row->content.contains(QStringLiteral("【"))) {
        // The first line is whatever stands before the first 【, and it is empty when the text
        // opens with one.
        QVERIFY(row->content.startsWith(lines.first()));
        // One block for the opening plus one for each 【: three headings give four blocks. This
        // holds for headed texts that have no line breaks of their own.
        QCOMPARE(m_detail->document()->blockCount(), row->content.count(QStringLiteral("【")) + 1);
        for (const QString &line : lines.mid(1)) {
            QVERIFY2(line.startsWith(QStringLiteral("【")), qPrintable(line));
        }
    } else {
        // Without headings the only line breaks are the text's own, so two CR LF pairs give three
        // blocks.
        QCOMPARE(m_detail->document()->blockCount(), row->content.count(QStringLiteral("\r\n")) + 1);
    }
    // Clicking the name that is already current shows it again, after the box was edited.
    m_detail->setPlainText(QStringLiteral("edited"));
    // The current row does not change with this click, so showing the text must depend on the
    // click itself and not on a change of row.
    clickRow(id);
    QCOMPARE(m_detail->toPlainText(), expected);
}

void LookupTest::clicksThatAreNotCellClicks()
{
    clickRow(3);
    const QString shown = m_detail->toPlainText();
    // An empty box would make the comparison at the end meaningless.
    QVERIFY(!shown.isEmpty());
    // Title row, record indicator, a column resize, the keyboard, a new search: none show a text.
    QHeaderView *titles = m_grid->horizontalHeader();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(titles->sectionViewportPosition(1) + 20, 5));
    QHeaderView *indicator = m_grid->verticalHeader();
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, QPoint(4, indicator->sectionViewportPosition(0) + 5));
    const int edge = titles->sectionViewportPosition(1) + titles->sectionSize(1) - 1;
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    QTest::mouseMove(titles->viewport(), QPoint(edge + 30, 5));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, 5));
    m_grid->setFocus();
    // The arrow keys move the current row without a click, and the detail box must not follow
    // them.
    QTest::keyClick(m_grid, Qt::Key_Down);
    QTest::keyClick(m_grid, Qt::Key_Down);
    m_keyword->setText(QStringLiteral("补血"));
    clickSearch();
    QTest::mouseClick(button(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    // One comparison after the whole sequence: the text of row 3 has to outlast each of the steps
    // above.
    QCOMPARE(m_detail->toPlainText(), shown);
    QVERIFY(m_boxes->boxes.isEmpty());
}

void LookupTest::nullTextEmptiesTheBox()
{
    // A text is shown first, so that the empty box afterwards is the work of the second click.
    clickRow(3);
    QVERIFY(!m_detail->toPlainText().isEmpty());
    clickRow(17);
    QCOMPARE(m_detail->toPlainText(), QString());
    QTest::mouseClick(button(QStringLiteral("Button_Copy")), Qt::LeftButton);
    // An emptied box counts as having nothing to copy, the same as before the first click on a
    // name.
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("请选择一条信息再复制！")});
}

void LookupTest::copy()
{
    // A known clipboard content, so the refused copy can be seen to have left it alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(button(QStringLiteral("Button_Copy")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("请选择一条信息再复制！")});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    clickRow(38);
    // The user's edits are copied too, exactly as the box holds them.
    m_detail->moveCursor(QTextCursor::End);
    m_detail->insertPlainText(QStringLiteral("\n我的笔记"));
    // Forgets the refusal from the first half, so the next comparison sees only the message of
    // this copy.
    m_boxes->boxes.clear();
    QTest::mouseClick(button(QStringLiteral("Button_Copy")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("该信息已经拷贝到剪切板.")});
    QCOMPARE(QGuiApplication::clipboard()->text(), m_detail->toPlainText());
    // The end of the stored text and the note together show that the edit was added to the text
    // and did not replace it.
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("不是医疗建议。\n我的笔记")));
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n　　")));
    // Copying leaves the whole text selected. Only the lengths are compared, because
    // selectedText() gives line breaks as U+2029 and not as \n.
    QCOMPARE(m_detail->textCursor().selectedText().size(), m_detail->toPlainText().size());
}

void LookupTest::copyCountsBlanksAsText()
{
    // Only a really empty box is refused: the text is neither trimmed for the test of emptiness
    // nor for the clipboard.
    m_detail->setPlainText(QStringLiteral(" \n"));
    QTest::mouseClick(button(QStringLiteral("Button_Copy")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("该信息已经拷贝到剪切板.")});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" \n"));
}

void LookupTest::wheelMovesOneRowPerEvent()
{
    clickRow(3);
    const QString shown = m_detail->toPlainText();
    // Starts the steps from the first row while the detail box keeps the text clicked before.
    m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    const int last = m_grid->model()->rowCount() - 1;
    const struct
    {
        QPoint angle;
        int row;
    } steps[] = {
        {{0, -120}, 1}, {{0, -960}, 2}, {{0, -8}, 3}, {{0, 120}, 2}, {{0, 120}, 1}, {{0, 120}, 0}, {{0, 120}, 0},
    };
    for (const auto &step : steps) {
        QWheelEvent event = wheel(step.angle);
        QVERIFY(QApplication::sendEvent(m_grid->viewport(), &event));
        QCOMPARE(m_grid->currentIndex().row(), step.row);
        // The selection has to move together with the current row, or the highlighted name would
        // be another one.
        QVERIFY(m_grid->selectionModel()->isSelected(m_grid->currentIndex()));
    }
    // Starting from row 0, this sends three events more than are needed to reach the last row, so
    // the end of the list must hold the position.
    for (int i = 0; i < last + 3; ++i) {
        QWheelEvent event = wheel({0, -120});
        QApplication::sendEvent(m_grid->viewport(), &event);
    }
    QCOMPARE(m_grid->currentIndex().row(), last);
    // Turning the wheel moves through the names without showing their texts.
    QCOMPARE(m_detail->toPlainText(), shown);
    QVERIFY(m_boxes->boxes.isEmpty());

    // The hook lasts across listings, and over the scroll bar too.
    QTest::mouseClick(button(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    // A new listing puts the current row back at the top, which the next step counts from.
    QCOMPARE(m_grid->currentIndex().row(), 0);
    QWheelEvent event = wheel({0, -120});
    QApplication::sendEvent(m_grid->verticalScrollBar(), &event);
    QCOMPARE(m_grid->currentIndex().row(), 1);
}

void LookupTest::wheelEventsThatAreNoTurnsPassOn()
{
    // A horizontal turn and an event without any movement; neither has a vertical part, so the
    // current row stays at the 0 it has at start-up.
    for (const QPoint angle : {QPoint(120, 0), QPoint(0, 0)}) {
        QWheelEvent event = wheel(angle);
        QApplication::sendEvent(m_grid->viewport(), &event);
        QCOMPARE(m_grid->currentIndex().row(), 0);
    }
    QVERIFY(m_boxes->boxes.isEmpty());
}

void LookupTest::wheelStep_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<int>("step");
    // The step is a row offset, opposite in sign to the vertical delta: a negative delta moves
    // down the list, which is +1.
    QTest::newRow("one notch toward the user") << QPoint(0, -120) << QPoint() << +1;
    QTest::newRow("one notch away") << QPoint(0, 120) << QPoint() << -1;
    QTest::newRow("many notches still one row") << QPoint(0, -960) << QPoint() << +1;
    QTest::newRow("a fine-grained wheel's small step") << QPoint(0, 8) << QPoint() << -1;
    QTest::newRow("horizontal only") << QPoint(120, 0) << QPoint() << 0;
    QTest::newRow("touchpad begin or end") << QPoint() << QPoint() << 0;
    // When the angle is null the pixel delta decides, with the same sign rule: -3 pixels give +1.
    QTest::newRow("touchpad pixels only") << QPoint() << QPoint(0, -3) << +1;
    // Only the vertical part counts: for (40, -60) the -60 gives +1 and the 40 is ignored.
    QTest::newRow("diagonal") << QPoint(40, -60) << QPoint() << +1;
}

void LookupTest::wheelStep()
{
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixels);
    QFETCH(int, step);
    // The function is called directly on an event built here, so this test covers deltas that
    // wheel() cannot make, such as pixels without an angle.
    const QWheelEvent event(QPointF(5, 5), QPointF(5, 5), pixels, angle, Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
    QCOMPARE(app::wheelStep(event), step);
}

void LookupTest::links_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("version");
    // Tells which of the two base addresses the control has to open: true for homeSite(), false
    // for supportSite().
    QTest::addColumn<bool>("home");
    const struct
    {
        const char *name;
        bool home;
    } controls[] = {{"Image1", true},     {"Label8", true},  {"Label3", true},
                    {"Button_Web", true}, {"Label5", false}, {"Button_Updata", false}};
    for (const auto &c : controls) {
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << QStringLiteral("1.3.20130108") << c.home;
    }
    QTest::newRow("edited version") << QStringLiteral("Button_Web") << QStringLiteral("2.0") << true;
    QTest::newRow("empty version") << QStringLiteral("Label5") << QString() << false;
    // Each of these signs has a meaning in an address; links() expects them to come back as part
    // of the one query value.
    QTest::newRow("version with # / &") << QStringLiteral("Image1") << QStringLiteral("1#a/b&c=d") << true;
}

void LookupTest::links()
{
    QFETCH(QString, control);
    QFETCH(QString, version);
    QFETCH(bool, home);
    // While this handler is set, https addresses are handed to captureUrl() and no browser is
    // opened.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl");
    auto *versionBox = m_form->findChild<QLineEdit *>(QStringLiteral("Edit_SoftVer"));
    // The version is read from this box at the time of the click, so an edit made after start-up
    // has to appear in the address.
    versionBox->setText(version);
    auto *widget = m_form->findChild<QWidget *>(control);
    if (!widget->isVisible()) {
        // Controls that are not visible at first are on the second tab page; a click on a hidden
        // widget would prove nothing.
        m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    }
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(3, 3));
    // Removed before the first check below, because a failing check returns at once and would
    // leave the handler set for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(m_urls.size(), 1);
    const QUrl url = m_urls.first();
    const QUrl base(home ? lookup::homeSite() : lookup::supportSite());
    QCOMPARE(url.scheme(), base.scheme());
    QCOMPARE(url.host(), base.host());
    QCOMPARE(url.path(), QStringLiteral("/"));
    QCOMPARE(url.fragment(), QString());
    // A bare & in the version would split the query into two items, and a bare # would cut it off
    // into the fragment checked above.
    QCOMPARE(QUrlQuery(url).queryItems(QUrl::FullyDecoded).size(), 1);
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("qq"), QUrl::FullyDecoded),
             QStringLiteral("Quillora") + version);
    // The caption was built once at start-up.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Verdanth大全2013 1.3.20130108"));
    QVERIFY(m_boxes->boxes.isEmpty());
}

void LookupTest::linkAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("address");
    QTest::newRow("design version") << QStringLiteral("https://www.example.com") << QStringLiteral("1.3.20130108")
                                    << QStringLiteral("https://www.example.com/?qq=Quillora1.3.20130108");
    QTest::newRow("empty version") << QStringLiteral("https://help.example.org") << QString()
                                   << QStringLiteral("https://help.example.org/?qq=Quillora");
    // A base that already ends in a slash must not get a second one.
    QTest::newRow("trailing slash") << QStringLiteral("https://www.example.com/") << QStringLiteral("2")
                                    << QStringLiteral("https://www.example.com/?qq=Quillora2");
    // #, /, & and = are expected percent-encoded, as %23, %2F, %26 and %3D, so none of them can
    // end or divide the value.
    QTest::newRow("delimiters stay in the value")
        << QStringLiteral("https://www.example.com") << QStringLiteral("1#x/y&z=1")
        << QStringLiteral("https://www.example.com/?qq=Quillora1%23x%2Fy%26z%3D1");
    // Text that looks like a host, a port, a path or a scheme stays inside the value; the scheme,
    // host and path checks in linkAddress() show that the base is unaffected.
    QTest::newRow("a host and scheme typed in")
        << QStringLiteral("https://www.example.com") << QStringLiteral("@evil.example:80/..\\javascript:")
        << QStringLiteral("https://www.example.com/"
                          "?qq=Quillora%40evil.example%3A80%2F..%5Cjavascript%3A");
    // The percent sign itself is encoded, so %41 becomes %2541 and is not decoded to A. The plus
    // becomes %2B, since form decoding would read a bare one as a blank.
    QTest::newRow("percent and blanks") << QStringLiteral("https://www.example.com") << QStringLiteral("%41 +")
                                        << QStringLiteral("https://www.example.com/?qq=Quillora%2541%20%2B");
}

void LookupTest::linkAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, version);
    QFETCH(QString, address);
    const QUrl url = lookup::linkAddress(base, version);
    // Compared in fully encoded form; a decoded form could hide a delimiter that was left bare.
    QCOMPARE(url.toString(QUrl::FullyEncoded), address);
    QCOMPARE(url.scheme(), QUrl(base).scheme());
    QCOMPARE(url.host(), QUrl(base).host());
    QCOMPARE(url.path(), QStringLiteral("/"));
    // The way back: decoding the value must return the version exactly as it was typed.
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("qq"), QUrl::FullyDecoded),
             QStringLiteral("Quillora") + version);
}

QTEST_MAIN(LookupTest)
#include "test_lookup.moc"
