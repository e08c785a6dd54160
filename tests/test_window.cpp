// The window as built from its design: every control where it belongs, saying what it should,
// in an order the Tab key follows, with no text clipped by the fixed layout. ctest runs it on a
// screen at 100 % and again at 200 % (QT_SCALE_FACTOR=2), where the banner is its 2x bitmap.
#include "app/Unit1.h"
#include "app/messages.h"
#include "app/placement.h"
#include "data/error.h"
#include "lookup/links.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QCompleter>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace verdanth;

// Builds the real main form for each test, and for each row of a data-driven one, then inspects it
// from outside. init() makes a private runtime directory, creates the form and waits until it is
// on screen; cleanup() takes both down in the reverse order. The tests reach controls through
// findChild() and their object names, so renaming a control in the design breaks them.
// Expectations that depend on the platform's fonts or icon are chosen by Q_OS_WIN, and those that
// depend on the scale follow the screen's pixel ratio.
class WindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void frame();
    void framePosition_data();
    void framePosition();
    void failureMessage();
    void failureText_data();
    void failureText();
    void opensCentredOnTheAvailableArea();
    void controls_data();
    void controls();
    void categories();
    void releaseNotes();
    void tabOrder();
    void textsFit_data();
    void textsFit();
    void recordIndicatorMarksTheCurrentRow();
    void windowIcon_data();
    void windowIcon();
    void bannerIsDrawnForTheScreen();
    void detailBoxHasAGlyphForEveryCharacter_data();
    void detailBoxHasAGlyphForEveryCharacter();
    void exitButtonClosesAndRemovesCopy();

private:
    // Declared before m_form so that, should both still be set when the test object goes, the form
    // is destroyed first and the directory after it.
    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<TForm1> m_form;
};

// The directory must be there before the form is constructed, because the form's working copy is
// expected in it. Waiting for exposure matters to the tests that read the frame's geometry or grab
// pixels. If the wait fails, Qt Test does not go on to the test itself.
void WindowTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// The form goes first, while the directory holding its working copy still exists.
void WindowTest::cleanup()
{
    m_form.reset();
    m_runtime.reset();
}

void WindowTest::frame()
{
    QCOMPARE(m_form->size(), QSize(543, 610));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    // QFontInfo tells which font was actually resolved, whereas the QFont itself would only repeat
    // what was asked for.
    QCOMPARE(QFontInfo(m_form->font()).pixelSize(), 13);
#ifdef Q_OS_WIN
    // The window class's icon is the executable's own (windows_executable checks its images): an
    // icon set here would take its place.
    QVERIFY(m_form->windowIcon().availableSizes().isEmpty());
#else
    // "宋体" is Windows' own face; here the first Song face stands in for it.
    QCOMPARE(QFontInfo(m_form->font()).family(), QStringLiteral("AR PL UMing CN"));
    QCOMPARE(m_form->windowIcon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48),
                                                                  QSize(64, 64), QSize(128, 128), QSize(256, 256)}));
#endif
    auto *status = m_form->findChild<QStatusBar *>(QStringLiteral("StatusBar1"));
    QVERIFY(status);
    QCOMPARE(status->height(), 23);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. In a window 610 high
    // that is 609, so the bar, 23 high, starts at 587 and touches the lower edge.
    QCOMPARE(status->geometry().bottom(), 609);
    QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("StatusPanel0"))->width(), 300);
    QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->width(), 150);
    QVERIFY(!m_form->styleSheet().isEmpty());
    // Opens on the lookup page.
    QCOMPARE(m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentWidget()->objectName(),
             QStringLiteral("TabSheet1"));
}

// Along each axis, a frame that fits goes to the area's start plus half the spare room, rounded
// down; one that does not fit goes to the start itself. In the first row the spare room is 1366 -
// 545 = 821 across and 720 - 631 = 89 down, which gives 410 and 44. The axes are independent: a
// frame can be centred across and still sit at the top.
void WindowTest::framePosition_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("position");

    // The window's frame under openbox at 100 % and at 175 %, in logical pixels.
    const QSize frame(545, 631);
    const QSize tall(544, 622);
    QTest::newRow("fits: centred, the odd pixel left over right and below")
        << QRect(0, 0, 1366, 720) << frame << QPoint(410, 44);
    QTest::newRow("fits exactly") << QRect(0, 0, 545, 631) << frame << QPoint(0, 0);
    // The area's own offset is added after halving: 48 + (1032 - 631) / 2 = 48 + 200 = 248.
    QTest::newRow("under a top panel") << QRect(0, 48, 1920, 1032) << frame << QPoint(687, 248);
    QTest::newRow("beside a left panel") << QRect(64, 0, 1856, 1080) << frame << QPoint(719, 224);
    QTest::newRow("taller: the title bar at the top") << QRect(0, 0, 781, 411) << tall << QPoint(118, 0);
    QTest::newRow("taller, under a top panel") << QRect(0, 27, 781, 411) << tall << QPoint(118, 27);
    QTest::newRow("wider: the left edge at the left") << QRect(0, 0, 500, 800) << QSize(547, 614) << QPoint(0, 93);
    QTest::newRow("wider and taller") << QRect(10, 20, 400, 400) << QSize(547, 614) << QPoint(10, 20);
    QTest::newRow("a screen right of the first") << QRect(1920, 0, 1366, 728) << frame << QPoint(2330, 48);
    // Negative starts show why the spare room is halved and not a sum of coordinates: -1366 + 410
    // is -956, whereas (2 * -1366 + 821) / 2 would be cut toward zero to -955.
    QTest::newRow("a screen left of the first") << QRect(-1366, -100, 1366, 720) << frame << QPoint(-956, -56);
}

void WindowTest::framePosition()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, position);
    QCOMPARE(app::framePosition(available, frame), position);
}

// Sets the same two cases for app::failureMessage as test_texts.cpp does for the lookup's
// function, so a change to the rule has to be made in both places.
void WindowTest::failureMessage()
{
    // The program's own failure keeps its message as it is, past what a C string can hold.
    const QString message = QStringLiteral("无法打开 _.dll") + QChar(0) + QStringLiteral("之后");
    QCOMPARE(app::failureMessage(Error(message)), message);
    QCOMPARE(app::failureMessage(std::runtime_error("disk full")), QStringLiteral("disk full"));
}

// The same rows as the lookup's table in test_texts.cpp: a last character with a code above that
// of '.' gets a full stop, one at or below it does not, and empty text stays empty.
void WindowTest::failureText_data()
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

void WindowTest::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(app::failureText(message), shown);
}

void WindowTest::opensCentredOnTheAvailableArea()
{
    // The offscreen platform frames its windows too, so the frame is counted here as on a desktop.
    const QRect frame = m_form->frameGeometry();
    // Makes sure the platform really adds a frame. Without one, the checks below could not tell
    // centring the frame from centring the contents.
    QVERIFY(frame.size() != m_form->size());
    const QRect available = m_form->screen()->availableGeometry();
    // Centred where it fits, within a pixel of rounding; at its start where it does not. At 200 %
    // the screen is 400 logical pixels wide and high, and the window does not fit.
    const auto check = [](int start, int length, int areaStart, int areaLength) {
        if (length <= areaLength) {
            // Compares twice the two centres, which keeps the sum in whole numbers. A frame 545
            // wide at 410 in an area of 1366 gives 820 + 545 = 1365 against 1366: the odd pixel,
            // and the most that is allowed.
            return std::abs((2 * start + length) - (2 * areaStart + areaLength)) <= 1;
        }
        return start == areaStart;
    };
    QVERIFY2(check(frame.x(), frame.width(), available.x(), available.width()),
             qPrintable(QStringLiteral("frame x %1, width %2").arg(frame.x()).arg(frame.width())));
    QVERIFY2(check(frame.y(), frame.height(), available.y(), available.height()),
             qPrintable(QStringLiteral("frame y %1, height %2").arg(frame.y()).arg(frame.height())));
}

// One row per control. The geometry is relative to the parent named in the row, so the controls on
// a page count from their group box and not from the window. What the text column means depends on
// the kind: a label with a null text is not compared, which is how the banner passes, and for the
// grid and the memos the column is not read at all.
void WindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // The labels' host names are taken from the same functions that supply the sites, so a changed
    // site does not need a second change here.
    const QString home = lookup::hostOf(lookup::homeSite());
    const QString support = lookup::hostOf(lookup::supportSite());
    struct Row
    {
        const char *name, *parent, *kind;
        QRect geometry;
        QString text;
    };
    const Row rows[] = {
        {"Image1", "centralwidget", "QLabel", {0, 0, 543, 130}, {}},
        {"PageControl1", "centralwidget", "QTabWidget", {0, 130, 543, 424}, {}},
        {"Label8", "centralwidget", "QLabel", {120, 566, 111, 13}, home},
        {"Button_Web", "centralwidget", "QPushButton", {272, 558, 75, 25}, QStringLiteral("在线版本")},
        {"Button_Updata", "centralwidget", "QPushButton", {368, 558, 75, 25}, QStringLiteral("软件升级")},
        {"Button_Close", "centralwidget", "QPushButton", {464, 558, 75, 25}, QStringLiteral("退出")},
        {"GroupBox1", "TabSheet1", "QGroupBox", {0, 0, 535, 395}, QString()},
        {"searchkeyword", "GroupBox1", "QLineEdit", {8, 19, 273, 21}, QStringLiteral("请输入搜索关键词")},
        {"Button_Search", "GroupBox1", "QPushButton", {292, 16, 75, 25}, QStringLiteral("搜索")},
        {"Button_Refresh", "GroupBox1", "QPushButton", {372, 16, 75, 25}, QStringLiteral("刷新")},
        {"Button_Copy", "GroupBox1", "QPushButton", {452, 16, 75, 25}, QStringLiteral("复制")},
        {"ComboBox_Class", "GroupBox1", "QComboBox", {8, 45, 89, 21}, QStringLiteral("分类查看")},
        {"DBGrid1", "GroupBox1", "QTableView", {7, 72, 520, 193}, {}},
        {"Label7",
         "GroupBox1",
         "QLabel",
         {9, 270, 325, 13},
         QStringLiteral("所有偏方均系根据民间流传的偏方搜集整理，仅供参考。")},
        {"Memo_Info", "GroupBox1", "QPlainTextEdit", {7, 288, 519, 102}, QString()},
        {"GroupBox2", "TabSheet2", "QGroupBox", {0, 0, 535, 395}, QString()},
        {"Label1", "GroupBox2", "QLabel", {40, 56, 195, 13}, QStringLiteral("软件名称：Verdanth查询")},
        {"Label2", "GroupBox2", "QLabel", {40, 80, 65, 13}, QStringLiteral("软件版本：")},
        {"Edit_SoftVer", "GroupBox2", "QLineEdit", {106, 76, 121, 21}, QStringLiteral("1.3.20130108")},
        {"Label3", "GroupBox2", "QLabel", {40, 104, 208, 13}, QStringLiteral("官方网站：官网 ") + home},
        {"Label4", "GroupBox2", "QLabel", {40, 128, 170, 13}, QStringLiteral("联系方式：ask@example.com")},
        {"Label5", "GroupBox2", "QLabel", {40, 152, 221, 13}, QStringLiteral("技术支持：帮助 ") + support},
        {"Memo1", "GroupBox2", "QPlainTextEdit", {40, 200, 457, 185}, {}},
    };
    for (const Row &row : rows) {
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.parent)
                                << QString::fromLatin1(row.kind) << row.geometry << row.text;
    }
}

void WindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    // inherits() also accepts subclasses, so a control may be replaced by one derived from the
    // class named. On failure the message shows the real class.
    QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->toolTip().isEmpty());
    // A label with a null text falls through this chain: the casts that follow fail for it, and
    // nothing more is checked.
    if (auto *label = qobject_cast<QLabel *>(widget); label && !text.isNull()) {
        QCOMPARE(label->text(), text);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        // Neither flag may be set, so that no push button takes the Enter key as a dialog's
        // default button would.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isReadOnly());
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QCOMPARE(combo->currentText(), text);
    } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
        QVERIFY(box->title().isEmpty());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

// The order of the items is checked along with their texts. The index of -1 goes with the prompt
// the controls table expects in this box: 分类查看 is text in the edit field and not an item, so no
// category is chosen at the start. NoInsert keeps what the user types from being added to the
// list.
void WindowTest::categories()
{
    auto *combo = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    QCOMPARE(items,
             QStringLiteral("补气 补血 安神 阳痿 壮阳 跌打 烧伤 冻伤 痔疮 痤疮 黄褐斑 雀斑 脱发 白发 泌尿 消化 寄生虫 "
                            "产后 月经 滋补")
                 .split(QLatin1Char(' ')));
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->maxVisibleItems(), 8);
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QVERIFY(combo->completer());
    QCOMPARE(combo->completer()->completionMode(), QCompleter::InlineCompletion);
}

void WindowTest::releaseNotes()
{
    const QStringList lines =
        m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("1.3更新说明:"));
    QVERIFY(lines[1].startsWith(QStringLiteral("1.")));
    QVERIFY(lines[2].startsWith(QStringLiteral("2.")));
    QCOMPARE(lines.mid(3),
             (QStringList{QStringLiteral("1.2更新说明:"), QStringLiteral("1.优化了搜索编辑框，双击即可输入查询的内容"),
                          QStringLiteral("2.加快了刷新数据库的速度"), QStringLiteral("3.加入了常用分类"),
                          QStringLiteral("4.完美支持Win7系统")}));
}

// Walks the circular focus chain once from the first expected control until it comes back. The
// chain also passes through widgets that are not listed, such as containers and the inner parts of
// controls; they are skipped, so what is compared is the relative order of the listed ones.
// Controls on the hidden page are part of the chain as well, which is why both pages appear in one
// list.
void WindowTest::tabOrder()
{
    // Qt keeps one focus chain for the window; the order within each container is the design's.
    const QStringList expected{
        QStringLiteral("PageControl1"),   QStringLiteral("DBGrid1"),        QStringLiteral("Button_Copy"),
        QStringLiteral("Button_Refresh"), QStringLiteral("Button_Search"),  QStringLiteral("searchkeyword"),
        QStringLiteral("Memo_Info"),      QStringLiteral("ComboBox_Class"), QStringLiteral("Edit_SoftVer"),
        QStringLiteral("Memo1"),          QStringLiteral("Button_Close"),   QStringLiteral("Button_Updata"),
        QStringLiteral("Button_Web")};
    QStringList chain;
    QWidget *start = m_form->findChild<QWidget *>(expected.first());
    QWidget *widget = start;
    // The test comes at the end of the loop because the walk begins and ends on the same widget;
    // checked at the top, it would stop before the first step.
    do {
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != start);
    QCOMPARE(chain, expected);
    QCOMPARE(m_form->findChild<QStatusBar *>()->focusPolicy(), Qt::NoFocus);
}

// Each row's name is the object name to look up. A control of a kind that textsFit() has no branch
// for makes it fail, so a new kind needs a rule there first.
void WindowTest::textsFit_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"Label1", "Label2", "Label3", "Label4", "Label5", "Label7", "Label8", "StatusPanel0", "StatusPanel1",
          "Button_Search", "Button_Refresh", "Button_Copy", "Button_Web", "Button_Updata", "Button_Close",
          "searchkeyword", "Edit_SoftVer", "ComboBox_Class", "PageControl1"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void WindowTest::textsFit()
{
    QFETCH(QString, name);
    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
#ifdef Q_OS_WIN
    // The controls are sized for Windows' own 宋体; a system without it (Wine) draws in whatever
    // face it has, whose widths say nothing about the layout.
    const QString family = QFontInfo(widget->font()).family();
    if (family != QStringLiteral("SimSun") && family != QStringLiteral("宋体")) {
        // A run given the face must not skip.
        QVERIFY2(qEnvironmentVariableIsEmpty("VERDANTH_EXPECT_SONG"), qPrintable(family));
        QSKIP(qPrintable(QStringLiteral("宋体 is not on this system (it draws in %1)").arg(family)));
    }
#endif
    // Taken from the widget itself, so the widths are those of the font it really draws with.
    const QFontMetrics metrics = widget->fontMetrics();
    // Compares the text's advance width with the room the caller worked out. QVERIFY2 returns only
    // from this lambda, so after a failure the rest of the test still runs and may report further
    // texts that do not fit.
    const auto check = [&](const QString &text, int room) {
        const int needed = metrics.horizontalAdvance(text);
        QVERIFY2(needed <= room,
                 qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(name, text).arg(needed).arg(room)));
    };
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        check(label->text(), label->contentsRect().width() - 2 * label->margin());
        // The line height may exceed the label by up to 4 pixels: a label 13 high accepts a font
        // of up to 17.
        QVERIFY(metrics.height() <= label->contentsRect().height() + 4);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        // The style is asked for the area inside the button's border and padding, since the
        // button's full width would promise more room than the text gets.
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        check(button->text(), contents.width());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        check(edit->text(),
              edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        const int room = combo->lineEdit()->contentsRect().width() - 4;
        check(combo->currentText(), room);
        // The items are measured against the edit field too, because a chosen one has to fit there
        // as the current text does.
        for (int i = 0; i < combo->count(); ++i) {
            check(combo->itemText(i), room);
        }
    } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
        QTabBar *bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            QStyleOptionTab option;
            option.initFrom(bar);
            // The style works out the text area from the option, so the tab's text and rectangle
            // must be filled in before asking; initFrom() knows only the tab bar as a whole.
            option.text = bar->tabText(i);
            option.rect = bar->tabRect(i);
            const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            check(bar->tabText(i), text.width());
        }
    } else {
        QFAIL("no rule for this kind of widget");
    }
}

// The mark is painted and not part of the model's data, so the header's text must be empty and the
// test has to look at pixels.
void WindowTest::recordIndicatorMarksTheCurrentRow()
{
    auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QHeaderView *indicator = grid->verticalHeader();
    QVERIFY(indicator->width() <= 16);
    QCOMPARE(indicator->model()->headerData(0, Qt::Vertical).toString(), QString());
    // Grabs the header and collects the rows in which a dark pixel, with a gray value below 100,
    // is found. Being a set, a row counts once however many of its pixels are dark. Anything else
    // drawn in the header has to stay lighter than that, or its row would be taken for marked.
    const auto markedRows = [&] {
        const QImage image = indicator->viewport()->grab().toImage();
        QSet<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    // The image has the screen's pixels; the header counts in the window's.
                    rows.insert(indicator->logicalIndexAt(int(y / image.devicePixelRatio())));
                }
            }
        }
        return rows;
    };
    QCOMPARE(markedRows(), QSet<int>{0});
    grid->setCurrentIndex(grid->model()->index(3, 0));
    // Comparing the whole set also proves that the mark on row 0 was erased when the current row
    // moved.
    QCOMPARE(markedRows(), QSet<int>{3});
}

// "drawn" is the size of the drawing the result is made from, "given" the size that comes out. For
// 100 x 60 the area is 6000: 64 x 64 is 4096 and too small, 128 x 128 is 16384 and covers it, and
// scaled into 100 x 60 that square becomes 60 x 60. Above the largest drawing nothing is enlarged,
// so 512 gives 256.
void WindowTest::windowIcon_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("given");
    QTest::addColumn<int>("drawn");
    QTest::newRow("16, as drawn") << QSize(16, 16) << QSize(16, 16) << 16;
    QTest::newRow("64, as drawn") << QSize(64, 64) << QSize(64, 64) << 64;
    QTest::newRow("256, as drawn") << QSize(256, 256) << QSize(256, 256) << 256;
    QTest::newRow("24, from 32 scaled down") << QSize(24, 24) << QSize(24, 24) << 32;
    // The drawing taken is the smallest whose area covers the size asked for.
    QTest::newRow("100 x 60, the square that fits, from 128") << QSize(100, 60) << QSize(60, 60) << 128;
    QTest::newRow("512, never scaled up") << QSize(512, 512) << QSize(256, 256) << 256;
}

void WindowTest::windowIcon()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, given);
    QFETCH(int, drawn);
#ifdef Q_OS_WIN
    QSKIP("The window takes the executable's icon, which windows_executable checks image by image");
#endif
    const QIcon icon = m_form->windowIcon();
    // actualSize() announces the size without drawing; the pixmap below has to keep to it.
    QCOMPARE(icon.actualSize(asked), given);
    // Compared as the pixmap holds it, premultiplied, so no rounding on the way back stands between.
    const QImage image = icon.pixmap(asked, 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.size(), given);
    // The PNG the package installs for that size: the window's icon must be the same drawing.
    QImage file(QStringLiteral(VERDANTH_ICONS "/verdanth-%1.png").arg(drawn));
    // A file that is missing or cannot be read leaves a null image, which is reported here and not
    // as a difference in pixels.
    QVERIFY(!file.isNull());
    // Both images need the same format, as QImage counts images of different formats as unequal.
    // The file is converted before it is scaled, so the smoothing works on premultiplied colours.
    // Since the comparison is exact, the icon has to be scaled in the same way as here.
    file = file.convertToFormat(QImage::Format_ARGB32_Premultiplied)
               .scaled(given, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(image, file);
}

// Follows the banner from the scale factor to the pixels on the screen. Its size in logical pixels
// stays 543 x 130, while its bitmap grows with the ratio: 1086 x 260 at 2.
void WindowTest::bannerIsDrawnForTheScreen()
{
    const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    // Confirms that the window really runs at the ratio taken from the environment, on which the
    // expectations below are built.
    QCOMPARE(m_form->devicePixelRatioF(), ratio);
    auto *banner = m_form->findChild<QLabel *>(QStringLiteral("Image1"));
    const QPixmap picture = banner->pixmap();
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(543, 130));
    QCOMPARE(picture.size(), QSize(543, 130) * ratio);

    // What the screen shows is the bitmap made for its ratio, pixel for pixel: not a 1x bitmap
    // stretched, nor a 2x one squeezed.
    const QImage made(ratio > 1 ? QStringLiteral(":/assets/banner@2x.bmp") : QStringLiteral(":/assets/banner.bmp"));
    QVERIFY(!made.isNull());
    const QImage shown = banner->grab().toImage();
    QCOMPARE(shown.size(), made.size());
    // Converted to RGB32 so that a difference in how the two images are stored does not count,
    // only their colours.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32));
}

// The face depends on which font has the character, not on its Unicode block: U+20021 and U+20000
// are both in Extension B, yet the first is drawn in the Song face and the second in the rare one.
// Likewise U+520F lies in the basic block but falls to the second face. The expected names
// therefore rely on the fonts installed where the test runs.
void WindowTest::detailBoxHasAGlyphForEveryCharacter_data()
{
    QTest::addColumn<char32_t>("character");
    QTest::addColumn<QString>("face");
    const QString song = QStringLiteral("AR PL UMing CN");
    const QString full = QStringLiteral("Noto Serif CJK SC");
    const QString rare = QStringLiteral("HanaMinB");
    QTest::newRow("basic, in the first Song face") << U'补' << song;
    QTest::newRow("basic, not in the first Song face") << U'\u520F' << full;
    QTest::newRow("Extension A") << U'\u3400' << full;
    QTest::newRow("Extension B, in the first Song face") << U'\U00020021' << song;
    QTest::newRow("Extension B, its first, U+20000") << U'\U00020000' << rare;
    QTest::newRow("Extension B, near its end") << U'\U0002A6D6' << rare;
    QTest::newRow("Extension C") << U'\U0002A700' << rare;
}

void WindowTest::detailBoxHasAGlyphForEveryCharacter()
{
    QFETCH(char32_t, character);
    QFETCH(QString, face);
    // Above U+FFFF a character takes two UTF-16 units, so written.size() is 2 for the rows from
    // Extension B on and 1 for the others. The glyph lookup below must use that length, or it
    // would ask for half a character.
    const QString written = QString::fromUcs4(&character, 1);
    auto *detail = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"));
    // The character stands between two common ones, so the box may have to change face within the
    // line. It starts at position 1, right after 方.
    detail->setPlainText(QStringLiteral("方") + written + QStringLiteral("剂"));
    detail->grab(); // lays the text out as it is drawn

    // The face the box draws the character with, as the text layout resolved it: it must have
    // a glyph of its own for it, not the empty box of a face that lacks it.
    const QList<QGlyphRun> runs = detail->document()->firstBlock().layout()->glyphRuns(1, int(written.size()));
    // One run means that one face draws the character, even when it is stored as two units.
    QCOMPARE(runs.size(), 1);
    const QRawFont font = runs.first().rawFont();
#ifdef Q_OS_WIN
    // Which face is the system's choice on Windows; it must still be one that has the character.
    Q_UNUSED(face);
#else
    QCOMPARE(font.familyName().toCaseFolded(), face.toCaseFolded());
#endif
    QVERIFY(font.supportsCharacter(character));
    QCOMPARE(runs.first().glyphIndexes().size(), 1);
    // Glyph 0 is the font's sign for a missing character, so a run that exists is not yet proof
    // that the character is shown.
    QVERIFY(runs.first().glyphIndexes().first() != 0);
    QCOMPARE(runs.first().glyphIndexes(), font.glyphIndexesForString(written));
}

// Checks first that the working copy exists, as its absence would prove nothing otherwise. The
// click is delivered before mouseClick() returns, so no waiting is needed. The form object still
// lives at the last check, since cleanup() comes later: the copy must be removed by closing the
// window, not by destroying the form.
void WindowTest::exitButtonClosesAndRemovesCopy()
{
    QVERIFY(QFile::exists(m_runtime->workingCopy()));
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Close")), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QVERIFY(!QFile::exists(m_runtime->workingCopy()));
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
