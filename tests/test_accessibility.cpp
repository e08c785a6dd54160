// The window as assistive technology reads it, through the same accessibility interfaces a
// screen reader's bridge uses: every control named in Chinese, the banner and the site labels as
// links that open their site, and the list grid as a table of the titles it shows.
#include "app/Unit1.h"
#include "lookup/links.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace verdanth;

namespace {

// Qt's accessibility cache owns the interface handed back, so no test deletes it. A null object,
// such as a failed findChild, gives a null interface, which the callers check before they use it.
QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A missing interface becomes a readable marker, so a comparison fails showing that text instead
// of crashing on a null pointer.
QString nameOf(QAccessibleInterface *iface)
{
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

} // namespace

// Qt Test runs init and cleanup around each test function and each row of its data, so every case
// starts with a fresh window, and a search or focus change in one can't reach the next.
class AccessibilityTest : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls the handler by its name through the meta-object, so this has to stay
    // a slot with this exact name. It is public because Qt Test runs the private slots as tests.
    void captureUrl(const QUrl &url) { m_urls << url; }

private Q_SLOTS:
    void init();
    void cleanup();

    void names_data();
    void names();
    void everyControlHasAName();
    void linksOpenTheirSite_data();
    void linksOpenTheirSite();

    void gridIsATableOfTitles();
    void gridFollowsASearch();

    void searchCountIsANotification_data();
    void searchCountIsANotification();
    void tabLeavesTheList_data();
    void tabLeavesTheList();

private:
    QTableView *grid() const { return m_form->findChild<QTableView *>(QStringLiteral("DBGrid1")); }
    void search(const QString &keyword);

    // Declared in the order init builds them. Members are destroyed in reverse, so even without
    // cleanup the window goes before the box closer and the runtime directory.
    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
    // Filled by captureUrl alone and emptied by init, so its size is the number of sites opened in
    // the current case.
    QList<QUrl> m_urls;
};

// The order matters: the directory must be redirected before the window exists, since the window
// writes its working copy there, and the closer must already be polling in case a modal box comes
// up while the window is built.
void AccessibilityTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    // A widget holds the keyboard focus only in an active window, so without this wait the focus
    // checks further down would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_urls.clear();
}

// The reverse of init: the window goes while the box closer and the redirected directory are still
// in place.
void AccessibilityTest::cleanup()
{
    m_form.reset();
    m_boxes.reset();
    m_runtime.reset();
}

// Sets the text in one step, replacing what the box held, and then clicks. No keys are typed,
// unlike test::searchFor. The click is handled before this returns, so callers read the results
// straight away.
void AccessibilityTest::search(const QString &keyword)
{
    m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->setText(keyword);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
}

// The control column is an object name, except for the value with "/edit", which names() resolves
// by hand. A null description means that the description isn't checked.
void AccessibilityTest::names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // The expected link names are built from the same functions that give the sites, so a changed
    // host needs no change here.
    const QString home = lookup::hostOf(lookup::homeSite());
    const QString support = lookup::hostOf(lookup::supportSite());
    QTest::newRow("search box") << QStringLiteral("searchkeyword") << QAccessible::EditableText
                                << QStringLiteral("搜索关键词") << QString();
    QTest::newRow("category box's edit field")
        << QStringLiteral("ComboBox_Class/edit") << QAccessible::EditableText << QStringLiteral("分类") << QString();
    QTest::newRow("list grid") << QStringLiteral("DBGrid1") << QAccessible::Table << QStringLiteral("方剂列表")
                               << QString();
    QTest::newRow("detail box") << QStringLiteral("Memo_Info") << QAccessible::EditableText
                                << QStringLiteral("方剂内容") << QString();
    QTest::newRow("banner") << QStringLiteral("Image1") << QAccessible::Link << QStringLiteral("Verdanth查询官方网站")
                            << QStringLiteral("横幅：Verdanth查询，中医方剂检索，示例数据");
    QTest::newRow("Label8") << QStringLiteral("Label8") << QAccessible::Link << home << QStringLiteral("打开官方网站");
    QTest::newRow("version box") << QStringLiteral("Edit_SoftVer") << QAccessible::EditableText
                                 << QStringLiteral("软件版本") << QString();
    QTest::newRow("Label3") << QStringLiteral("Label3") << QAccessible::Link << QStringLiteral("官方网站：官网 ") + home
                            << QStringLiteral("打开官方网站");
    QTest::newRow("Label5") << QStringLiteral("Label5") << QAccessible::Link
                            << QStringLiteral("技术支持：帮助 ") + support << QStringLiteral("打开技术支持网站");
    QTest::newRow("release notes") << QStringLiteral("Memo1") << QAccessible::EditableText << QStringLiteral("更新说明")
                                   << QString();
}

void AccessibilityTest::names()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    QWidget *widget = nullptr;
    if (control == QStringLiteral("ComboBox_Class/edit")) {
        // The edit field is reached through its combo box, which owns it, and not by an object
        // name of its own.
        widget = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"))->lineEdit();
    } else {
        widget = m_form->findChild<QWidget *>(control);
    }
    QVERIFY(widget);
    QAccessibleInterface *iface = accessibleOf(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // isNull and not isEmpty: a row giving QString() skips the check, while an empty but non-null
    // text would still be compared.
    if (!description.isNull()) {
        QCOMPARE(iface->text(QAccessible::Description), description);
    }
    // An accessible name is no tool tip: the design has none.
    QVERIFY(widget->toolTip().isEmpty());
}

void AccessibilityTest::everyControlHasAName()
{
    // The tree a screen reader walks, from the window down; the grid's cells are its own test.
    static const QList<QAccessible::Role> named{QAccessible::EditableText, QAccessible::Table,    QAccessible::Link,
                                                QAccessible::Button,       QAccessible::ComboBox, QAccessible::PageTab,
                                                QAccessible::StaticText};
    // A queue, taken from the front and filled at the back, so the tree is walked level by level
    // without recursion.
    QList<QAccessibleInterface *> pending{accessibleOf(m_form.get())};
    int seen = 0;
    while (!pending.isEmpty()) {
        QAccessibleInterface *iface = pending.takeFirst();
        QVERIFY(iface && iface->isValid());
        // Skipping an invisible element also skips everything below it, so controls on a page that
        // isn't showing are not reached here; names() looks those it lists up directly.
        if (iface->state().invisible) {
            continue;
        }
        ++seen;
        // Other roles, such as plain containers, may go without a name but their children are
        // still walked. A name of spaces alone counts as missing.
        if (named.contains(iface->role())) {
            QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(QStringLiteral("role %1 of %2 has no name")
                                    .arg(int(iface->role()))
                                    .arg(iface->object() ? iface->object()->objectName() : QString())));
        }
        // Comes after the name check, so the table itself still needs a name and only its contents
        // are passed over.
        if (iface->role() == QAccessible::Table) {
            continue;
        }
        for (int i = 0; i < iface->childCount(); ++i) {
            pending.append(iface->child(i));
        }
    }
    // Guards against an empty success: if the walk stopped near the root, no unnamed control would
    // be met and the test would pass having checked almost nothing.
    QVERIFY(seen > 20);
}

void AccessibilityTest::linksOpenTheirSite_data()
{
    QTest::addColumn<QString>("control");
    // True expects the home site, false the support site.
    QTest::addColumn<bool>("home");
    QTest::newRow("banner") << QStringLiteral("Image1") << true;
    QTest::newRow("Label8") << QStringLiteral("Label8") << true;
    QTest::newRow("Label3") << QStringLiteral("Label3") << true;
    QTest::newRow("Label5") << QStringLiteral("Label5") << false;
}

void AccessibilityTest::linksOpenTheirSite()
{
    QFETCH(QString, control);
    QFETCH(bool, home);
    QAccessibleInterface *link = accessibleOf(m_form->findChild<QWidget *>(control));
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    QVERIFY(link->state().linked);
    QAccessibleActionInterface *actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Pressed the way a screen reader presses it: no mouse, and the About page need not show.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl");
    // The event loop doesn't turn between this call and the checks, so the link has to open its
    // site within doAction itself.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Removed before the checks, because a failing check returns at once and would leave the
    // handler registered for later cases.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Exactly one: none means the press did nothing, two that it was handled twice.
    QCOMPARE(m_urls.size(), 1);
    // Only the host is compared here, since the opened address also carries a query, which is
    // checked next.
    QCOMPARE(m_urls.first().host(), QUrl(home ? lookup::homeSite() : lookup::supportSite()).host());
    QCOMPARE(QUrlQuery(m_urls.first()).queryItemValue(QStringLiteral("qq")), QStringLiteral("Quillora1.3.20130108"));
    QVERIFY(m_boxes->boxes.isEmpty());
}

void AccessibilityTest::gridIsATableOfTitles()
{
    QTableView *view = grid();
    const lookup::TitleList &list = m_form->titleList();
    const int rows = list.rowCount();
    // A nearly empty list would let the loop below pass with little checked.
    QVERIFY(rows > 20);

    QAccessibleInterface *iface = accessibleOf(view);
    QAccessibleTableInterface *table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), rows);
    QCOMPARE(table->columnCount(), 1);
    QCOMPARE(table->columnDescription(0), QStringLiteral("标题"));
    // In listed order, so the index into the titles is the row number in the grid.
    const QStringList titles = test::listedTitles(list);
    for (int row = 0; row < rows; ++row) {
        QAccessibleInterface *cell = table->cellAt(row, 0);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), titles.at(row));
        QAccessibleTableCellInterface *place = cell->tableCellInterface();
        QVERIFY(place);
        QCOMPARE(place->rowIndex(), row);
        QCOMPARE(place->columnIndex(), 0);
        const QList<QAccessibleInterface *> cellTitles = place->columnHeaderCells();
        // Qt makes the title cell anew for every call and leaves it to the caller: handed to the
        // accessibility cache, as the platform's bridge hands it, it goes with the cache.
        for (QAccessibleInterface *title : cellTitles) {
            QAccessible::uniqueId(title);
        }
        // Checked after the loop, because a failure returns at once and would leave title cells
        // that nobody had taken over.
        QCOMPARE(cellTitles.size(), 1);
        QCOMPARE(cellTitles.first()->text(QAccessible::Name), QStringLiteral("标题"));
        // The child index may also count header cells, so it is asked for and not taken to be the
        // row. Going there and back must give the very same interface, not merely an equal one.
        QCOMPARE(iface->child(iface->indexOfChild(cell)), cell);
    }
    // Valid rows run from 0 to rows - 1 and the only column is 0, so these two are the first
    // positions outside the table.
    QCOMPARE(table->cellAt(rows, 0), nullptr);
    QCOMPARE(table->cellAt(0, 1), nullptr);
}

void AccessibilityTest::gridFollowsASearch()
{
    // What a screen reader asks after a search comes from the search's rows. (Interfaces it held
    // from before are renewed by the reset's event, which only a running screen reader receives:
    // tests/realclients/screen_reader.py hears the rows after a search.)
    const int before = grid()->model()->rowCount();
    search(QStringLiteral("补血"));
    QAccessibleTableInterface *table = accessibleOf(grid())->tableInterface();
    const QAbstractItemModel *model = grid()->model();
    // The search must find something, yet fewer rows than before; otherwise a grid that ignored
    // the search could pass.
    QVERIFY(model->rowCount() > 0);
    QVERIFY(model->rowCount() < before);
    QCOMPARE(table->rowCount(), model->rowCount());
    QCOMPARE(table->columnCount(), 1);
    const QStringList titles = test::listedTitles(m_form->titleList());
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(nameOf(table->cellAt(row, 0)), titles.at(row));
    }
    // This row existed before the search, as the count has shrunk. If 300 rows became 12,
    // cellAt(12, 0) must now be null, which shows the old rows are gone.
    QCOMPARE(table->cellAt(model->rowCount(), 0), nullptr);
}

void AccessibilityTest::searchCountIsANotification_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a click on 搜索") << QStringLiteral("click");
    QTest::newRow("Space on 搜索") << QStringLiteral("space");
    QTest::newRow("Down in the category box") << QStringLiteral("down");
}

// A screen reader hears a count only when something tells it; the status line is a label, which
// it reads when it is asked to. The notification is what it speaks, and the list, which the search
// refills, keeps out of the way: the keyboard focus stays on what the user pressed.
void AccessibilityTest::searchCountIsANotification()
{
    QFETCH(QString, how);
    auto *keyword = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    auto *button = m_form->findChild<QPushButton *>(QStringLiteral("Button_Search"));
    auto *categories = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    QWidget *notice = m_form->findChild<QWidget *>(QStringLiteral("StatusNotice"));
    QVERIFY(notice);
    // Nothing to hear before the user has asked for anything.
    QVERIFY(!notice->isVisible());

    // The widget expected to hold the focus at the end; the category case replaces it.
    QWidget *pressed = button;
    keyword->setText(QStringLiteral("补血"));
    if (how == QStringLiteral("click")) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (how == QStringLiteral("space")) {
        // keyClick delivers the key straight to the widget without moving the focus there, so the
        // focus is set first, as it would be for a user.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    } else {
        pressed = categories;
        categories->setFocus();
        QTest::keyClick(categories, Qt::Key_Down);
        // The category's search runs from a posted event, so without this the status line would be
        // read before the search had happened.
        test::handlePostedEvents();
    }
    // In the category case the search box still holds 补血, so a status naming the category shows
    // that the choice and not the keyword was searched. Down from a box with nothing chosen lands
    // on item 0.
    const QString word = how == QStringLiteral("down") ? categories->itemText(0) : QStringLiteral("补血");
    const QString status = m_form->statusLine();
    QVERIFY2(status.startsWith(QStringLiteral("关于") + word), qPrintable(status));
    QVERIFY(m_boxes->boxes.isEmpty());

    QAccessibleInterface *heard = accessibleOf(notice);
    QVERIFY(heard);
    QCOMPARE(heard->role(), QAccessible::Notification);
    QCOMPARE(heard->text(QAccessible::Name), status);
    QVERIFY(notice->isVisible());
    QVERIFY(!heard->state().invisible);
    // Inside the status bar, where screen readers look for such notices.
    QAccessibleInterface *ancestor = heard->parent();
    // Climbs until a status bar is met or the parents run out; in the second case ancestor is null
    // and the next check fails.
    while (ancestor && ancestor->role() != QAccessible::StatusBar) {
        ancestor = ancestor->parent();
    }
    QVERIFY(ancestor);
    QCOMPARE(ancestor->object(), m_form->findChild<QStatusBar *>(QStringLiteral("StatusBar1")));

    QCOMPARE(QApplication::focusWidget(), pressed);
    QVERIFY(!grid()->hasFocus());
    // The widget's focus and the state reported to a screen reader are separate answers, so both
    // are checked.
    QVERIFY(!accessibleOf(grid())->state().focused);
}

void AccessibilityTest::tabLeavesTheList_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("rowAfter"); // -1: the focus has left the list
    QTest::addColumn<bool>("forward");
    // Only the row column uses this; the test turns any negative row into rows - 1. In rowAfter
    // the negative value has the other meaning noted there.
    const int last = -2; // the last row, whatever the count
    QTest::newRow("Tab inside") << 5 << int(Qt::Key_Tab) << 0 << 6 << true;
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the backward rows send that
    // and not Key_Tab.
    QTest::newRow("Shift+Tab inside") << 5 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 4 << false;
    QTest::newRow("Tab on the last row") << last << int(Qt::Key_Tab) << 0 << -1 << true;
    QTest::newRow("Shift+Tab on the first row") << 0 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << -1 << false;
    // Starts in the middle of the list, where plain Tab would go from row 5 to 6, so leaving can
    // only be due to Ctrl.
    QTest::newRow("Ctrl+Tab") << 5 << int(Qt::Key_Tab) << int(Qt::ControlModifier) << -1 << true;
    QTest::newRow("Ctrl+Shift+Tab") << 5 << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1
                                    << false;
}

void AccessibilityTest::tabLeavesTheList()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, rowAfter);
    QFETCH(bool, forward);
    QTableView *list = grid();
    const int rows = list->model()->rowCount();
    // Enough rows for 4, 5 and 6 to exist and for the last row to be a different one.
    QVERIFY(rows > 10);
    if (row < 0) {
        row = rows - 1;
    }
    list->setFocus();
    // Set after the focus, so this row stands even if taking the focus made another one current.
    list->setCurrentIndex(list->model()->index(row, 0));
    QVERIFY(list->hasFocus());
    // The chain also holds widgets that Tab passes over, so both walks go on to a visible one
    // whose policy has the TabFocus bit: StrongFocus is 11 and 11 & 1 is 1, while ClickFocus is 2
    // and gives 0. Both are found before the key is sent, while the list still has the focus.
    QWidget *next = list->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible()) {
        next = next->nextInFocusChain();
    }
    QWidget *previous = list->previousInFocusChain();
    while (!(previous->focusPolicy() & Qt::TabFocus) || !previous->isVisible()) {
        previous = previous->previousInFocusChain();
    }

    // The data columns hold plain ints, hence the casts back to Qt's types.
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (rowAfter >= 0) {
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), rowAfter);
        return;
    }
    QVERIFY(!list->hasFocus());
    QCOMPARE(QApplication::focusWidget(), forward ? next : previous);
    // The row the user left stays current, and the page the list is on stays shown.
    QCOMPARE(list->currentIndex().row(), row);
    // A QTabWidget turns its page on Ctrl+Tab, so this fails if the key got past the list to the
    // tabs around it.
    QCOMPARE(m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 0);
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
