// Reading a prescription as its reader needs: the text sized in the detail box by Ctrl+wheel and
// the Ctrl keys, in steps from 80 % to 300 %, with the marks and the layout kept and the rest of
// the window as it was. Run at 100 % and again at 200 % (QT_SCALE_FACTOR=2).
#include "app/Unit1.h"
#include "app/detailview.h"
#include "lookup/textsize.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QtTest>

using namespace verdanth;

namespace {

// The layout's font size, which every size is a percentage of.
constexpr int layoutPixels = 13;

struct Shown
{
    QString text;
    QStringList marks;
    QVector<int> starts;
    friend bool operator==(const Shown &a, const Shown &b)
    {
        return a.text == b.text && a.marks == b.marks && a.starts == b.starts;
    }
};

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
    box.document()->documentLayout()->blockBoundingRect(block);
    return block.layout();
}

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
    const qreal room = box.viewport()->width() - 2 * box.document()->documentMargin();
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = layoutOf(box, block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.naturalTextWidth() > room + 0.5) {
                return QStringLiteral("block %1 line %2 is %3 wide, the box has %4")
                    .arg(block.blockNumber())
                    .arg(i)
                    .arg(line.naturalTextWidth())
                    .arg(room);
            }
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
    const QImage image = box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb mark = app::highlightColour().rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            count += (line[x] & 0xFFFFFF) == (mark & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

// Where each of the window's widgets is and how it is drawn, by object name and class.
QMap<QString, QString> geometryOf(const QWidget &window)
{
    QMap<QString, QString> widgets;
    const QList<QWidget *> children = window.findChildren<QWidget *>();
    for (int i = 0; i < children.size(); ++i) {
        const QWidget *widget = children[i];
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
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
    widgets.insert(QStringLiteral("window"), QStringLiteral("%1x%2").arg(window.width()).arg(window.height()));
    return widgets;
}

} // namespace

class ReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sizeSteps_data();
    void sizeSteps();
    void stepsAreToldApart();

    void detailBoxSizes_data();
    void detailBoxSizes();
    void sizesKeepLayoutAndMarks();
    void sizingChangesNothingElse();
    void sizeLastsForTheRun();
    void gridKeepsItsKeysAndWheel();

private:
    void search(const QString &keyword);
    int rowWithId(int id) const;
    QString storedText(int row) const;
    void clickRow(int row);

    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<test::BoxCloser> m_boxes;
    app::DetailView *m_box = nullptr;
    QTableView *m_grid = nullptr;
    QVector<test::Row> m_rows = test::referenceRows();
};

void ReaderTest::init()
{
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_boxes = std::make_unique<test::BoxCloser>();
    m_box = m_form->findChild<app::DetailView *>(QStringLiteral("Memo_Info"));
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QVERIFY(m_box && m_grid);
}

void ReaderTest::cleanup()
{
    m_boxes.reset();
    m_form.reset();
    m_runtime.reset();
    m_box = nullptr;
    m_grid = nullptr;
}

void ReaderTest::search(const QString &keyword)
{
    auto *edit = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, keyword, {});
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    QVERIFY(m_grid->model()->rowCount() > 0);
}

int ReaderTest::rowWithId(int id) const
{
    const lookup::TitleList &list = m_form->titleList();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.idAt(row) == id) {
            return row;
        }
    }
    return -1;
}

QString ReaderTest::storedText(int row) const
{
    const qint64 id = m_form->titleList().idAt(row);
    for (const test::Row &stored : m_rows) {
        if (stored.id == id) {
            return stored.content;
        }
    }
    qFatal("a listed row the collection does not hold");
}

void ReaderTest::clickRow(int row)
{
    const QModelIndex cell = m_grid->model()->index(row, 0);
    m_grid->scrollTo(cell);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(cell).center());
    QCOMPARE(m_grid->currentIndex().row(), row);
}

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
        QVERIFY2(
            pixels >= previous + 1 && pixels >= previous * 1.08,
            qPrintable(QStringLiteral("%1 % draws %2 px, the step below %3 px").arg(size).arg(pixels).arg(previous)));
        previous = pixels;
    }
    QCOMPARE(lookup::scaledPixels(layoutPixels, 300), 39);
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
    QTest::newRow("down past the smallest") << QStringList(4, QStringLiteral("-")) << 80;
    QTest::newRow("up past the largest") << QStringList(12, QStringLiteral("=")) << 300;
    QTest::newRow("Ctrl+0 from above") << QStringList{QStringLiteral("="), QStringLiteral("="), QStringLiteral("0")}
                                       << 100;
    QTest::newRow("Ctrl and the keypad's 0 from below")
        << QStringList{QStringLiteral("-"), QStringLiteral("kp0")} << 100;
    QTest::newRow("Alt as well sizes nothing") << QStringList{QStringLiteral("alt=")} << 100;
    QTest::newRow("a notch up") << QStringList{QStringLiteral("w120")} << 115;
    QTest::newRow("a notch down") << QStringList{QStringLiteral("w-120")} << 90;
    QTest::newRow("three notches at once") << QStringList{QStringLiteral("w360")} << 150;
    QTest::newRow("half notches add up") << QStringList{QStringLiteral("w60"), QStringLiteral("w60")} << 115;
    QTest::newRow("half a notch alone") << QStringList{QStringLiteral("w60")} << 100;
    QTest::newRow("a turn back starts afresh")
        << QStringList{QStringLiteral("w60"), QStringLiteral("w-60"), QStringLiteral("w60")} << 100;
    QTest::newRow("over the scroll bar") << QStringList{QStringLiteral("s120")} << 115;
    QTest::newRow("the wheel without Ctrl") << QStringList{QStringLiteral("n120")} << 100;
}

void ReaderTest::detailBoxSizes()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, size);
    clickRow(1);
    m_box->setFocus();
    for (const QString &input : inputs) {
        if (input.startsWith(QLatin1Char('w')) || input.startsWith(QLatin1Char('s')) ||
            input.startsWith(QLatin1Char('n'))) {
            QWidget *target = input.startsWith(QLatin1Char('s')) ? m_box->verticalScrollBar() : m_box->viewport();
            const QPoint at = target->rect().center();
            const Qt::KeyboardModifiers modifiers =
                input.startsWith(QLatin1Char('n')) ? Qt::NoModifier : Qt::ControlModifier;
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
        QVERIFY2(keys.contains(input), qPrintable(input));
        QTest::keyClick(m_box, keys[input].first, keys[input].second);
    }
    QCOMPARE(m_box->textSize(), size);
    QCOMPARE(m_box->textPixels(), lookup::scaledPixels(layoutPixels, size));
    // The box's own font is the layout's still: only its text is drawn at the size.
    QCOMPARE(m_box->font().pixelSize(), layoutPixels);
    QVERIFY(QFontInfo(m_box->document()->defaultFont()).pixelSize() == lookup::scaledPixels(layoutPixels, size));
}

void ReaderTest::sizesKeepLayoutAndMarks()
{
    search(QStringLiteral("示例"));
    clickRow(rowWithId(3));
    const Shown before = shownIn(*m_box);
    QVERIFY(before.marks.size() >= 2);
    QCOMPARE(before.text, test::laidOut(storedText(rowWithId(3))));
    int linesBefore = 0;
    int lineHeight = 0;
    for (const int size : lookup::textSizes()) {
        m_box->setTextSize(size);
        m_box->grab(); // laid out as drawn
        QCOMPARE(shownIn(*m_box), before);
        QCOMPARE(m_box->blockCount(), before.text.count(QLatin1Char('\n')) + 1);
        const QString fault = wrapFault(*m_box, lookup::scaledPixels(layoutPixels, size));
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("at %1 %: %2").arg(size).arg(fault)));
        // Larger text takes more lines of the box's width, and higher ones.
        const int lines = linesOf(*m_box);
        QVERIFY2(lines >= linesBefore, qPrintable(QStringLiteral("%1 lines at %2 %").arg(lines).arg(size)));
        linesBefore = lines;
        const int height = qRound(m_box->document()->firstBlock().layout()->lineAt(0).height());
        QVERIFY2(height > lineHeight, qPrintable(QStringLiteral("lines %1 high at %2 %").arg(height).arg(size)));
        lineHeight = height;
        // The first mark is drawn in its colour at every size.
        QTextCursor at(m_box->document());
        at.setPosition(before.starts.first());
        m_box->setTextCursor(at);
        m_box->ensureCursorVisible();
        QVERIFY2(markedPixels(*m_box) > size / 10, qPrintable(QStringLiteral("no mark drawn at %1 %").arg(size)));
    }
    QVERIFY(linesBefore > before.text.count(QLatin1Char('\n')) + 1);
}

void ReaderTest::sizingChangesNothingElse()
{
    clickRow(2);
    const QMap<QString, QString> before = geometryOf(*m_form);
    const QRect frame = m_form->frameGeometry();
    m_box->setFocus();
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(m_box, Qt::Key_Equal, Qt::ControlModifier);
    }
    QCOMPARE(m_box->textSize(), 300);
    QApplication::processEvents();
    QCOMPARE(geometryOf(*m_form), before);
    QCOMPARE(m_form->frameGeometry(), frame);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(m_box, Qt::Key_Minus, Qt::ControlModifier);
    }
    QCOMPARE(m_box->textSize(), 80);
    QApplication::processEvents();
    QCOMPARE(geometryOf(*m_form), before);
    QCOMPARE(m_form->frameGeometry(), frame);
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
    QCOMPARE(m_box->toPlainText(), shown);
}

QTEST_MAIN(ReaderTest)
#include "test_reader.moc"
