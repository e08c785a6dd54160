// Back and forward through what was read, on the real window: Alt+Left and Alt+Right and the
// mouse's back and forward buttons, delivered to the window as the window system delivers them,
// each restore compared with what the window showed right after the click it restores.
#include "app/Unit1.h"
#include "lookup/statements.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace verdanth;

namespace {

const QString noResult = QStringLiteral("对不起没有找到相关信息！请重新输入关键词");

// What the window shows of a step.
struct Shown
{
    QString searchBox;
    QString categoryBox;
    QVector<qint64> listed;
    int currentRow;
    QString detail;
    QStringList marks;
    QString status;
};

// How a step is asked for.
enum class Way
{
    Keys,
    Buttons
};

// Counts the times a widget is shown: a notice is shown once for each text it tells.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *watched) : m_watched(watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_watched && event->type() == QEvent::Show) {
            ++count;
        }
        return false;
    }

private:
    QWidget *m_watched;
};

} // namespace

Q_DECLARE_METATYPE(Way)

class WindowHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void restores_data();
    void restores();
    void bothEndsDoNothing_data();
    void bothEndsDoNothing();
    void aClickAfterGoingBackDropsTheStepsForward();
    void keepsAHundredSteps();
    void anywhereInTheWindow_data();
    void anywhereInTheWindow();
    void theButtonsReachNoControl();
    void otherKeysAndButtonsAreNoSteps_data();
    void otherKeysAndButtonsAreNoSteps();
    void theTextIsReadAgain();
    void aStepClosesTheNamesSuggested_data();
    void aStepClosesTheNamesSuggested();
    void aCompositionIsNoStep();

private:
    void refresh() { QTest::mouseClick(button(QStringLiteral("Button_Refresh")), Qt::LeftButton); }
    void search(const QString &keyword);
    void pickCategory(const QString &word);
    void clickRow(int row);
    // One step back (-1) or forward (+1), the way given; the mouse over `over`, the window's
    // middle for none.
    void go(int direction, Way way, QWidget *over = nullptr);
    Shown shown() const;
    // Compares what is shown with `expected`, the category box only where `withCategory`, the search
    // box only where `withSearch`.
    void expectShown(const Shown &expected, bool withSearch, bool withCategory) const;
    QPushButton *button(const QString &name) const { return m_form->findChild<QPushButton *>(name); }
    QWidget *notice(const char *name) const { return m_form->findChild<QWidget *>(QString::fromLatin1(name)); }

    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
    QTableView *m_grid = nullptr;
    QLineEdit *m_keyword = nullptr;
    QComboBox *m_categories = nullptr;
    QPlainTextEdit *m_detail = nullptr;
};

void WindowHistoryTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    m_keyword = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    m_categories = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    m_detail = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"));
    QVERIFY(m_grid && m_keyword && m_categories && m_detail);
}

void WindowHistoryTest::cleanup()
{
    m_form.reset();
    m_boxes.reset();
    m_runtime.reset();
}

void WindowHistoryTest::search(const QString &keyword)
{
    m_keyword->setText(keyword);
    QTest::mouseClick(button(QStringLiteral("Button_Search")), Qt::LeftButton);
}

void WindowHistoryTest::pickCategory(const QString &word)
{
    // From the drop-down list, as a user picks it.
    m_categories->showPopup();
    QAbstractItemView *list = m_categories->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex index = list->model()->index(m_categories->findText(word), 0);
    QVERIFY(index.isValid());
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QTRY_VERIFY(!list->isVisible());
    test::handlePostedEvents();
    QCOMPARE(m_keyword->text(), word);
    // The offscreen platform gives the window no activation back from the list.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void WindowHistoryTest::clickRow(int row)
{
    const QModelIndex cell = m_grid->model()->index(row, 0);
    QVERIFY(cell.isValid());
    m_grid->scrollTo(cell);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(cell).center());
    QCOMPARE(m_grid->currentIndex().row(), row);
}

void WindowHistoryTest::go(int direction, Way way, QWidget *over)
{
    QWindow *window = m_form->windowHandle();
    if (way == Way::Keys) {
        QTest::keyClick(window, direction < 0 ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
    } else {
        const QPoint at = over != nullptr ? over->mapTo(m_form.get(), over->rect().center()) : m_form->rect().center();
        QTest::mouseClick(window, direction < 0 ? Qt::BackButton : Qt::ForwardButton, {}, at);
    }
    test::handlePostedEvents();
}

Shown WindowHistoryTest::shown() const
{
    Shown now;
    now.searchBox = m_keyword->text();
    now.categoryBox = m_categories->currentText();
    const lookup::TitleList &list = m_form->titleList();
    for (int row = 0; row < list.rowCount(); ++row) {
        now.listed << list.idAt(row);
    }
    now.currentRow = m_grid->currentIndex().row();
    now.detail = m_detail->toPlainText();
    for (const QTextEdit::ExtraSelection &mark : m_detail->extraSelections()) {
        now.marks << mark.cursor.selectedText();
    }
    now.status = m_form->statusLine();
    return now;
}

void WindowHistoryTest::expectShown(const Shown &expected, bool withSearch, bool withCategory) const
{
    const Shown now = shown();
    if (withSearch) {
        QCOMPARE(now.searchBox, expected.searchBox);
    }
    if (withCategory) {
        QCOMPARE(now.categoryBox, expected.categoryBox);
    }
    QCOMPARE(now.listed, expected.listed);
    QCOMPARE(now.currentRow, expected.currentRow);
    QCOMPARE(now.detail, expected.detail);
    QCOMPARE(now.marks, expected.marks);
    QCOMPARE(now.status, expected.status);
}

void WindowHistoryTest::restores_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("forward");
    // The steps the test makes, oldest first; which one is gone back (or forward) to.
    const char *steps[] = {"the whole table after 刷新", "a keyword", "a category", "a fruitless search",
                           "a fruitless category"};
    for (const Way way : {Way::Keys, Way::Buttons}) {
        for (int step = 0; step < 5; ++step) {
            for (const bool forward : {false, true}) {
                if (forward && step == 0) {
                    continue; // back to the first is the way there
                }
                QTest::addRow("%s, %s, %s", steps[step], forward ? "forward" : "back",
                              way == Way::Keys ? "Alt+arrow" : "mouse button")
                    << way << step << forward;
            }
        }
    }
}

// Five steps, one of each kind, and a sixth; then back, or back to the first and forward, to the
// one asked for. Each step on the way is one statement (one new list) and one status line, and
// no message box.
void WindowHistoryTest::restores()
{
    QFETCH(Way, way);
    QFETCH(int, step);
    QFETCH(bool, forward);
    QVector<Shown> after;
    refresh();
    clickRow(3);
    after << shown();
    search(QStringLiteral("补"));
    QVERIFY(m_grid->model()->rowCount() > 2);
    clickRow(2);
    after << shown();
    pickCategory(QStringLiteral("滋补"));
    clickRow(m_grid->model()->rowCount() - 1);
    after << shown();
    search(QStringLiteral("无此关键词"));
    clickRow(5);
    after << shown();
    m_categories->setFocus();
    m_categories->lineEdit()->selectAll();
    test::typeKeys(m_categories, QStringLiteral("zz"));
    QCOMPARE(m_keyword->text(), QStringLiteral("zz"));
    clickRow(6);
    after << shown();
    refresh();
    clickRow(0);
    QCOMPARE(m_boxes->texts(), QStringList(3, noResult));
    m_boxes->boxes.clear();
    QCOMPARE(m_categories->currentText(), QStringLiteral("zz"));
    // Nor from the boxes closed.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

    // Away from the list, where the row made current would announce itself.
    m_keyword->setFocus();
    QWidget *statusNotice = notice("StatusNotice");
    QVERIFY(statusNotice);
    ShowCounter reports(statusNotice);
    QSignalSpy lists(m_grid->model(), &QAbstractItemModel::modelReset);
    QString searchBefore;
    QString categoryBefore;
    const auto oneStep = [&](int direction) {
        searchBefore = m_keyword->text();
        categoryBefore = m_categories->currentText();
        reports.count = 0;
        lists.clear();
        go(direction, way);
        QCOMPARE(lists.count(), 1);
        QCOMPARE(reports.count, 1);
        QVERIFY(m_boxes->boxes.isEmpty());
    };
    for (int at = after.size(); at > (forward ? 0 : step); --at) {
        oneStep(-1);
    }
    for (int at = 0; forward && at < step; ++at) {
        oneStep(+1);
    }
    // The search box as the step left it, but 刷新 left it as it was; the category box as a
    // category left it, and as it was for any other.
    const bool category = step == 2 || step == 4;
    expectShown(after[step], step != 0, category);
    if (!category) {
        QCOMPARE(m_categories->currentText(), categoryBefore);
    }
    if (step == 0) {
        QCOMPARE(m_keyword->text(), searchBefore);
    }
    // The category box's own action would search once more, after the event.
    lists.clear();
    test::handlePostedEvents();
    QCOMPARE(lists.count(), 0);
    QVERIFY(m_boxes->boxes.isEmpty());
    // The restored prescription's name, told to a screen reader.
    QWidget *named = notice("HistoryNotice");
    QVERIFY(named);
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(named);
    QVERIFY(heard);
    QCOMPARE(heard->role(), QAccessible::Notification);
    QCOMPARE(heard->text(QAccessible::Name), m_grid->currentIndex().data().toString());
    QVERIFY(m_detail->toPlainText().startsWith(heard->text(QAccessible::Name).left(2)));
}

void WindowHistoryTest::bothEndsDoNothing_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("direction");
    for (const Way way : {Way::Keys, Way::Buttons}) {
        const char *how = way == Way::Keys ? "Alt+arrow" : "mouse button";
        QTest::addRow("no step yet, back, %s", how) << way << 0 << -1;
        QTest::addRow("no step yet, forward, %s", how) << way << 0 << +1;
        QTest::addRow("one step, back, %s", how) << way << 1 << -1;
        QTest::addRow("one step, forward, %s", how) << way << 1 << +1;
        QTest::addRow("the first step, back, %s", how) << way << 3 << -1;
        QTest::addRow("the last step, forward, %s", how) << way << 3 << +1;
    }
}

void WindowHistoryTest::bothEndsDoNothing()
{
    QFETCH(Way, way);
    QFETCH(int, clicks);
    QFETCH(int, direction);
    for (int click = 0; click < clicks; ++click) {
        search(click % 2 == 0 ? QStringLiteral("补") : QStringLiteral("汤"));
        clickRow(click);
    }
    // The first step: gone back to from the last.
    for (int back = 0; direction < 0 && back + 1 < clicks; ++back) {
        go(-1, way);
    }
    m_keyword->setText(QStringLiteral("typed since"));
    const Shown before = shown();
    QWidget *statusNotice = notice("StatusNotice");
    ShowCounter reports(statusNotice);
    QSignalSpy lists(m_grid->model(), &QAbstractItemModel::modelReset);
    for (int press = 0; press < 3; ++press) {
        go(direction, way);
    }
    expectShown(before, true, true);
    QCOMPARE(lists.count(), 0);
    QCOMPARE(reports.count, 0);
    QVERIFY(m_boxes->boxes.isEmpty());
}

void WindowHistoryTest::aClickAfterGoingBackDropsTheStepsForward()
{
    QVector<Shown> after;
    for (const QString &keyword : {QStringLiteral("补"), QStringLiteral("汤"), QStringLiteral("散")}) {
        search(keyword);
        clickRow(1);
        after << shown();
    }
    go(-1, Way::Keys);
    go(-1, Way::Keys);
    expectShown(after[0], true, false);
    // A new click in the list gone back to: the two steps forward of it are gone.
    clickRow(0);
    const Shown clicked = shown();
    QCOMPARE(clicked.searchBox, QStringLiteral("补"));
    go(+1, Way::Keys);
    expectShown(clicked, true, true);
    go(-1, Way::Buttons);
    expectShown(after[0], true, false);
    go(+1, Way::Buttons);
    expectShown(clicked, true, true);
}

// A hundred steps are kept, the oldest going first: from the hundred-and-first click, ninety-nine
// steps lead back, each to the click before, and the hundredth does nothing.
void WindowHistoryTest::keepsAHundredSteps()
{
    refresh();
    for (int click = 0; click <= 100; ++click) {
        clickRow(click % 2);
    }
    ShowCounter reports(notice("StatusNotice"));
    for (int back = 1; back <= 99; ++back) {
        go(-1, back % 2 == 0 ? Way::Keys : Way::Buttons);
        QCOMPARE(m_grid->currentIndex().row(), (100 - back) % 2);
    }
    QCOMPARE(reports.count, 99);
    const Shown oldest = shown();
    go(-1, Way::Keys);
    go(-1, Way::Buttons);
    expectShown(oldest, true, true);
    QCOMPARE(reports.count, 99);
}

void WindowHistoryTest::anywhereInTheWindow_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("focus");
    for (const Way way : {Way::Keys, Way::Buttons}) {
        for (const char *name : {"searchkeyword", "ComboBox_Class", "DBGrid1", "Memo_Info", "Button_Search",
                                 "Button_Copy", "Button_Close", "Image1", "StatusBar1", "TabSheet2"}) {
            QTest::addRow("%s, %s", name, way == Way::Keys ? "Alt+arrow" : "mouse button")
                << way << QString::fromLatin1(name);
        }
    }
}

// The keys with the focus on each control, the buttons over each: the About page, too, where the
// lookup page is brought back to show the step.
void WindowHistoryTest::anywhereInTheWindow()
{
    QFETCH(Way, way);
    QFETCH(QString, focus);
    search(QStringLiteral("补"));
    clickRow(1);
    const Shown first = shown();
    search(QStringLiteral("汤"));
    clickRow(2);
    const Shown second = shown();
    auto *pages = m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QWidget *target = m_form->findChild<QWidget *>(focus);
    QVERIFY(target);
    if (focus == QStringLiteral("TabSheet2")) {
        pages->setCurrentWidget(target);
        target = m_form->findChild<QWidget *>(QStringLiteral("Memo1"));
    }
    target->setFocus();
    QWidget *named = notice("HistoryNotice");
    QVERIFY(named);
    ShowCounter told(named);
    go(-1, way, target);
    QCOMPARE(pages->currentIndex(), 0);
    expectShown(first, true, false);
    // The name is told, but where the list has the focus: the row made current is announced, as a
    // screen reader hears the list's current cell.
    if (m_grid->hasFocus()) {
        QCOMPARE(told.count, 0);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_grid);
        QVERIFY(list && list->focusChild());
        QCOMPARE(list->focusChild()->text(QAccessible::Name), m_grid->currentIndex().data().toString());
    } else {
        QCOMPARE(told.count, 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name),
                 m_grid->currentIndex().data().toString());
    }
    if (focus == QStringLiteral("TabSheet2")) {
        pages->setCurrentIndex(1);
    }
    go(+1, way, target);
    expectShown(second, true, false);
    QVERIFY(m_form->isVisible());
    QVERIFY(m_boxes->boxes.isEmpty());
}

// The back button pressed over a row makes the step's row current, not the one under it, gives the
// focus to nothing, and a quick second press is one more step, not a double click.
void WindowHistoryTest::theButtonsReachNoControl()
{
    search(QStringLiteral("补"));
    QVector<Shown> after;
    for (int row = 0; row < 5; ++row) {
        clickRow(row);
        after << shown();
    }
    m_keyword->setFocus();
    const QModelIndex under = m_grid->model()->index(4, 0);
    const QPoint at = m_grid->viewport()->mapTo(m_form.get(), m_grid->visualRect(under).center());
    QTest::mouseClick(m_form->windowHandle(), Qt::BackButton, {}, at);
    expectShown(after[3], true, true);
    QCOMPARE(QApplication::focusWidget(), m_keyword);
    // Two presses, two steps: the double click the second makes is no third.
    QTest::mouseDClick(m_form->windowHandle(), Qt::BackButton, {}, at);
    expectShown(after[1], true, true);
    QCOMPARE(QApplication::focusWidget(), m_keyword);
    // Over the search box, which a click empties: the button is no click.
    QTest::mouseClick(m_form->windowHandle(), Qt::ForwardButton, {},
                      m_keyword->mapTo(m_form.get(), m_keyword->rect().center()));
    expectShown(after[2], true, true);
}

void WindowHistoryTest::otherKeysAndButtonsAreNoSteps_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("mouseButton");
    const auto keys = [](const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::newRow(name) << int(key) << int(modifiers) << int(Qt::NoButton);
    };
    keys("Left", Qt::Key_Left, Qt::NoModifier);
    keys("Right", Qt::Key_Right, Qt::NoModifier);
    keys("Ctrl+Left", Qt::Key_Left, Qt::ControlModifier);
    keys("Shift+Alt+Left", Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier);
    keys("Ctrl+Alt+Left", Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    keys("Alt+Up", Qt::Key_Up, Qt::AltModifier);
    keys("Alt+Down", Qt::Key_Down, Qt::AltModifier);
    keys("Alt+Home", Qt::Key_Home, Qt::AltModifier);
    keys("Back key", Qt::Key_Back, Qt::NoModifier);
    keys("Backspace", Qt::Key_Backspace, Qt::NoModifier);
    keys("Enter", Qt::Key_Return, Qt::NoModifier);
    keys("Esc", Qt::Key_Escape, Qt::NoModifier);
    QTest::newRow("middle button") << 0 << 0 << int(Qt::MiddleButton);
    QTest::newRow("right button") << 0 << 0 << int(Qt::RightButton);
}

void WindowHistoryTest::otherKeysAndButtonsAreNoSteps()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, mouseButton);
    search(QStringLiteral("补"));
    clickRow(1);
    search(QStringLiteral("汤"));
    clickRow(2);
    const Shown before = shown();
    QSignalSpy lists(m_grid->model(), &QAbstractItemModel::modelReset);
    m_grid->setFocus();
    if (mouseButton != Qt::NoButton) {
        QTest::mouseClick(m_form->windowHandle(), Qt::MouseButton(mouseButton), {},
                          m_grid->mapTo(m_form.get(), m_grid->rect().center()));
    } else {
        QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    test::handlePostedEvents();
    QCOMPARE(lists.count(), 0);
    QCOMPARE(m_form->statusLine(), before.status);
    QCOMPARE(m_detail->toPlainText(), before.detail);
    QCOMPARE(m_keyword->text(), before.searchBox);
    QVERIFY(m_form->isVisible());
    QVERIFY(m_boxes->boxes.isEmpty());
}

// A step holds the row's 编号: shown again, the prescription is read again, and edits made to the
// box since are gone, as after a click.
void WindowHistoryTest::theTextIsReadAgain()
{
    search(QStringLiteral("阿胶"));
    clickRow(0);
    const Shown first = shown();
    clickRow(1);
    QString stored;
    for (const test::Row &row : test::referenceRows()) {
        if (row.id == m_form->titleList().idAt(1)) {
            stored = row.content;
        }
    }
    m_detail->setPlainText(QStringLiteral("edited"));
    go(-1, Way::Keys);
    expectShown(first, true, true);
    m_detail->setPlainText(QStringLiteral("edited"));
    go(+1, Way::Keys);
    QCOMPARE(m_detail->toPlainText(), test::laidOut(stored));
}

void WindowHistoryTest::aStepClosesTheNamesSuggested_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("Alt+arrow") << Way::Keys;
    QTest::newRow("mouse button") << Way::Buttons;
}

// The names suggested for what was typed go with it when a step puts its own keyword into the box;
// where there is no step to go to, nothing happens, and they stay.
void WindowHistoryTest::aStepClosesTheNamesSuggested()
{
    QFETCH(Way, way);
    search(QStringLiteral("补"));
    clickRow(0);
    search(QStringLiteral("汤"));
    clickRow(1);
    QTest::mouseClick(m_keyword, Qt::LeftButton);
    test::handlePostedEvents();
    for (const char letter : {'b', 'u'}) {
        QTest::keyClick(m_form->windowHandle(), letter);
        test::handlePostedEvents();
    }
    auto *completer = m_form->findChild<QCompleter *>(QStringLiteral("searchkeywordCompleter"));
    QVERIFY(completer);
    QVERIFY(completer->popup()->isVisible());
    go(+1, way, m_detail);
    QVERIFY(completer->popup()->isVisible());
    QCOMPARE(m_keyword->text(), QStringLiteral("bu"));
    go(-1, way, m_detail);
    QCOMPARE(m_keyword->text(), QStringLiteral("补"));
    QVERIFY(!completer->popup()->isVisible());
    QVERIFY(m_keyword->hasFocus());
}

// Text an input method is still composing is in no box's text: a step shown meanwhile puts its own
// keyword in, a click then is a step of the list shown, and 搜索 searches the keyword shown.
void WindowHistoryTest::aCompositionIsNoStep()
{
    pickCategory(QStringLiteral("滋补"));
    clickRow(0);
    search(QStringLiteral("汤"));
    clickRow(1);
    m_categories->setFocus();
    QInputMethodEvent composing(QStringLiteral("bu"), {});
    QApplication::sendEvent(m_categories->lineEdit(), &composing);
    go(-1, Way::Buttons);
    QCOMPARE(m_categories->currentText(), QStringLiteral("滋补"));
    QCOMPARE(m_keyword->text(), QStringLiteral("滋补"));
    m_keyword->setFocus();
    QInputMethodEvent composingThere(QStringLiteral("dang"), {});
    QApplication::sendEvent(m_keyword, &composingThere);
    clickRow(1);
    const Shown clicked = shown();
    QCOMPARE(clicked.status.left(4), QStringLiteral("关于滋补"));
    go(-1, Way::Keys);
    go(+1, Way::Keys);
    expectShown(clicked, true, true);
    QTest::mouseClick(button(QStringLiteral("Button_Search")), Qt::LeftButton);
    QVERIFY(m_form->statusLine().startsWith(QStringLiteral("关于滋补的信息")));
}

QTEST_MAIN(WindowHistoryTest)
#include "test_window_history.moc"
