// Reading a prescription as its reader needs: the text sized in the detail box by Ctrl+wheel and
// the Ctrl keys, in steps from 80 % to 300 %, with the marks and the layout kept and the rest of
// the window as it was; and the prescription in reader windows of their own, opened from the
// list's and the detail box's context menus, sized the same way, placed beside each other where
// the work area has room, closed by Esc and all closed with the main window. Run at 100 % and
// again at 200 % (QT_SCALE_FACTOR=2), where the text is drawn at the screen's resolution.
#include "app/Unit1.h"
#include "app/detailview.h"
#include "app/readermenus.h"
#include "app/readerplacement.h"
#include "app/readerwindow.h"
#include "lookup/textsize.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QtTest>

using namespace verdanth;

namespace {

// The layout's font size, which every size is a percentage of.
constexpr int layoutPixels = 13;

// What a text box shows at one moment, taken as plain values, so that a later state of the same
// box, or a reader window's box, can be compared with it after the first has changed or gone. The
// text size isn't part of it, so two boxes at different sizes can still be equal.
struct Shown
{
    QString text;
    // The marked words and where each begins, index by index: marks[i] starts at character
    // starts[i]. Two marks on the same word differ only in their start, so the words alone would
    // not notice a mark that had moved.
    QStringList marks;
    QVector<int> starts;
    // Compares the marks in the order the box holds them, so the same marks in another order count
    // as different.
    friend bool operator==(const Shown &a, const Shown &b)
    {
        return a.text == b.text && a.marks == b.marks && a.starts == b.starts;
    }
};

// Reads the marks from the box's extra selections, not from the formats of its document; colouring
// put into the text itself would not be seen here.
Shown shownIn(const QPlainTextEdit &box)
{
    Shown shown{box.toPlainText(), {}, {}};
    for (const QTextEdit::ExtraSelection &mark : box.extraSelections()) {
        shown.marks << mark.cursor.selectedText();
        shown.starts << mark.cursor.selectionStart();
    }
    return shown;
}

// The block laid out, as the box lays out only what it shows.
const QTextLayout *layoutOf(const QPlainTextEdit &box, const QTextBlock &block)
{
    // Called for its effect, not its result: asking a plain text layout for a block's rectangle
    // makes it lay the block out. Without it a block below the visible part could report no lines,
    // and the loops over lines would pass over it unnoticed.
    box.document()->documentLayout()->blockBoundingRect(block);
    return block.layout();
}

// Counts lines as wrapped on the screen, so a paragraph broken twice by the box's width counts as
// three. The figure is never below the block count, and the difference between the two is what
// wrapping has added.
int linesOf(const QPlainTextEdit &box)
{
    int lines = 0;
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next()) {
        lines += layoutOf(box, block)->lineCount();
    }
    return lines;
}

// What is wrong with how the box has laid out its text, or an empty text: every line within the
// viewport's width, and lines as high as the size's font.
QString wrapFault(const QPlainTextEdit &box, int pixels)
{
    // The document keeps its margin on the left and on the right, so both come off: a viewport 300
    // wide with a margin of 4 leaves 292 for text.
    const qreal room = box.viewport()->width() - 2 * box.document()->documentMargin();
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = layoutOf(box, block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Widths are fractional, so half a pixel over is taken as rounding: with 292 of room a
            // line of 292.4 passes and one of 292.6 is reported.
            if (line.naturalTextWidth() > room + 0.5) {
                return QStringLiteral("block %1 line %2 is %3 wide, the box has %4")
                    .arg(block.blockNumber())
                    .arg(i)
                    .arg(line.naturalTextWidth())
                    .arg(room);
            }
            // A line lower than the font's pixel size means the block was still laid out for a
            // smaller text, as it would be if a change of size had not reached the layout.
            if (line.height() < pixels) {
                return QStringLiteral("block %1 line %2 is %3 high for %4 px text")
                    .arg(block.blockNumber())
                    .arg(i)
                    .arg(line.height())
                    .arg(pixels);
            }
        }
    }
    return {};
}

// Pixels of the marks' colour in what the box's viewport shows.
int markedPixels(QPlainTextEdit &box)
{
    // Format_RGB32 gives each pixel four bytes, which is what lets a scan line be read as an array
    // of QRgb below. With a scale factor of 2 the grabbed image holds the screen's pixels, so the
    // same mark counts about four times as many.
    const QImage image = box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb mark = app::highlightColour().rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is masked off on both sides because it carries no colour in this
            // format. The match is exact, so pixels of a glyph or its smoothed edge within a mark
            // don't count, just the plain background around them.
            count += (line[x] & 0xFFFFFF) == (mark & 0xFFFFFF) ? 1 : 0;
        }
    }
    // The result depends on what is scrolled into view: a mark outside the viewport adds nothing.
    return count;
}

// Where each of the window's widgets is and how it is drawn, by object name and class.
QMap<QString, QString> geometryOf(const QWidget &window)
{
    // A map from one line of text for each widget to its place, size, font and visibility, so that
    // two moments can be compared in a single QCOMPARE. Being recursive, the search also takes in
    // inner parts such as viewports and scroll bars.
    QMap<QString, QString> widgets;
    const QList<QWidget *> children = window.findChildren<QWidget *>();
    for (int i = 0; i < children.size(); ++i) {
        const QWidget *widget = children[i];
        // Places are taken relative to the window, whatever the nesting, so a widget moved by its
        // parent's move shows up, while a move of the whole window does not.
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        // The index in the key keeps widgets apart that share a class and have no name; without it
        // the later would replace the earlier in the map. It also means that a widget added or
        // removed shifts the keys after it and makes the maps differ.
        widgets.insert(QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
                           .arg(i),
                       QStringLiteral("%1,%2 %3x%4 %5 %6")
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height())
                           .arg(widget->font().toString())
                           .arg(widget->isVisible()));
    }
    // The window isn't among its own children, so its size is added by hand. The key has no spaces
    // and can't meet one of the widgets' keys, which have two or more.
    widgets.insert(QStringLiteral("window"), QStringLiteral("%1x%2").arg(window.width()).arg(window.height()));
    return widgets;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each test and around
// each row of a _data table, so each starts with a newly made main window at the normal text size.
// The helpers stand under plain private, as a helper that was a slot without parameters would be
// run as a test itself.
class ReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sizeSteps_data();
    void sizeSteps();
    void stepsAreToldApart();
    void readerFrameSize_data();
    void readerFrameSize();
    void readerFramePosition_data();
    void readerFramePosition();

    void detailBoxSizes_data();
    void detailBoxSizes();
    void sizesKeepLayoutAndMarks();
    void sizingChangesNothingElse();
    void sizeLastsForTheRun();
    void gridKeepsItsKeysAndWheel();

    void listMenuOpensTheRowUnderThePointer();
    void keyboardMenuOpensTheCurrentRow_data();
    void keyboardMenuOpensTheCurrentRow();
    void detailMenuOpensWhatTheBoxShows();
    void detailMenuWaitsForAPrescription();
    void detailMenuAfterAStepBack();
    void readerSizesCopiesAndCloses();
    void severalReadersSideBySide();
    void readersHoldTextNotTheConnection();
    void mainWindowKeysStayTheirOwn();
    void readersCloseWithTheMainWindow();
    void textIsDrawnForTheScreen_data();
    void textIsDrawnForTheScreen();

private:
    void search(const QString &keyword);
    int rowWithId(int id) const;
    QString storedText(int row) const;
    void clickRow(int row);
    // The context menu open now, and its first item.
    QMenu *openMenu() const;
    // Takes the first item of the menu open now with a click, and returns the reader window it
    // opened.
    app::ReaderWindow *chooseFirstItem();
    void rightClick(QWidget *widget, const QPoint &at);
    app::ReaderWindow *openFromList(int row);
    QVector<app::ReaderWindow *> readers() const;

    // The order matters for destruction too: members go in reverse, so the form is gone before the
    // runtime directory that its working copy lies in.
    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<test::BoxCloser> m_boxes;
    // Both belong to the form and are not deleted here. They hold from init() to cleanup(), which
    // clears them once the form is destroyed.
    app::DetailView *m_box = nullptr;
    QTableView *m_grid = nullptr;
    // Made once for the whole run and read by storedText(); the texts expected come from here and
    // not from the program being tested.
    QVector<test::Row> m_rows = test::referenceRows();
};

// The runtime directory comes first, so that the form finds it when it is constructed. The window
// is shown and activated before anything else, because the tests send keys to the widget with the
// focus and measure widgets that must have been laid out.
void ReaderTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_boxes = std::make_unique<test::BoxCloser>();
    // Looked up by object name, which ties the tests to those names. The check after it lets the
    // tests use both pointers without testing them again.
    m_box = m_form->findChild<app::DetailView *>(QStringLiteral("Memo_Info"));
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QVERIFY(m_box && m_grid);
}

// Takes down in the reverse order of init(). As the check for open readers comes after the form is
// destroyed, each test also proves that a reader it left open did not outlast the main window.
void ReaderTest::cleanup()
{
    m_boxes.reset();
    m_form.reset();
    m_runtime.reset();
    QVERIFY(readers().isEmpty());
    m_box = nullptr;
    m_grid = nullptr;
}

// Replaces the list in the grid with the matches for the keyword. Row numbers found before it no
// longer mean the same prescriptions, so rowWithId() has to be called after it. A keyword with no
// match fails here and not later at some missing row.
void ReaderTest::search(const QString &keyword)
{
    test::searchFor(*m_form, keyword);
    QVERIFY(m_grid->model()->rowCount() > 0);
}

// Turns a prescription's id into its row in the list shown now, so a test can name the
// prescription it wants without relying on the list's order.
int ReaderTest::rowWithId(int id) const
{
    return test::rowWithId(m_form->titleList(), id);
}

// The text expected for a row of the list shown now, looked up in the reference rows. It is the
// text as stored; tests pass it through test::laidOut() before comparing it with a box.
QString ReaderTest::storedText(int row) const
{
    return test::storedContent(m_rows, m_form->titleList(), row);
}

// A click is what fills the detail box; moving the current row with keys or the wheel leaves the
// box as it is, which several tests here depend on.
void ReaderTest::clickRow(int row)
{
    test::clickRow(*m_grid, row);
}

// Null when no popup is open or when the popup is something other than a menu, so callers check it
// before use.
QMenu *ReaderTest::openMenu() const
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Asks the application for its top-level windows instead of asking the form, so a reader the form
// had lost track of would still be found. Closed readers that wait for deletion are hidden and
// left out. The order of the result is not defined.
QVector<app::ReaderWindow *> ReaderTest::readers() const
{
    QVector<app::ReaderWindow *> open;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *reader = qobject_cast<app::ReaderWindow *>(widget); reader != nullptr && reader->isVisible()) {
            open << reader;
        }
    }
    return open;
}

// Finds the new window by comparing the readers before and after the click. Null stands for any
// way it can go wrong: no menu open, a first item that isn't the expected one, or a click that
// opened nothing, as on a disabled item.
app::ReaderWindow *ReaderTest::chooseFirstItem()
{
    QMenu *menu = openMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    const QVector<app::ReaderWindow *> before = readers();
    // value(0) gives null for a menu without items, where indexing would assert.
    QAction *item = menu->actions().value(0);
    if (item == nullptr || item->text() != app::openInNewWindowText()) {
        return nullptr;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // Lets events posted by the click be handled before the windows are listed again.
    QApplication::processEvents();
    for (app::ReaderWindow *reader : readers()) {
        if (!before.contains(reader)) {
            return reader;
        }
    }
    return nullptr;
}

// Leaves the menu open for openMenu() and chooseFirstItem(). That works because the menu opens
// without waiting: one that ran its own event loop would hold sendEvent() until it closed, and
// nothing would be left to click.
void ReaderTest::rightClick(QWidget *widget, const QPoint &at)
{
    // QTest hands the widget its press and release; the window's own context menu event, which a
    // right press on a window makes, is sent as the window would.
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
}

app::ReaderWindow *ReaderTest::openFromList(int row)
{
    const QModelIndex cell = m_grid->model()->index(row, 0);
    // A row outside the visible part has a rectangle outside the viewport, and the right click
    // would miss it, so the row is scrolled into view first.
    m_grid->scrollTo(cell);
    rightClick(m_grid->viewport(), m_grid->visualRect(cell).center());
    return chooseFirstItem();
}

// Both ends hold: 80 has no smaller size and 300 no larger one. A size that is no step goes to its
// neighbours, not to a distance from itself: 105 gives 115 upwards and 100 downwards.
void ReaderTest::sizeSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("larger");
    QTest::addColumn<int>("smaller");
    QTest::newRow("the smallest stays") << 80 << 90 << 80;
    QTest::newRow("the layout's") << 100 << 115 << 90;
    QTest::newRow("above it") << 115 << 130 << 100;
    QTest::newRow("below the largest") << 250 << 300 << 200;
    QTest::newRow("the largest stays") << 300 << 300 << 250;
    QTest::newRow("between two steps") << 105 << 115 << 100;
}

void ReaderTest::sizeSteps()
{
    QFETCH(int, from);
    QFETCH(int, larger);
    QFETCH(int, smaller);
    QCOMPARE(lookup::largerTextSize(from), larger);
    QCOMPARE(lookup::smallerTextSize(from), smaller);
}

void ReaderTest::stepsAreToldApart()
{
    // A reference to the one list of steps the program uses, so a step added there is covered by
    // the loop below without a change here.
    const QVector<int> &sizes = lookup::textSizes();
    QCOMPARE(sizes.first(), 80);
    QCOMPARE(sizes.last(), 300);
    QVERIFY(sizes.contains(lookup::normalTextSize));
    QCOMPARE(lookup::scaledPixels(layoutPixels, lookup::normalTextSize), layoutPixels);
    // Walking up by the steps visits every size once, each drawn larger than the one before.
    int size = sizes.first();
    int previous = lookup::scaledPixels(layoutPixels, size);
    for (int i = 1; i < sizes.size(); ++i) {
        size = lookup::largerTextSize(size);
        QCOMPARE(size, sizes[i]);
        const int pixels = lookup::scaledPixels(layoutPixels, size);
        // Each step must be at least one pixel and 8 % larger. The pixel decides for small text
        // and the percentage from 13 px on: after 13 px the bound is 14.04, so 14 px would fail
        // and 15 px pass. A failure here usually means two steps have come too close together for
        // the layout's font.
        QVERIFY2(
            pixels >= previous + 1 && pixels >= previous * 1.08,
            qPrintable(QStringLiteral("%1 % draws %2 px, the step below %3 px").arg(size).arg(pixels).arg(previous)));
        previous = pixels;
    }
    // 13 × 300 / 100 is 39 exactly, so this end is checked without any question of rounding.
    QCOMPARE(lookup::scaledPixels(layoutPixels, 300), 39);
}

// The rows fix how a reader's frame is cut to the work area: the wanted width up to half the area,
// but no less than 320 where the area has that much; the height three quarters of the area or the
// main window's height, whichever is more, and never beyond the area.
void ReaderTest::readerFrameSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<int>("mainHeight");
    QTest::addColumn<QSize>("frame");
    // Three quarters of 1040 is 780, more than the main window's 635, so 780 it is. The width of
    // 500 is under half of 1920 and stays.
    QTest::newRow("1920×1080: the wanted width, three quarters of the height")
        << QRect(0, 0, 1920, 1040) << QSize(500, 900) << 635 << QSize(500, 780);
    // Three quarters of 728 would be 546, lower than the main window, so its 635 is taken.
    QTest::newRow("1366×768: as tall as the main window")
        << QRect(0, 0, 1366, 728) << QSize(500, 900) << 635 << QSize(500, 635);
    // 1500 wanted is cut to half of 1366, which is 683.
    QTest::newRow("large text: half the width") << QRect(0, 0, 1366, 728) << QSize(1500, 900) << 635 << QSize(683, 635);
    // Half of 600 would be 300, so the lower bound of 320 applies. For the height, the main
    // window's 635 is more than the area has, and its 400 is the limit.
    QTest::newRow("a small area: 320 wide, its height")
        << QRect(0, 0, 600, 400) << QSize(500, 900) << 635 << QSize(320, 400);
    // With 300 to be had, the area wins over the lower bound of 320. Its start at 10,10 has no
    // part in the size.
    QTest::newRow("narrower than 320") << QRect(10, 10, 300, 300) << QSize(500, 900) << 635 << QSize(300, 300);
}

void ReaderTest::readerFrameSize()
{
    QFETCH(QRect, available);
    QFETCH(QSize, wanted);
    QFETCH(int, mainHeight);
    QFETCH(QSize, frame);
    QCOMPARE(app::readerFrameSize(available, wanted, mainHeight), frame);
}

// The rows run through the order in which places are tried: beside the main window, then where no
// window is covered, then beside the newest reader without covering another reader, then a little
// down and right of the newest, and last the area's start. The list of readers runs from oldest to
// newest.
void ReaderTest::readerFramePosition_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QVector<QRect>>("readers");
    QTest::addColumn<QPoint>("position");

    // The main window reaches from 687 to 1232, so a reader of 500 fits on its right at 1232 and
    // on its left at 687 − 500 = 187. The height is centred in the area: (1040 − 780) / 2 = 130.
    const QRect wide(0, 0, 1920, 1040);
    const QSize tall(500, 780);
    const QRect centred(687, 204, 545, 631);
    const QRect first(1232, 130, 500, 780);
    const QRect second(187, 130, 500, 780);
    QTest::newRow("first: right of the main window")
        << wide << tall << centred << QVector<QRect>{} << QPoint(1232, 130);
    // The main window ends at 1845, and 500 more would pass 1920, so the reader goes to the left,
    // at 1300 − 500 = 800.
    QTest::newRow("first: left of it, no room right")
        << wide << tall << QRect(1300, 204, 545, 631) << QVector<QRect>{} << QPoint(800, 130);
    // Right of the first reader would end at 2232, outside the area, and left of it would cover
    // the main window. Left of the main window is free, at 187.
    QTest::newRow("second: where it covers nothing")
        << wide << tall << centred << QVector<QRect>{first} << QPoint(187, 130);
    // The newest reader ends at 687. A third one there ends at 1187, short of the first reader at
    // 1232, so it covers the main window but no reader.
    QTest::newRow("third: beside the newest, over the main window")
        << wide << tall << centred << QVector<QRect>{first, second} << QPoint(687, 130);
    // Either side of the newest reader is taken by another one, so the new one is set off from it
    // by 28 both ways: 687 + 28 = 715 and 130 + 28 = 158.
    QTest::newRow("fourth: down and right from the newest")
        << wide << tall << centred << QVector<QRect>{first, second, QRect(687, 130, 500, 780)} << QPoint(715, 158);
    // Set off from the newest, the frame would start at 1428 and end at 1928, past 1920, so it
    // starts again at the area's corner.
    QTest::newRow("down and right would leave the area: at its start")
        << wide << tall << centred
        << QVector<QRect>{first, second, QRect(687, 130, 500, 780), QRect(1400, 250, 500, 780)} << QPoint(0, 0);

    // The smaller screen leaves 410 to the left of the main window and 411 to the right, both less
    // than the 500 a reader needs.
    const QRect laptop(0, 0, 1366, 728);
    const QSize page(500, 635);
    const QRect main(410, 48, 545, 631);
    // The right edge gives 1366 − 500 = 866. The centred height is (728 − 635) / 2 = 46.5, of
    // which 46 is kept.
    QTest::newRow("1366: no room beside the main window: the right edge")
        << laptop << page << main << QVector<QRect>{} << QPoint(866, 46);
    QTest::newRow("1366: the second beside the first, over the main window")
        << laptop << page << main << QVector<QRect>{QRect(866, 46, 500, 635)} << QPoint(366, 46);
    QTest::newRow("wider than the area: at its start")
        << QRect(0, 0, 300, 300) << QSize(300, 300) << QRect(0, 0, 545, 631) << QVector<QRect>{} << QPoint(0, 0);
    // The same case as on the first 1366 screen, moved by the area's left edge: 1920 + 866 = 2786.
    // Leaving out that edge would put the reader on the other screen.
    QTest::newRow("a second screen") << QRect(1920, 0, 1366, 728) << page << QRect(2330, 48, 545, 631)
                                     << QVector<QRect>{} << QPoint(2786, 46);
}

// The fetched list of rectangles hides the member function readers() within this test.
void ReaderTest::readerFramePosition()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QRect, mainFrame);
    QFETCH(QVector<QRect>, readers);
    QFETCH(QPoint, position);
    QCOMPARE(app::readerFramePosition(available, frame, mainFrame, readers), position);
}

void ReaderTest::detailBoxSizes_data()
{
    // Each input: a key with Ctrl ("=", "+" as Shift+= gives it, "kp+", "-", "kp-", "0", "kp0",
    // "alt=" with Alt as well), or a wheel turn in eighths of a degree with Ctrl over the text
    // ("w120"), over its scroll bar ("s120") or without Ctrl ("n120").
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("size");
    QTest::newRow("Ctrl+=") << QStringList{QStringLiteral("=")} << 115;
    QTest::newRow("Ctrl++") << QStringList{QStringLiteral("+")} << 115;
    QTest::newRow("Ctrl and the keypad's +") << QStringList{QStringLiteral("kp+")} << 115;
    QTest::newRow("Ctrl+-") << QStringList{QStringLiteral("-")} << 90;
    QTest::newRow("Ctrl and the keypad's -") << QStringList{QStringLiteral("kp-")} << 90;
    // From 100 the four presses go to 90 and 80 and then stay at 80.
    QTest::newRow("down past the smallest") << QStringList(4, QStringLiteral("-")) << 80;
    // Twelve presses are more than there are steps from 100 to 300, so the last ones must leave
    // the size as it is.
    QTest::newRow("up past the largest") << QStringList(12, QStringLiteral("=")) << 300;
    QTest::newRow("Ctrl+0 from above") << QStringList{QStringLiteral("="), QStringLiteral("="), QStringLiteral("0")}
                                       << 100;
    QTest::newRow("Ctrl and the keypad's 0 from below")
        << QStringList{QStringLiteral("-"), QStringLiteral("kp0")} << 100;
    QTest::newRow("Alt as well sizes nothing") << QStringList{QStringLiteral("alt=")} << 100;
    QTest::newRow("a notch up") << QStringList{QStringLiteral("w120")} << 115;
    QTest::newRow("a notch down") << QStringList{QStringLiteral("w-120")} << 90;
    // 360 is three notches of 120 in one event, so it has to take three steps, to 115, 130 and
    // 150, and not one.
    QTest::newRow("three notches at once") << QStringList{QStringLiteral("w360")} << 150;
    // Finer wheels send parts of a notch. Neither 60 alone takes a step, so the first has to be
    // remembered until the second makes it 120.
    QTest::newRow("half notches add up") << QStringList{QStringLiteral("w60"), QStringLiteral("w60")} << 115;
    QTest::newRow("half a notch alone") << QStringList{QStringLiteral("w60")} << 100;
    QTest::newRow("a turn back starts afresh")
        << QStringList{QStringLiteral("w60"), QStringLiteral("w-60"), QStringLiteral("w60")} << 100;
    QTest::newRow("over the scroll bar") << QStringList{QStringLiteral("s120")} << 115;
    QTest::newRow("the wheel without Ctrl") << QStringList{QStringLiteral("n120")} << 100;
}

// Sends the inputs of a row one after the other to a box with a prescription in it, then checks
// the size at the end and the fonts behind it.
void ReaderTest::detailBoxSizes()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, size);
    clickRow(1);
    m_box->setFocus();
    for (const QString &input : inputs) {
        // The first letter tells a wheel turn from a key, so a key's name added to the map below
        // must not start with w, s or n.
        if (input.startsWith(QLatin1Char('w')) || input.startsWith(QLatin1Char('s')) ||
            input.startsWith(QLatin1Char('n'))) {
            // The scroll bar is a widget of its own and gets the wheel events over it, so sizing
            // there has to be handled apart from the text's viewport.
            QWidget *target = input.startsWith(QLatin1Char('s')) ? m_box->verticalScrollBar() : m_box->viewport();
            const QPoint at = target->rect().center();
            const Qt::KeyboardModifiers modifiers =
                input.startsWith(QLatin1Char('n')) ? Qt::NoModifier : Qt::ControlModifier;
            // The number after the letter is the turn, sign and all: "w-120" gives −120, towards
            // smaller text. The pixel delta is left null, as with a plain mouse wheel.
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, input.mid(1).toInt()), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            continue;
        }
        static const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
            {QStringLiteral("="), {Qt::Key_Equal, Qt::ControlModifier}},
            {QStringLiteral("+"), {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier}},
            {QStringLiteral("kp+"), {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier}},
            {QStringLiteral("-"), {Qt::Key_Minus, Qt::ControlModifier}},
            {QStringLiteral("kp-"), {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier}},
            {QStringLiteral("0"), {Qt::Key_0, Qt::ControlModifier}},
            {QStringLiteral("kp0"), {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier}},
            {QStringLiteral("alt="), {Qt::Key_Equal, Qt::ControlModifier | Qt::AltModifier}},
        };
        // Looking up a name that isn't in the map would give an empty key without complaint, so a
        // misspelt input fails here by its name.
        QVERIFY2(keys.contains(input), qPrintable(input));
        QTest::keyClick(m_box, keys[input].first, keys[input].second);
    }
    QCOMPARE(m_box->textSize(), size);
    QCOMPARE(m_box->textPixels(), lookup::scaledPixels(layoutPixels, size));
    // The box's own font is the layout's still: only its text is drawn at the size.
    QCOMPARE(m_box->font().pixelSize(), layoutPixels);
    // QFontInfo tells the size of the font really used, not the size asked for, so a font that
    // can't be had at this size would show.
    QVERIFY(QFontInfo(m_box->document()->defaultFont()).pixelSize() == lookup::scaledPixels(layoutPixels, size));
}

// Goes up through the sizes on one marked prescription and holds each against the state before the
// first change. Text, marks, and blocks must be the same at each size, while the lines may grow in
// number and must grow in height.
void ReaderTest::sizesKeepLayoutAndMarks()
{
    search(QStringLiteral("示例"));
    clickRow(rowWithId(3));
    const Shown before = shownIn(*m_box);
    // With two or more marks the comparison also covers their order and the distance between them.
    QVERIFY(before.marks.size() >= 2);
    QCOMPARE(before.text, test::laidOut(storedText(rowWithId(3))));
    int linesBefore = 0;
    int lineHeight = 0;
    for (const int size : lookup::textSizes()) {
        m_box->setTextSize(size);
        m_box->grab(); // laid out as drawn
        QCOMPARE(shownIn(*m_box), before);
        // Wrapping must not put line breaks into the text: a text with three of them has four
        // blocks, however many lines the box shows.
        QCOMPARE(m_box->blockCount(), before.text.count(QLatin1Char('\n')) + 1);
        const QString fault = wrapFault(*m_box, lookup::scaledPixels(layoutPixels, size));
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("at %1 %: %2").arg(size).arg(fault)));
        // Larger text takes more lines of the box's width, and higher ones.
        const int lines = linesOf(*m_box);
        // Equal is allowed, as a small step may still fit the same words on each line.
        QVERIFY2(lines >= linesBefore, qPrintable(QStringLiteral("%1 lines at %2 %").arg(lines).arg(size)));
        linesBefore = lines;
        // Reads the first block's layout directly, which linesOf() has just made sure of by laying
        // out each block.
        const int height = qRound(m_box->document()->firstBlock().layout()->lineAt(0).height());
        QVERIFY2(height > lineHeight, qPrintable(QStringLiteral("lines %1 high at %2 %").arg(height).arg(size)));
        lineHeight = height;
        // The first mark is drawn in its colour at every size.
        QTextCursor at(m_box->document());
        // Brings the first mark into the viewport, since markedPixels() sees nothing else and
        // larger text may have pushed it out. The cursor is set without a selection, so no
        // selection colour lies over the mark.
        at.setPosition(before.starts.first());
        m_box->setTextCursor(at);
        m_box->ensureCursorVisible();
        // The least number of pixels rises with the size, from 8 at 80 % to 30 at 300 %, as a
        // larger word has a larger background.
        QVERIFY2(markedPixels(*m_box) > size / 10, qPrintable(QStringLiteral("no mark drawn at %1 %").arg(size)));
    }
    // At the largest size some line must have been wrapped; otherwise the width checks above would
    // have had nothing to prove.
    QVERIFY(linesBefore > before.text.count(QLatin1Char('\n')) + 1);
}

// The map from geometryOf() holds the fonts and the visibility as well, so a scroll bar that came
// or went with the text's size, or a font handed on to another widget, would fail here like a
// moved button.
void ReaderTest::sizingChangesNothingElse()
{
    clickRow(2);
    const QMap<QString, QString> before = geometryOf(*m_form);
    const QRect frame = m_form->frameGeometry();
    m_box->setFocus();
    // Past either end, then the window measured again.
    for (const auto &[key, size] : {std::pair{Qt::Key_Equal, 300}, std::pair{Qt::Key_Minus, 80}}) {
        // Twelve presses reach the end from wherever the size stands: up from 100, then down the
        // whole way from 300.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(m_box, key, Qt::ControlModifier);
        }
        QCOMPARE(m_box->textSize(), size);
        // Layout requests are posted, not carried out at once, so they are let through before the
        // window is measured.
        QApplication::processEvents();
        QCOMPARE(geometryOf(*m_form), before);
        QCOMPARE(m_form->frameGeometry(), frame);
    }
}

void ReaderTest::sizeLastsForTheRun()
{
    clickRow(1);
    m_box->setFocus();
    QTest::keyClick(m_box, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(m_box, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(m_box->textSize(), 130);
    // Another prescription, another list, the other page and back: the size stays.
    clickRow(4);
    // Makes sure the box really took the new prescription, as otherwise the size kept would mean
    // little.
    QCOMPARE(m_box->toPlainText(), test::laidOut(storedText(4)));
    search(QStringLiteral("阿胶"));
    clickRow(0);
    auto *pages = m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    pages->setCurrentIndex(1);
    pages->setCurrentIndex(0);
    QCOMPARE(m_box->textSize(), 130);
    QCOMPARE(m_box->textPixels(), lookup::scaledPixels(layoutPixels, 130));
    QVERIFY(wrapFault(*m_box, lookup::scaledPixels(layoutPixels, 130)).isEmpty());
}

// The sizing keys and Ctrl+wheel belong to the text box. With the focus or the pointer on the list
// they must do what they do in any list, or nothing.
void ReaderTest::gridKeepsItsKeysAndWheel()
{
    clickRow(0);
    const QString shown = m_box->toPlainText();
    m_grid->setFocus();
    QTest::keyClick(m_grid, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(m_grid, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(m_box->textSize(), 100);
    // Ctrl+wheel over the list moves its current row by one, as any wheel does there.
    const QPoint at = m_grid->viewport()->rect().center();
    QWheelEvent wheel(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_grid->viewport(), &wheel);
    QCOMPARE(m_grid->currentIndex().row(), 1);
    QCOMPARE(m_box->textSize(), 100);
    // The current row has moved to 1 but the box still shows row 0, as only a click changes it.
    QCOMPARE(m_box->toPlainText(), shown);
}

// Three rows are kept apart here: row 0 is clicked and shown in the detail box, while row 2 is
// under the pointer and must be the one that opens, without the detail box following.
void ReaderTest::listMenuOpensTheRowUnderThePointer()
{
    search(QStringLiteral("示例"));
    clickRow(0);
    const Shown detail = shownIn(*m_box);
    // Set before the reader is opened, so that the reader can be seen to start at the detail box's
    // size and not at 100.
    m_box->setTextSize(150);
    const int row = 2;
    app::ReaderWindow *reader = openFromList(row);
    QVERIFY(reader != nullptr);
    QCOMPARE(readers().size(), 1);
    QCOMPARE(reader->windowTitle(), m_form->titleList().titleAt(row));
    QVERIFY(!reader->windowTitle().isEmpty());
    const QPlainTextEdit &text = reader->text();
    QCOMPARE(text.toPlainText(), test::laidOut(storedText(row)));
    // Marked as the detail box would mark it for this list's keyword.
    QVERIFY(!text.extraSelections().isEmpty());
    for (const QTextEdit::ExtraSelection &mark : text.extraSelections()) {
        QCOMPARE(mark.cursor.selectedText(), QStringLiteral("示例"));
        QCOMPARE(mark.format.background().color(), app::highlightColour());
    }
    // One mark for each occurrence in the text: fewer would mean a place left out, more a place
    // marked twice.
    QCOMPARE(text.extraSelections().size(), text.toPlainText().count(QStringLiteral("示例")));
    QCOMPARE(reader->text().textSize(), 150);
    QVERIFY(text.isReadOnly());
    QVERIFY(text.hasFocus());
    QVERIFY(reader->isActiveWindow());
#ifndef Q_OS_WIN
    // The main window's images, already made for the screen; on Windows every window takes the
    // executable's.
    QCOMPARE(reader->windowIcon().cacheKey(), m_form->windowIcon().cacheKey());
#endif
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    // Resizable, unlike the main window.
    QVERIFY(reader->minimumSize() != reader->maximumSize());
    // The new width makes the text wrap again, which the check after it holds against the new
    // viewport.
    reader->resize(reader->width() + 40, reader->height() + 30);
    QApplication::processEvents();
    QVERIFY(wrapFault(text, lookup::scaledPixels(layoutPixels, 150)).isEmpty());
    // Only a cell click changes the detail box.
    QCOMPARE(shownIn(*m_box), detail);
}

void ReaderTest::keyboardMenuOpensTheCurrentRow_data()
{
    QTest::addColumn<bool>("shiftF10");
    QTest::newRow("the Menu key") << false;
    QTest::newRow("Shift+F10") << true;
}

void ReaderTest::keyboardMenuOpensTheCurrentRow()
{
    QFETCH(bool, shiftF10);
    clickRow(0);
    const QString detail = m_box->toPlainText();
    m_grid->setFocus();
    // Two steps down part the current row, 2, from the row shown in the box, 0, so the test can
    // tell which of them the menu opens.
    QTest::keyClick(m_grid, Qt::Key_Down);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_grid->currentIndex().row(), 2);
    if (shiftF10) {
        QTest::keyClick(m_grid, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // What the window system makes of the Menu key: a context menu from the keyboard, to the
        // widget with the focus.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), m_grid->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(m_grid, &menu);
    }
    QMenu *menu = openMenu();
    QVERIFY(menu != nullptr);
    // The item is ready for Enter, and shown by the row it is for.
    QCOMPARE(menu->activeAction()->text(), app::openInNewWindowText());
    // The row's rectangle is in the viewport's coordinates and is moved to the screen's for
    // comparison with the menu's place. The event's own point, 5,5, must not decide where the menu
    // appears.
    const QRect row = QRect(m_grid->viewport()->mapToGlobal(m_grid->visualRect(m_grid->currentIndex()).topLeft()),
                            m_grid->visualRect(m_grid->currentIndex()).size());
    QVERIFY(row.contains(menu->pos()));
    QTest::keyClick(menu, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(readers().size(), 1);
    QCOMPARE(readers().first()->windowTitle(), m_form->titleList().titleAt(2));
    QCOMPARE(readers().first()->text().toPlainText(), test::laidOut(storedText(2)));
    QCOMPARE(m_box->toPlainText(), detail);
}

// The reader must take the prescription as it was when clicked: its name, text and marks. By the
// time the menu opens the list has been replaced and the box's text edited, so reading either of
// them again would give a different result.
void ReaderTest::detailMenuOpensWhatTheBoxShows()
{
    search(QStringLiteral("阿胶"));
    const int row = rowWithId(15);
    clickRow(row);
    const Shown detail = shownIn(*m_box);
    QVERIFY(!detail.marks.isEmpty());
    // Taken now, because the row stands for another prescription once the list is refreshed.
    const QString title = m_form->titleList().titleAt(row);
    m_box->setTextSize(175);
    // Another list, and an edit typed into the box: the item opens the prescription as it was read.
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    m_box->moveCursor(QTextCursor::End);
    m_box->insertPlainText(QStringLiteral("批注"));

    rightClick(m_box->viewport(), m_box->viewport()->rect().center());
    QMenu *menu = openMenu();
    QVERIFY(menu != nullptr);
    // First, above the box's own items.
    QVERIFY(menu->actions().size() > 3);
    QVERIFY(menu->actions().at(0)->isEnabled());
    QVERIFY(menu->actions().at(1)->isSeparator());
    app::ReaderWindow *reader = chooseFirstItem();
    QVERIFY(reader != nullptr);
    QCOMPARE(reader->windowTitle(), title);
    // Compares with the state before the edit; the marks still belong to the keyword of the list
    // that the prescription was clicked in.
    QCOMPARE(shownIn(reader->text()), detail);
    QCOMPARE(reader->text().textSize(), 175);
    QCOMPARE(reader->text().textPixels(), lookup::scaledPixels(layoutPixels, 175));
}

// A prescription shown again by a step back is the one the detail box's item opens, name and all.
void ReaderTest::detailMenuAfterAStepBack()
{
    search(QStringLiteral("阿胶"));
    const int row = rowWithId(15);
    const QString title = m_form->titleList().titleAt(row);
    clickRow(row);
    const Shown detail = shownIn(*m_box);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    clickRow(0);
    // The two names must differ, or the title checked at the end would prove nothing about which
    // prescription was opened.
    QVERIFY(m_form->titleList().titleAt(0) != title);
    // Sent to the window and not to a chosen widget, so Qt passes the key on as it would one from
    // the keyboard. The step it causes is completed through posted events, which are handled next.
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Left, Qt::AltModifier);
    test::handlePostedEvents();
    QCOMPARE(shownIn(*m_box), detail);

    rightClick(m_box->viewport(), m_box->viewport()->rect().center());
    QVERIFY(openMenu() != nullptr);
    app::ReaderWindow *reader = chooseFirstItem();
    QVERIFY(reader != nullptr);
    QCOMPARE(reader->windowTitle(), title);
    QCOMPARE(shownIn(reader->text()), detail);
}

// On a fresh window nothing has been clicked yet, so the item is there but disabled. The first
// menu is closed before the second is asked for, as openMenu() would otherwise find the old one.
void ReaderTest::detailMenuWaitsForAPrescription()
{
    m_box->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), m_box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_box, &event);
    QMenu *menu = openMenu();
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->actions().at(0)->text(), app::openInNewWindowText());
    QVERIFY(!menu->actions().at(0)->isEnabled());
    menu->close();
    // Shift+F10 opens the same menu; with a prescription shown, on the item.
    clickRow(3);
    m_box->setFocus();
    QTest::keyClick(m_box, Qt::Key_F10, Qt::ShiftModifier);
    menu = openMenu();
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->activeAction(), menu->actions().at(0));
    QTest::keyClick(menu, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(readers().size(), 1);
    QCOMPARE(readers().first()->text().toPlainText(), test::laidOut(storedText(3)));
}

// Runs one reader through its whole life: sized by keys and wheel (100, 115, 130, 150 and back to
// 100), copied from, its menu opened, and closed with Esc.
void ReaderTest::readerSizesCopiesAndCloses()
{
    clickRow(0);
    app::ReaderWindow *reader = openFromList(1);
    QVERIFY(reader != nullptr);
    QPlainTextEdit &text = reader->text();
    const QString laidOut = test::laidOut(storedText(1));
    QTest::keyClick(&text, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(reader->text().textSize(), 130);
    const QPoint at = text.viewport()->rect().center();
    QWheelEvent wheel(at, text.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(text.viewport(), &wheel);
    QCOMPARE(reader->text().textSize(), 150);
    QCOMPARE(reader->text().textPixels(), lookup::scaledPixels(layoutPixels, 150));
    // The detail box keeps its own size.
    QCOMPARE(m_box->textSize(), 100);
    QTest::keyClick(&text, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(reader->text().textSize(), 100);

    // The first line selected by keys and copied; then the whole text.
    QApplication::clipboard()->clear();
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    // Shift+End stops at the end of the line on the screen, not of the paragraph. The comparison
    // with the text's first line therefore needs it to fit the width unwrapped, which is one
    // reason to be back at 100 % first.
    QTest::keyClick(&text, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), laidOut.section(QLatin1Char('\n'), 0, 0));
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), laidOut);
    // Its own menu, the text box's, from the keyboard too.
    QTest::keyClick(&text, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = openMenu();
    QVERIFY(menu != nullptr);
    QVERIFY(!menu->actions().isEmpty());
    // The item for opening a reader belongs to the list and the detail box; a reader's own menu
    // must not start with it.
    QVERIFY(menu->actions().first()->text() != app::openInNewWindowText());
    menu->close();
    // Read-only: typing changes nothing.
    QTest::keyClick(&text, Qt::Key_X);
    QCOMPARE(text.toPlainText(), laidOut);

    // Goes null by itself when the window is deleted. The window must be hidden at once but
    // deleted later, from the event loop: the line after the key still reads it through the plain
    // pointer, and QTRY_VERIFY then runs the loop until it is gone.
    const QPointer<app::ReaderWindow> closing(reader);
    QTest::keyClick(&text, Qt::Key_Escape);
    QVERIFY(!reader->isVisible());
    QTRY_VERIFY(closing.isNull());
    QVERIFY(readers().isEmpty());
    QVERIFY(m_form->isVisible());
}

// Opens three readers from the real list, where the _data rows above check the placing with
// numbers alone.
void ReaderTest::severalReadersSideBySide()
{
    QVector<app::ReaderWindow *> opened;
    for (const int row : {0, 1, 2}) {
        app::ReaderWindow *reader = openFromList(row);
        QVERIFY(reader != nullptr);
        // Waiting for each window before the next is opened means its frame, with the title bar,
        // is known when the next place is worked out.
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        opened << reader;
    }
    QCOMPARE(readers().size(), 3);
    const QRect available = m_form->screen()->availableGeometry();
    for (int i = 0; i < opened.size(); ++i) {
        QCOMPARE(opened[i]->windowTitle(), m_form->titleList().titleAt(i));
        const QRect frame = opened[i]->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("reader %1 at %2,%3 %4x%5")
                                                           .arg(i)
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
    }
    // The second beside the first where the area has room for both.
    const QRect first = opened[0]->frameGeometry();
    const QRect second = opened[1]->frameGeometry();
    // Depends on the screen the test runs on, so the check is made only where two frames fit side
    // by side. Both are then centred in height, which puts their tops level.
    if (first.width() + second.width() <= available.width()) {
        QVERIFY(!first.intersects(second));
        QCOMPARE(second.y(), first.y());
    }
    // Closing one leaves the others.
    opened[1]->close();
    QApplication::processEvents();
    QVector<app::ReaderWindow *> left = readers();
    // readers() has no fixed order, so both lists are sorted by address before they are compared.
    // The closed window's pointer is left out and not used again.
    std::sort(left.begin(), left.end());
    QVector<app::ReaderWindow *> wanted{opened[0], opened[2]};
    std::sort(wanted.begin(), wanted.end());
    QCOMPARE(left, wanted);
}

// A reader must hold its own copy of title, text and marks. Anything fetched from the database
// when needed would fail once the connection is closed and the file is gone.
void ReaderTest::readersHoldTextNotTheConnection()
{
    search(QStringLiteral("阿胶"));
    app::ReaderWindow *reader = openFromList(0);
    QVERIFY(reader != nullptr);
    const Shown shown = shownIn(reader->text());
    const QString title = reader->windowTitle();
    // Another list and another prescription in the main window; then its connection closed and
    // the working copy gone, as at the shut-down.
    search(QStringLiteral("甘草"));
    clickRow(1);
    // Called directly, which closes the connection but leaves the readers open, so they can still
    // be looked at afterwards.
    m_form->FormClose();
    QVERIFY(!QFile::exists(m_runtime->workingCopy()));
    QCOMPARE(reader->windowTitle(), title);
    QCOMPARE(shownIn(reader->text()), shown);
    QTest::keyClick(&reader->text(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&reader->text(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shown.text);
}

// With a reader open, Return and Esc in the main window must have no effect there, and Esc must
// not reach the reader, which would close on it.
void ReaderTest::mainWindowKeysStayTheirOwn()
{
    clickRow(0);
    QVERIFY(openFromList(1) != nullptr);
    const QString status = m_form->statusLine();
    m_form->activateWindow();
    auto *edit = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->statusLine(), status);
    // No box was put up in answer to the keys either.
    QVERIFY(m_boxes->boxes.isEmpty());
    QCOMPARE(readers().size(), 1);
}

void ReaderTest::readersCloseWithTheMainWindow()
{
    // Guarded pointers, because the windows are deleted during the test and plain ones would be
    // left pointing at nothing.
    QVector<QPointer<app::ReaderWindow>> opened;
    for (const int row : {0, 3}) {
        opened << openFromList(row);
        QVERIFY(opened.last() != nullptr);
    }
    // Checked while the program is running, so that the file's absence after closing shows it was
    // removed and not that it had never been there.
    QVERIFY(QFile::exists(m_runtime->workingCopy()));
    m_form->activateWindow();
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Close")), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QVERIFY(readers().isEmpty());
    QVERIFY(!QFile::exists(m_runtime->workingCopy()));
    for (const QPointer<app::ReaderWindow> &reader : opened) {
        // Closing hides the readers at once, but their deletion waits for the event loop, so this
        // check is repeated until it holds.
        QTRY_VERIFY(reader.isNull());
    }
}

void ReaderTest::textIsDrawnForTheScreen_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("100 %") << 100;
    QTest::newRow("200 %") << 200;
}

// At a ratio of 2 the glyphs are drawn for the screen's pixels, not drawn at half and doubled: a
// doubled drawing is uniform in every aligned 2×2 block.
void ReaderTest::textIsDrawnForTheScreen()
{
    QFETCH(int, size);
    // Read from the environment the test was started with; without the variable the ratio expected
    // is 1.
    const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    clickRow(1);
    app::ReaderWindow *reader = openFromList(1);
    QVERIFY(reader != nullptr);
    reader->text().setTextSize(size);
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QCOMPARE(reader->devicePixelRatioF(), ratio);
    const QImage image = reader->text().viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    QCOMPARE(image.devicePixelRatio(), ratio);
    // The image must have the screen's pixels: a viewport of 400 × 300 gives 800 × 600 at a ratio
    // of 2.
    QCOMPARE(image.size(), reader->text().viewport()->size() * ratio);
    // At a ratio of 1 there is no doubling to look for, and the checks above are the whole test.
    if (ratio < 2) {
        return;
    }
    int inked = 0;
    int uneven = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            // In a grey image value() is the grey level itself, from 0 for black to 255 for white.
            const int a = image.pixelColor(x, y).value();
            const int b = image.pixelColor(x + 1, y).value();
            const int c = image.pixelColor(x, y + 1).value();
            const int d = image.pixelColor(x + 1, y + 1).value();
            // Blocks of bare background would be uniform in any drawing, so a block counts only if
            // its darkest pixel is below 160.
            if (std::min({a, b, c, d}) < 160) {
                ++inked;
                // Levels of 0, 0, 0, 0 are even, and 0, 90, 0, 90 uneven: an edge runs through the
                // block, which a doubled drawing could not have.
                uneven += (a != b || a != c || a != d) ? 1 : 0;
            }
        }
    }
    // Guards the share below against resting on a handful of blocks, or on none if no text was
    // drawn.
    QVERIFY(inked > 100);
    // More than half must be uneven, so 200 inked blocks need at least 101. Not all can be, as the
    // inside of a thick stroke is uniform however well it is drawn.
    QVERIFY2(uneven * 2 > inked, qPrintable(QStringLiteral("%1 of %2 inked blocks uneven").arg(uneven).arg(inked)));
}

// Makes the main function, with a QApplication for the widgets, and runs the slots. The moc file
// is included below because the class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_MAIN(ReaderTest)
#include "test_reader.moc"
