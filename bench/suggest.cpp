// bench_suggest [--once] [--tsv] [--runs N]
//
// One keystroke into the real window's search box, end to end: the key delivered through the
// window system's path, the suggestions made, the popup shown and painted, the events it posted
// handled. For each way of matching a name the box holds the text but for its last character,
// which is the keystroke timed. The several-words way runs an SQL statement over 内容: it is set
// against raw SQLite running the equivalent statement on the same file, one after the other in
// every run, so the machine's load weighs on both alike. "focus" is the focus coming to a
// window's search box; "first" the first keystroke after it, which builds the name index.
// A plain QLineEdit taking the same key and repainting, in the same run, is the floor. Medians.
#include "lookup/suggest.h"

#include "app/Unit1.h"
#include "bench/benchsupport.h"
#include "data/workingcopy.h"
#include "lookup/statements.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

using namespace verdanth;

namespace {

using benchmarks::median;
using benchmarks::msSince;
using benchmarks::Options;

struct Way
{
    const char *label;
    QString typed; // the last character is the keystroke
    bool words;
};

// Texts that match many of the synthetic collection's names (two herbs' first characters, an
// effect, a form, a number) and, for the words, many of its texts.
const std::vector<Way> &ways()
{
    static const std::vector<Way> list{
        {"characters", QStringLiteral("健脾"), false},    {"traditional", QStringLiteral("黨黃"), false},
        {"initials", QStringLiteral("jpt"), false},       {"initial-one", QStringLiteral("h"), false},
        {"full-pinyin", QStringLiteral("jianpi"), false}, {"apart", QStringLiteral("jian pi"), false},
        {"no-hit", QStringLiteral("xqzkx"), false},       {"words", QStringLiteral("人参 甘草"), true},
        {"words-rare", QStringLiteral("人参 麝香"), true}};
    return list;
}

// The several-words statement through SQLite alone: its own LIKE … ESCAPE, every row's 标题 read.
int rawWords(sqlite3 *db, const QStringList &words)
{
    const QByteArray sql = lookup::wordsStatement(static_cast<int>(words.size())).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        qFatal("raw sqlite: %s", sqlite3_errmsg(db));
    }
    for (int i = 0; i < words.size(); ++i) {
        const QByteArray value = lookup::literalPattern(words[i]).toUtf8();
        const QByteArray name = QStringLiteral(":w%1").arg(i + 1).toLatin1();
        sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, name.constData()), value.constData(),
                          static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(stmt, 0);
        rows += text != nullptr ? 1 : 0;
    }
    sqlite3_finalize(stmt);
    return rows;
}

QAbstractItemView *popupOf(TForm1 &form)
{
    auto *completer = form.findChild<QCompleter *>(QStringLiteral("searchkeywordCompleter"));
    return completer != nullptr ? completer->popup() : nullptr;
}

// The text but its last character already in the box, then the last one typed and every event it
// caused handled, the popup's paint among them.
double keystroke(TForm1 &form, QLineEdit &box, const QString &typed)
{
    box.setText(typed.left(typed.size() - 1));
    QApplication::processEvents();
    const QString last = typed.right(1);
    const auto start = std::chrono::steady_clock::now();
    if (last.at(0).unicode() < 0x80) {
        QTest::keyClick(form.windowHandle(), last.at(0).toLatin1());
    } else {
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, last, Qt::NoModifier);
    }
    QApplication::processEvents();
    return msSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    benchmarks::Options given = benchmarks::options(argc, argv);
    const bool tsv = given.tsv;
    const int count = given.runs;
    const std::unique_ptr<QTemporaryDir> runtime(benchmarks::privateRuntimeDirectory());
    QApplication application(given.count, given.rest.data());

    // The first keystroke of a window, each in a window of its own.
    std::vector<double> first;
    std::vector<double> focus;
    for (int i = 0; i < std::max(1, count / 4); ++i) {
        TForm1 form;
        form.show();
        form.activateWindow();
        QApplication::processEvents();
        auto *box = form.findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
        // The focus coming to the box, and what it sets off once it has come.
        const auto start = std::chrono::steady_clock::now();
        box->setFocus(Qt::MouseFocusReason);
        box->clear();
        QApplication::processEvents();
        focus.push_back(msSince(start));
        first.push_back(keystroke(form, *box, QStringLiteral("h")));
    }

    TForm1 form;
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    auto *box = form.findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    box->setFocus();
    keystroke(form, *box, QStringLiteral("h")); // the name index built, untimed
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(data::workingCopyPath()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        qFatal("raw sqlite: cannot open the working copy");
    }

    // The floor: a plain edit box in a window of the same size taking a key and repainting.
    QWidget floorWindow;
    floorWindow.setFixedSize(543, 610);
    QLineEdit floorBox(&floorWindow);
    floorBox.setGeometry(8, 19, 273, 21);
    floorWindow.show();
    QApplication::processEvents();
    floorWindow.activateWindow();
    floorBox.setFocus();
    std::vector<double> floor;
    for (int i = 0; i < count; ++i) {
        floorBox.setText(QStringLiteral("bzyq"));
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(floorWindow.windowHandle(), 't');
        QApplication::processEvents();
        floor.push_back(msSince(start));
    }
    form.activateWindow();
    box->setFocus();
    QApplication::processEvents();

    if (!tsv) {
        std::printf("%-12s %8s %8s %10s %10s %8s\n", "way", "names", "ms", "floor ms", "raw ms", "ratio");
    }
    const double floorMs = median(floor);
    std::printf(tsv ? "%s\t%d\t%.3f\t%.3f\t%.3f\t%s\n" : "%-12s %8d %8.3f %10.3f %10.3f %8s\n", "focus", 0,
                median(focus), floorMs, 0.0, "-");
    std::printf(tsv ? "%s\t%d\t%.3f\t%.3f\t%.3f\t%s\n" : "%-12s %8d %8.3f %10.3f %10.3f %8s\n", "first", 0,
                median(first), floorMs, 0.0, "-");
    for (const Way &way : ways()) {
        std::vector<double> times;
        std::vector<double> rawTimes;
        int shown = 0;
        for (int i = 0; i < count; ++i) {
            if (way.words) {
                const auto start = std::chrono::steady_clock::now();
                rawWords(raw, lookup::suggestionWords(way.typed));
                rawTimes.push_back(msSince(start));
            }
            times.push_back(keystroke(form, *box, way.typed));
            QAbstractItemView *popup = popupOf(form);
            shown = popup != nullptr && popup->isVisible() ? popup->model()->rowCount() : 0;
        }
        const double ms = median(times);
        const double rawMs = median(rawTimes);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", way.words && rawMs > 0 ? ms / rawMs : ms / floorMs);
        std::printf(tsv ? "%s\t%d\t%.3f\t%.3f\t%.3f\t%s\n" : "%-12s %8d %8.3f %10.3f %10.3f %8s\n", way.label, shown,
                    ms, floorMs, rawMs, ratio);
    }
    sqlite3_close(raw);
    return 0;
}
