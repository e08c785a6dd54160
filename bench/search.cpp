// bench_search [--once] [--tsv] [google benchmark flags]
//
// The search action end to end (statement replaced, keyword bound, opened with the whole result
// in hand, column setup, status line) for a frequent, a rare and a missing keyword, "%" and three
// categories, each against the raw SQLite C API running the same statements on the same file
// and stepping every row and column. "keystroke" is what a user typing a category waits for: the
// real window's category action and the repaint of the list. "steps" split the start-up.
// Prints a table of ratios at the end. --once runs every benchmark a single iteration, to check
// that they work without timing anything.
#include "app/Unit1.h"
#include "app/datagrid.h"
#include "app/statusline.h"
#include "bench/benchsupport.h"
#include "data/res.h"
#include "data/sqlite.h"
#include "data/workingcopy.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace verdanth;

namespace {

using benchmarks::msSince;
using benchmarks::privateDirectory;
using benchmarks::RawSqlite;

struct Keyword
{
    const char *label;
    QString text;
};

const std::vector<Keyword> &keywords()
{
    static const std::vector<Keyword> list{
        {"frequent", QStringLiteral("甘草")},    {"rare", QStringLiteral("麝香")},
        {"no-hit", QStringLiteral("麒麟")},      {"percent", QStringLiteral("%")},
        {"cat-补气", QStringLiteral("补气")},    {"cat-跌打", QStringLiteral("跌打")},
        {"cat-寄生虫", QStringLiteral("寄生虫")}};
    return list;
}

void setRuntimeDirectory(const QString &path)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
}

// The pieces of the lookup page without the window around them, and its list and search actions
// as the window has them but for a fruitless search's message, which waits for the user. Its
// working copy is its own, written where `runtime` points.
struct Page
{
    explicit Page(const QString &runtime)
    {
        host.setFixedSize(543, 610);
        grid.setGeometry(7, 72, 520, 193);
        grid.setModel(lookup.titles());
        status.setGeometry(0, 587, 300, 23);
        host.show();
        setRuntimeDirectory(runtime);
        lookup.start();
        list();
        QApplication::processEvents();
    }
    ~Page() { lookup.close(); }

    void list() { status.report(lookup::countStatus(lookup.list())); }
    void search(const QString &keyword)
    {
        const int found = lookup.search(keyword);
        status.report(lookup::searchStatus(keyword, found));
        if (found == 0) {
            lookup.listWholeTable();
        }
    }

    lookup::Lookup lookup;
    QWidget host;
    app::DataGrid grid{&host};
    app::StatusLine status{&host};
};

struct Bench
{
    std::unique_ptr<QTemporaryDir> runtime{privateDirectory()};
    std::unique_ptr<QTemporaryDir> scratch{privateDirectory()};
    std::unique_ptr<QTemporaryDir> pageRuntime{privateDirectory()};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Page> page;
    std::unique_ptr<RawSqlite> raw;
};

Bench *bench = nullptr;

int rawSearch(const Keyword &keyword)
{
    const int rows = bench->raw->run(lookup::searchStatement(), lookup::searchPattern(keyword.text));
    if (rows == 0) {
        bench->raw->run(lookup::wholeTableStatement());
    }
    return rows;
}

// The whole table listed, untimed, so that every timed action starts where a user going from
// one keyword to another starts: with other rows in hand.
void listEverything(Page &page)
{
    page.list();
    QApplication::processEvents();
}

void listEverything(TForm1 &form)
{
    form.Button_RefreshClick();
    QApplication::processEvents();
}

// Raw SQLite, the search action and, for a category, the keystroke, one after the other in every
// iteration: the machine's load at any moment weighs on all three alike, and the ratio holds.
void searchKeyword(benchmark::State &state, const Keyword &keyword)
{
    auto *combo = bench->form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    const bool category = QString::fromUtf8(keyword.label).startsWith(QStringLiteral("cat-"));
    double raw = 0;
    double search = 0;
    double key = 0;
    int rows = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        rows = rawSearch(keyword);
        raw += msSince(start);

        listEverything(*bench->page);
        start = std::chrono::steady_clock::now();
        bench->page->search(keyword.text);
        const double thisSearch = msSince(start);
        search += thisSearch;

        if (category) {
            combo->setEditText(QString());
            listEverything(*bench->form);
            start = std::chrono::steady_clock::now();
            combo->setEditText(keyword.text);
            QApplication::processEvents();
            key += msSince(start);
        }
        state.SetIterationTime(thisSearch / 1000.0);
    }
    // A search that finds other rows than SQLite's own LIKE is no faster search.
    if (rows > 0 && (bench->page->lookup.titles()->rowCount() != rows ||
                     (category && bench->form->titleList().rowCount() != rows))) {
        state.SkipWithError("the search and raw SQLite found different numbers of rows");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_ms"] = raw / n;
    state.counters["search_ms"] = search / n;
    state.counters["keystroke_ms"] = key / n;
    state.SetLabel(std::to_string(rows) + " rows; " + bench->page->status.text().toStdString());
}

void stepWriteCopy(benchmark::State &state)
{
    const QString file = bench->scratch->filePath(QStringLiteral("_.dll"));
    for (auto _ : state) {
        data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), file);
    }
}

void stepFirstOpen(benchmark::State &state)
{
    // The start-up's first open: a connection to the copy, the whole table counted.
    int rows = 0;
    for (auto _ : state) {
        const data::Database db(data::workingCopyPath());
        data::Statement whole(db, lookup::wholeTableStatement());
        for (rows = 0; whole.step(); ++rows) {
        }
    }
    state.SetLabel(std::to_string(rows) + " rows");
}

void stepList(benchmark::State &state)
{
    for (auto _ : state) {
        bench->page->list();
    }
}

void stepWindow(benchmark::State &state)
{
    // A whole window with its start-up sequence, in a runtime directory of its own, so that its
    // close does not take the working copy of the window the keystrokes go to.
    for (auto _ : state) {
        setRuntimeDirectory(bench->scratch->path());
        {
            TForm1 window;
            benchmark::DoNotOptimize(window.statusLine());
        }
        setRuntimeDirectory(bench->runtime->path());
    }
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(bool quiet) : m_quiet(quiet) {}

    bool ReportContext(const Context &context) override { return m_quiet || ConsoleReporter::ReportContext(context); }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // With repetitions, the median stands for the runs.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate || !m_haveMedian.count(name)) {
                m_ms[name] = run.GetAdjustedRealTime();
                for (const char *counter : {"raw_ms", "search_ms", "keystroke_ms"}) {
                    const auto found = run.counters.find(counter);
                    if (found != run.counters.end()) {
                        m_ms[name + "/" + counter] = found->second.value;
                    }
                }
                if (run.run_type == Run::RT_Aggregate) {
                    m_haveMedian[name] = true;
                }
            }
        }
        if (!m_quiet) {
            ConsoleReporter::ReportRuns(runs);
        }
    }

    void Finalize() override
    {
        if (!m_quiet) {
            ConsoleReporter::Finalize();
            std::printf("\n%-12s %10s %10s %8s %13s\n", "keyword", "raw ms", "search ms", "ratio", "keystroke ms");
        }
        for (const Keyword &keyword : keywords()) {
            const std::string label = keyword.label;
            const double raw = m_ms["search/" + label + "/raw_ms"];
            const double search = m_ms["search/" + label + "/search_ms"];
            const double key = m_ms["search/" + label + "/keystroke_ms"];
            std::printf(m_quiet ? "%s\t%.3f\t%.3f\t%.2f\t%.3f\n" : "%-12s %10.3f %10.3f %7.2f× %13.3f\n", label.c_str(),
                        raw, search, raw > 0 ? search / raw : 0.0, key);
        }
        if (m_quiet) {
            for (const char *step :
                 {"steps/write-copy", "steps/first-open", "steps/list", "steps/open+list", "steps/window"}) {
                std::printf("%s\t%.3f\n", step, m_ms[step]);
            }
        }
    }

private:
    bool m_quiet;
    std::map<std::string, double> m_ms;
    std::map<std::string, bool> m_haveMedian;
};

} // namespace

int main(int argc, char **argv)
{
    benchmarks::Options given = benchmarks::options(argc, argv);
    const bool once = given.once;
    const bool tsv = given.tsv;
    QApplication application(given.count, given.rest.data());
    benchmark::Initialize(&given.count, given.rest.data());

    Bench state;
    bench = &state;
    setRuntimeDirectory(state.runtime->path());
    state.form = std::make_unique<TForm1>();
    state.form->show();
    QApplication::processEvents();
    const QString file = data::workingCopyPath();
    if (!QFile::exists(file)) {
        qFatal("the window's start-up did not write its working copy");
    }
    state.page = std::make_unique<Page>(state.pageRuntime->path());
    setRuntimeDirectory(state.runtime->path());
    state.raw = std::make_unique<RawSqlite>(file);

    std::vector<benchmark::internal::Benchmark *> all;
    for (const Keyword &keyword : keywords()) {
        const std::string label = keyword.label;
        all.push_back(
            benchmark::RegisterBenchmark(("search/" + label).c_str(), searchKeyword, keyword)->UseManualTime());
    }
    all.push_back(benchmark::RegisterBenchmark("steps/write-copy", stepWriteCopy));
    all.push_back(benchmark::RegisterBenchmark("steps/first-open", stepFirstOpen));
    all.push_back(benchmark::RegisterBenchmark("steps/list", stepList));
    all.push_back(benchmark::RegisterBenchmark("steps/window", stepWindow));
    for (benchmark::internal::Benchmark *b : all) {
        b->Unit(benchmark::kMillisecond);
        if (once) {
            b->Iterations(1);
        }
    }

    RatioReporter reporter(tsv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    state.page.reset();
    state.raw.reset();
    state.form.reset();
    return 0;
}
