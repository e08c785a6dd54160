// bench_reader [--once] [--tsv] [--runs N]
//
// A reader window, end to end: Enter on 在新窗口中打开 in the list's menu, opened from the
// keyboard on the current row, until the window is on screen with its text painted (the row's
// 内容 read from the working copy, laid out, marked, the window made, placed, shown and drawn).
// Against the floor's window: a bare window of the reader window's size with one Chinese label,
// made, shown and painted in the same process, the two in turn, A B A B ... "first" is the first
// reader window of the run, which also loads what every later one finds ready. Medians.
#include "app/Unit1.h"
#include "app/readerwindow.h"
#include "bench/benchsupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace verdanth;

namespace {

using benchmarks::median;
using benchmarks::msSince;

// Whether a widget of `window` has been painted since the last reset.
class PaintWatch : public QObject
{
public:
    QWidget *window = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && window != nullptr && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window) {
            painted = true;
        }
        return false;
    }
};

// Until `window` is on screen and painted: the events that show it handled as they come.
void untilShown(PaintWatch &watch, QWidget *window)
{
    watch.window = window;
    while (!watch.painted || window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // What the paint drew goes to the screen once the events it posted are handled.
    QApplication::processEvents();
}

// The one reader window open: each run closes its own.
app::ReaderWindow *openReaderWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *reader = qobject_cast<app::ReaderWindow *>(widget); reader != nullptr && reader->isVisible()) {
            return reader;
        }
    }
    return nullptr;
}

// One reader window of the list's row, from the keyboard's menu to its paint; closed again,
// untimed. Returns the time and the window's size.
double openReader(TForm1 &form, QTableView &grid, int row, PaintWatch &watch, QSize &size)
{
    form.activateWindow();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, 0));
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), grid.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&grid, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        qFatal("the list's menu did not open");
    }
    QApplication::processEvents();
    watch.painted = false;
    watch.window = nullptr;
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(menu, Qt::Key_Return);
    app::ReaderWindow *reader = openReaderWindow();
    if (reader == nullptr) {
        qFatal("no reader window opened");
    }
    untilShown(watch, reader);
    const double ms = msSince(start);
    size = reader->size();
    reader->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return ms;
}

// The floor's window at the reader window's size: made, shown and painted; deleted, untimed.
double openFloor(const QSize &size, PaintWatch &watch)
{
    watch.painted = false;
    watch.window = nullptr;
    const auto start = std::chrono::steady_clock::now();
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    auto *label = new QLabel(QStringLiteral("共8030条信息"), window.get());
    label->move(8, 8);
    window->show();
    untilShown(watch, window.get());
    const double ms = msSince(start);
    window.reset();
    QApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::Options options = benchmarks::options(argc, argv);
    const int count = options.runs;
    const bool tsv = options.tsv;
    const std::unique_ptr<QTemporaryDir> runtime(benchmarks::privateRuntimeDirectory());
    QApplication application(options.count, options.rest.data());

    TForm1 form;
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    auto *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    PaintWatch watch;
    application.installEventFilter(&watch);

    QSize size;
    const double first = openReader(form, *grid, 0, watch, size);
    std::vector<double> reader;
    std::vector<double> floor;
    const int rows = grid->model()->rowCount();
    for (int run = 0; run < count; ++run) {
        floor.push_back(openFloor(size, watch));
        reader.push_back(openReader(form, *grid, (run + 1) % rows, watch, size));
    }
    const QString platform = QGuiApplication::platformName();
    const double floorMs = median(floor);
    const double readerMs = median(reader);
    if (tsv) {
        std::printf("%s\t%.3f\t%.3f\t%.3f\t%.2f\n", qPrintable(platform), floorMs, first, readerMs, readerMs / floorMs);
    } else {
        std::printf("reader window on %s, %d runs each, in turn; medians\n", qPrintable(platform), count);
        std::printf("floor window %.3f ms, first reader window %.3f ms, reader window %.3f ms, ratio %.2f×\n", floorMs,
                    first, readerMs, readerMs / floorMs);
    }
    form.close();
    return 0;
}
