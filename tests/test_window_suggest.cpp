// The names suggested under the search box of the real window, on the sample collection: what
// typing, pasting and an input method's commits offer, choosing with the mouse and the keyboard,
// Esc, the focus and the caret, and that the box otherwise works as before: no search starts, a click in
// the box still empties it, Enter alone does nothing, the category box gets no popup.
#include "app/Unit1.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace verdanth;

// Each test function, and each row of a _data function, runs between its own init() and cleanup(),
// so it starts with a new window and an empty, focused search box. Input enters through type(),
// key(), commit() and preedit(); the outcome is read from the box's text and from popupShown() and
// offered().
class WindowSuggestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void typingOffers_data();
    void typingOffers();
    void committedTextOffers_data();
    void committedTextOffers();
    void pastingOffers();
    void noMatchNoPopup();
    void chooseWithKeyboard_data();
    void chooseWithKeyboard();
    void chooseWithMouse();
    void enterAloneChoosesNothing();
    void escapeKeepsTheText();
    void focusAndCaretStayInTheBox();
    void typingGoesOnWithThePopupOpen();
    void clickInTheBoxStillEmptiesIt_data();
    void clickInTheBoxStillEmptiesIt();
    void compositionClosesThePopup();
    void compositionGivenUpBringsItBack();
    void programTextOffersNothing();
    void categoryBoxGetsNoPopup();
    void enterWithNoPopupDoesNothing();
    void screenReaderReadsTheSuggestions();

private:
    QAbstractItemView *popup() const;
    bool popupShown() const;
    // The names in the order shown. A closed popup gives an empty list, so comparing with a
    // non-empty list also proves that the popup is open.
    QStringList offered() const;
    // Keys as the window system delivers them: to the popup while it is open, else to the focus.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Latin letters and spaces only, since each character passes through toLatin1(); Chinese text
    // goes in through commit().
    void type(const QString &letters);
    void commit(const QString &text);
    void preedit(const QString &text);
    // Nothing that a search does has happened since init().
    void verifyNoSearch();

    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<test::BoxCloser> m_boxes;
    // Owned by the form, so it is valid only between init() and cleanup().
    QLineEdit *m_keyword = nullptr;
    // The status line as it stood at the end of init(), which verifyNoSearch() compares against.
    QString m_status;
};

void WindowSuggestTest::init()
{
    // Created before the form and released after it, so the directory is there for the form's
    // whole life.
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    // A widget reports focus only in the active window, so the focus checks below and in the tests
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_boxes = std::make_unique<test::BoxCloser>();
    m_keyword = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    QVERIFY(m_keyword);
    // The box's first click empties it, as a user's would.
    QTest::mouseClick(m_keyword, Qt::LeftButton);
    QVERIFY(m_keyword->hasFocus());
    QCOMPARE(m_keyword->text(), QString());
    // Read last, after the click, so that whatever the click does to the status line is already
    // part of the baseline.
    m_status = m_form->statusLine();
}

void WindowSuggestTest::cleanup()
{
    // The reverse of the order in init(): the form goes while its runtime directory still exists.
    m_boxes.reset();
    m_form.reset();
    m_runtime.reset();
    m_keyword = nullptr;
}

QAbstractItemView *WindowSuggestTest::popup() const
{
    // Looked up by object name on each call, so no pointer from an earlier test's window is kept.
    auto *completer = m_form->findChild<QCompleter *>(QStringLiteral("searchkeywordCompleter"));
    // QCompleter::popup() creates its view on demand, so a non-null result does not mean that
    // anything is on screen; popupShown() asks for visibility as well.
    return completer != nullptr ? completer->popup() : nullptr;
}

bool WindowSuggestTest::popupShown() const
{
    return popup() != nullptr && popup()->isVisible();
}

QStringList WindowSuggestTest::offered() const
{
    QStringList names;
    if (!popupShown()) {
        return names;
    }
    // The popup's own model holds just the matches, so row 0 here is the top line the user sees.
    const QAbstractItemModel *model = popup()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->index(row, 0).data().toString();
    }
    return names;
}

void WindowSuggestTest::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Sent to the window rather than to m_keyword, so that Qt routes it. A key sent straight to
    // the box would bypass the open popup, and the tests for Down, Return and Esc would prove
    // nothing.
    QTest::keyClick(m_form->windowHandle(), key, modifiers);
    test::handlePostedEvents();
}

void WindowSuggestTest::type(const QString &letters)
{
    for (const QChar letter : letters) {
        QTest::keyClick(m_form->windowHandle(), letter.toLatin1());
        // Handled after every letter, so the suggestions follow each step of the typing and not
        // just the finished word.
        test::handlePostedEvents();
    }
}

void WindowSuggestTest::commit(const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    // Goes to the focus object, where a real input method delivers, so text would miss the box if
    // the popup had taken the focus.
    QApplication::sendEvent(QGuiApplication::focusObject(), &event);
    test::handlePostedEvents();
}

void WindowSuggestTest::preedit(const QString &text)
{
    // Text under composition is displayed in the box but is not part of its text(). An empty
    // string ends the composition without entering anything.
    QInputMethodEvent event(text, {});
    QApplication::sendEvent(QGuiApplication::focusObject(), &event);
    test::handlePostedEvents();
}

void WindowSuggestTest::verifyNoSearch()
{
    // A failed QCOMPARE leaves only this function: the test is marked as failed, but the caller
    // carries on with its next line.
    QCOMPARE(m_form->statusLine(), m_status);
    QCOMPARE(m_form->titleList().rowCount(), 40);
    QCOMPARE(m_boxes->texts(), QStringList());
}

void WindowSuggestTest::typingOffers_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("first");
    // The first letters of bu zhong yi qi tang.
    QTest::newRow("initials") << QStringLiteral("bzyqt") << QStringLiteral("补中益气汤");
    QTest::newRow("initials in capitals") << QStringLiteral("BZYQT") << QStringLiteral("补中益气汤");
    // 阿 is read e in this name, not a: e jiao zi bu gao gives ejzbg.
    QTest::newRow("initials, 阿 as e") << QStringLiteral("ejzbg") << QStringLiteral("阿胶滋补膏");
    // 参 also has the reading can; here shen qi bu qi tang gives sqbqt.
    QTest::newRow("initials, 参 as shen") << QStringLiteral("sqbqt") << QStringLiteral("参芪补气汤");
    // Stops after three of the five syllables of liu wei di huang wan, so the beginning of the
    // pinyin has to be enough.
    QTest::newRow("full pinyin") << QStringLiteral("liuweidi") << QStringLiteral("六味地黄丸");
    QTest::newRow("full pinyin apart") << QStringLiteral("huang lian") << QStringLiteral("黄连解毒汤");
}

void WindowSuggestTest::typingOffers()
{
    QFETCH(QString, letters);
    QFETCH(QString, first);
    type(letters);
    QVERIFY(popupShown());
    // value(0) gives an empty string when nothing is offered, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(offered().value(0), first);
    // The box keeps exactly what was typed; the top suggestion is not filled in ahead of a choice.
    QCOMPARE(m_keyword->text(), letters);
    verifyNoSearch();
}

void WindowSuggestTest::committedTextOffers_data()
{
    // Entered one after another, each as a commit of its own; the second column is the complete
    // list expected after the last one, in order.
    QTest::addColumn<QStringList>("commits");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("characters") << QStringList{QStringLiteral("补"), QStringLiteral("中")}
                                << QStringList{QStringLiteral("补中益气汤")};
    QTest::newRow("traditional") << QStringList{QStringLiteral("黃連")} << QStringList{QStringLiteral("黄连解毒汤")};
    // The character stands first in 补中益气汤, third in the next three names and fourth in 阿胶滋补膏, so a
    // match inside a name counts too.
    QTest::newRow("traditional, several names")
        << QStringList{QStringLiteral("補")}
        << QStringList{QStringLiteral("补中益气汤"), QStringLiteral("当归补血饮"), QStringLiteral("参芪补气汤"),
                       QStringLiteral("天王补心丹"), QStringLiteral("阿胶滋补膏")};
    // The sample's 参芪补气汤 lists 党参 and 黄芪 among its herbs, and only it has both.
    QTest::newRow("two words, space") << QStringList{QStringLiteral("党参"), QStringLiteral(" "),
                                                     QStringLiteral("黄芪")}
                                      << QStringList{QStringLiteral("参芪补气汤")};
    QTest::newRow("two words, full-width space")
        << QStringList{QStringLiteral("党参"), QStringLiteral("　"), QStringLiteral("黄芪")}
        << QStringList{QStringLiteral("参芪补气汤")};
    QTest::newRow("two words, 、") << QStringList{QStringLiteral("党参、黄芪")}
                                   << QStringList{QStringLiteral("参芪补气汤")};
}

void WindowSuggestTest::committedTextOffers()
{
    QFETCH(QStringList, commits);
    QFETCH(QStringList, offered);
    for (const QString &text : commits) {
        commit(text);
    }
    // The separators stay in the box as entered, the full-width space and 、 included.
    QCOMPARE(m_keyword->text(), commits.join(QString()));
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->offered(), offered);
    verifyNoSearch();
}

void WindowSuggestTest::pastingOffers()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("補中益氣湯"));
    key(Qt::Key_V, Qt::ControlModifier);
    // The box keeps the traditional characters; only the suggestion is in simplified ones.
    QCOMPARE(m_keyword->text(), QStringLiteral("補中益氣湯"));
    QCOMPARE(offered(), QStringList{QStringLiteral("补中益气汤")});
    verifyNoSearch();
}

void WindowSuggestTest::noMatchNoPopup()
{
    type(QStringLiteral("bu"));
    // The popup has to be open first, or the check after the next letters would not show that it
    // closes.
    QVERIFY(popupShown());
    // Text that matches nothing closes it again.
    type(QStringLiteral("xqzk"));
    QVERIFY(!popupShown());
    QCOMPARE(m_keyword->text(), QStringLiteral("buxqzk"));
    // Added to the letters already there, so the box now holds buxqzk麒麟, and that whole text must
    // match nothing.
    commit(QStringLiteral("麒麟"));
    QVERIFY(!popupShown());
    verifyNoSearch();
}

void WindowSuggestTest::chooseWithKeyboard_data()
{
    QTest::addColumn<QList<Qt::Key>>("keys");
    // The index of the name expected in the box, with -1 standing for the last one.
    QTest::addColumn<int>("row");
    QTest::newRow("Down") << QList<Qt::Key>{Qt::Key_Down} << 0;
    QTest::newRow("Down Down") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down} << 1;
    QTest::newRow("Down Down Up") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 0;
    // With no row current yet, Up goes round to the bottom of the list.
    QTest::newRow("Up, from the end") << QList<Qt::Key>{Qt::Key_Up} << -1;
}

void WindowSuggestTest::chooseWithKeyboard()
{
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(int, row);
    commit(QStringLiteral("补"));
    // Read before any key is sent: Return closes the popup, and offered() would then be empty.
    const QStringList names = offered();
    // With three names or more, the last differs from rows 0 and 1, so each expected choice can be
    // told apart.
    QVERIFY(names.size() > 2);
    for (const Qt::Key k : keys) {
        key(k);
    }
    key(Qt::Key_Return);
    QCOMPARE(m_keyword->text(), row < 0 ? names.last() : names.at(row));
    QVERIFY(!popupShown());
    QVERIFY(m_keyword->hasFocus());
    QCOMPARE(m_keyword->cursorPosition(), m_keyword->text().size());
    // Has to come before the click on the search button below, which changes the status line.
    verifyNoSearch();
    // 搜索 searches for the chosen name, as before.
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    // For 补中益气汤 the line reads 关于补中益气汤的信息,共搜索到1条: the full name finds a single entry.
    QCOMPARE(m_form->statusLine(), QStringLiteral("关于%1的信息,共搜索到1条").arg(m_keyword->text()));
}

void WindowSuggestTest::chooseWithMouse()
{
    commit(QStringLiteral("补"));
    const QStringList names = offered();
    QVERIFY(names.size() > 2);
    QAbstractItemView *view = popup();
    // visualRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view. Row 1 is used so that a choice falling back to the first name would be noticed.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(m_keyword->text(), names.at(1));
    QVERIFY(!popupShown());
    // A click in the popup is no click in the box: the name stays.
    QVERIFY(m_keyword->hasFocus());
    verifyNoSearch();
}

void WindowSuggestTest::enterAloneChoosesNothing()
{
    type(QStringLiteral("bu"));
    QVERIFY(popupShown());
    // No arrow key has made a row current, so Return just closes the popup and the typed letters
    // stay.
    key(Qt::Key_Return);
    QCOMPARE(m_keyword->text(), QStringLiteral("bu"));
    QVERIFY(!popupShown());
    verifyNoSearch();
}

void WindowSuggestTest::escapeKeepsTheText()
{
    type(QStringLiteral("bu"));
    // Two steps down make a suggestion current, so Esc is tested where there is a choice to drop.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    QVERIFY(!popupShown());
    QCOMPARE(m_keyword->text(), QStringLiteral("bu"));
    QVERIFY(m_keyword->hasFocus());
    verifyNoSearch();
}

void WindowSuggestTest::focusAndCaretStayInTheBox()
{
    type(QStringLiteral("bu"));
    QVERIFY(popupShown());
    // The focus widget receives the keys and the focus object receives the input method's text;
    // both must still be the box while the popup is open.
    QCOMPARE(QApplication::focusWidget(), m_keyword);
    QVERIFY(m_keyword->hasFocus());
    QCOMPARE(QGuiApplication::focusObject(), m_keyword);
    QCOMPARE(m_keyword->cursorPosition(), 2);
    key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), m_keyword);
    QCOMPARE(m_keyword->cursorPosition(), 2);
    // Left and Right still move the caret in the box.
    key(Qt::Key_Left);
    // Typing bu left the caret at 2, Down did not move it, and Left takes it to 1.
    QCOMPARE(m_keyword->cursorPosition(), 1);
    QCOMPARE(m_keyword->text(), QStringLiteral("bu"));
}

void WindowSuggestTest::typingGoesOnWithThePopupOpen()
{
    type(QStringLiteral("b"));
    QVERIFY(popupShown());
    type(QStringLiteral("zyqt"));
    QCOMPARE(m_keyword->text(), QStringLiteral("bzyqt"));
    QCOMPARE(offered(), QStringList{QStringLiteral("补中益气汤")});
    // Three of the five letters go, leaving bz. The shorter text may match further names, so below
    // the list only has to contain this one.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    QCOMPARE(m_keyword->text(), QStringLiteral("bz"));
    QVERIFY(popupShown());
    QVERIFY(offered().contains(QStringLiteral("补中益气汤")));
    verifyNoSearch();
}

void WindowSuggestTest::clickInTheBoxStillEmptiesIt_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("click") << false;
    QTest::newRow("double-click") << true;
}

void WindowSuggestTest::clickInTheBoxStillEmptiesIt()
{
    QFETCH(bool, doubleClick);
    type(QStringLiteral("bu"));
    QVERIFY(popupShown());
    if (doubleClick) {
        // Addressed to the box itself, not to the window as key() does, so the click lands in the
        // box although the popup is open.
        QTest::mouseDClick(m_keyword, Qt::LeftButton);
    } else {
        QTest::mouseClick(m_keyword, Qt::LeftButton);
    }
    test::handlePostedEvents();
    QVERIFY(!popupShown());
    QCOMPARE(m_keyword->text(), QString());
    // Emptied by the program, the box offers nothing.
    QVERIFY(!popupShown());
    verifyNoSearch();
}

void WindowSuggestTest::compositionClosesThePopup()
{
    commit(QStringLiteral("补"));
    QVERIFY(popupShown());
    // Pinyin being composed is not matched, and keeps the popup out of the input method's way.
    preedit(QStringLiteral("zh"));
    QVERIFY(!popupShown());
    preedit(QStringLiteral("zhong"));
    QVERIFY(!popupShown());
    // The composed zhong is not in text(), which still holds only what was committed.
    QCOMPARE(m_keyword->text(), QStringLiteral("补"));
    // The commit ends the composition and puts 中 in its place, after 补.
    commit(QStringLiteral("中"));
    QCOMPARE(m_keyword->text(), QStringLiteral("补中"));
    QCOMPARE(offered(), QStringList{QStringLiteral("补中益气汤")});
    verifyNoSearch();
}

void WindowSuggestTest::compositionGivenUpBringsItBack()
{
    commit(QStringLiteral("补"));
    const QStringList names = offered();
    preedit(QStringLiteral("zh"));
    QVERIFY(!popupShown());
    // The input method drops the composition without a commit. The text is 补 before and after, so
    // the popup has to return although the text has not changed.
    preedit(QString());
    QCOMPARE(m_keyword->text(), QStringLiteral("补"));
    QCOMPARE(offered(), names);
}

void WindowSuggestTest::programTextOffersNothing()
{
    // The category action writes its word into the box and searches; it offers nothing.
    auto *categories = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    // Changing the combo box's text is enough to set off the category action; no key or click
    // reaches the search box.
    categories->setEditText(QStringLiteral("补气"));
    test::handlePostedEvents();
    QCOMPARE(m_keyword->text(), QStringLiteral("补气"));
    QVERIFY(!popupShown());
    // Only the first four characters are compared, which leaves the number of hits open. A search
    // is expected here, so verifyNoSearch() does not apply.
    QCOMPARE(m_form->statusLine().left(4), QStringLiteral("关于补气"));
}

void WindowSuggestTest::categoryBoxGetsNoPopup()
{
    auto *categories = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    QTest::mouseClick(categories->lineEdit(), Qt::LeftButton);
    // The typed letters replace the category box's text instead of being added to it.
    categories->lineEdit()->selectAll();
    test::typeKeys(categories->lineEdit(), QStringLiteral("bu"));
    QVERIFY(!popupShown());
    // popupShown() knows only the search box's completer; this also catches a popup opened by the
    // category box itself.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void WindowSuggestTest::enterWithNoPopupDoesNothing()
{
    type(QStringLiteral("xqzk"));
    QVERIFY(!popupShown());
    key(Qt::Key_Return);
    // Key_Return is the main key and Key_Enter the one on the keypad; both are tried.
    key(Qt::Key_Enter);
    QCOMPARE(m_keyword->text(), QStringLiteral("xqzk"));
    verifyNoSearch();
}

void WindowSuggestTest::screenReaderReadsTheSuggestions()
{
    // What a screen reader asks the list for: its name, and each suggestion's. Whether Orca speaks
    // them as the cursor moves is heard in the test on a real desktop (tests/realclients/).
    type(QStringLiteral("bu"));
    const QStringList names = offered();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(popup());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("方剂名称提示"));
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *item = list->child(i);
        // Children with another role, or none at all, are passed over, so only the suggestions are
        // collected.
        if (item != nullptr && item->role() == QAccessible::ListItem) {
            read << item->text(QAccessible::Name);
        }
    }
    // Same names, same number and same order as on screen.
    QCOMPARE(read, names);
}

QTEST_MAIN(WindowSuggestTest)
#include "test_window_suggest.moc"
