// bench_history [--once] [--tsv] [--runs N]
//
// A step back through what was read, end to end, in the real window: Alt+Left delivered through
// the window system's path, the step's list filled again by its statement, the row made current,
// the detail box and the status line written, and every event that set off handled, the window's
// paint among them. For a step in a keyword's list (a frequent and a rare keyword), in a
// category's, in the whole table after 刷新 and after a fruitless search. The step gone back from
// is a click in another list, which an untimed step forward returns to. Each step back is set
// against raw SQLite running the step's statement on the same file, stepping every row and column,
// one after the other in every run, so the machine's load weighs on both alike. What a step back
// may take is 16 ms, a frame, on top of its statement. Medians.
#include "app/Unit1.h"
#include "bench/benchsupport.h"
#include "data/workingcopy.h"
#include "lookup/statements.h"
#include "lookup/titlelist.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace verdanth;

namespace {

using benchmarks::median;
using benchmarks::msSince;
using benchmarks::RawSqlite;

enum class Kind
{
    Keyword,
    Category,
    Refresh
};

struct Case
{
    const char *label;
    Kind kind;
    QString keyword;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> list{{"keyword-frequent", Kind::Keyword, QStringLiteral("甘草")},
                                        {"keyword-rare", Kind::Keyword, QStringLiteral("麝香")},
                                        {"category", Kind::Category, QStringLiteral("补气")},
                                        {"refresh", Kind::Refresh, QString()},
                                        {"fruitless", Kind::Keyword, QStringLiteral("麒麟")}};
    return list;
}

// Counts the paints of a widget: a step is shown once the detail box has been drawn again.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

class Window
{
public:
    Window()
    {
        form.show();
        form.activateWindow();
        QApplication::processEvents();
        grid = form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        keyword = form.findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
        categories = form.findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
        detail = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"));
        // A fruitless search asks the user; here nobody answers, so the box is closed at once.
        QObject::connect(&boxCloser, &QTimer::timeout, [] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                box->close();
            }
        });
        boxCloser.start(5);
    }

    // The list filled as the case's action fills it, and a row of it clicked: a step.
    void read(const Case &listed, int row)
    {
        switch (listed.kind) {
        case Kind::Keyword:
            keyword->setText(listed.keyword);
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
            break;
        case Kind::Category:
            categories->setEditText(listed.keyword);
            break;
        case Kind::Refresh:
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button_Refresh")), Qt::LeftButton);
            break;
        }
        QApplication::processEvents();
        const QModelIndex cell = grid->model()->index(std::min(row, grid->model()->rowCount() - 1), 0);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QApplication::processEvents();
    }

    // One step, and every event it set off handled; the time it took.
    double step(Qt::Key arrow)
    {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(form.windowHandle(), arrow, Qt::AltModifier);
        QApplication::processEvents();
        return msSince(start);
    }

    TForm1 form;
    QTableView *grid = nullptr;
    QLineEdit *keyword = nullptr;
    QComboBox *categories = nullptr;
    QPlainTextEdit *detail = nullptr;
    QTimer boxCloser;
};

int rawStatement(RawSqlite &raw, const Case &shown, bool found)
{
    if (shown.kind == Kind::Refresh) {
        return raw.run(lookup::listStatement());
    }
    if (!found) {
        return raw.run(lookup::wholeTableStatement());
    }
    return raw.run(lookup::searchStatement(), lookup::searchPattern(shown.keyword));
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::Options given = benchmarks::options(argc, argv);
    const std::unique_ptr<QTemporaryDir> runtime(benchmarks::privateRuntimeDirectory());
    QApplication application(given.count, given.rest.data());

    Window window;
    RawSqlite raw(data::workingCopyPath());
    PaintCounter paints(window.detail->viewport());
    if (!given.tsv) {
        std::printf("%-18s %6s %10s %10s %12s %8s\n", "step back to", "rows", "raw ms", "step ms", "over raw ms",
                    "ratio");
    }
    bool allPainted = true;
    for (const Case &shown : cases()) {
        // The step, then a click in another list to go back from.
        window.read(shown, 1);
        const int rows = window.grid->model()->rowCount();
        const bool found = !window.form.statusLine().endsWith(QStringLiteral("共搜索到0条"));
        const Case other = shown.kind == Kind::Refresh ? Case{"", Kind::Keyword, QStringLiteral("人参")}
                                                       : Case{"", Kind::Refresh, QString()};
        window.read(other, 0);
        std::vector<double> rawTimes;
        std::vector<double> steps;
        for (int i = 0; i < given.runs; ++i) {
            auto start = std::chrono::steady_clock::now();
            rawStatement(raw, shown, found);
            rawTimes.push_back(msSince(start));
            const int painted = paints.count;
            steps.push_back(window.step(Qt::Key_Left));
            allPainted = allPainted && paints.count > painted;
            window.step(Qt::Key_Right);
        }
        const double rawMs = median(rawTimes);
        const double stepMs = median(steps);
        std::printf(given.tsv ? "%s\t%d\t%.3f\t%.3f\t%.3f\t%.2f\n" : "%-18s %6d %10.3f %10.3f %12.3f %7.2f×\n",
                    shown.label, rows, rawMs, stepMs, stepMs - rawMs, rawMs > 0 ? stepMs / rawMs : 0.0);
    }
    // A step not drawn is no step shown: the figures would say nothing.
    if (!allPainted) {
        std::fprintf(stderr, "bench_history: a step back was not painted within its event\n");
        return 1;
    }
    return 0;
}
