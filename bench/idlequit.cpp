// Linked into the two programs that bench_startup times. When the application object is made,
// it arranges for the event loop to end the first time it is about to wait with a window on
// screen: the moment a user would see the program ready. It then writes how long the process
// took to get there, so the start-up can be split into loading, building and tearing down, and
// on Linux how much memory it then owns: its private dirty pages (smaps_rollup's Private_Dirty),
// which, unlike resident clean pages of files, the system cannot take back without writing them.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long applicationMadeNs = 0;

// KiB; 0 where the system does not say.
long long privateDirtyKiB()
{
#ifdef Q_OS_LINUX
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Private_Dirty:")) {
                return line.mid(14).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
#endif
    return 0;
}

bool windowOnScreen()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        if (window->isVisible() && window->isExposed()) {
            return true;
        }
    }
    return false;
}

void quitWhenIdle()
{
    applicationMadeNs = monotonicNs();
    // The hook runs inside the application's constructor; the loop's watcher goes in once the
    // loop runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, QCoreApplication::instance(), [] {
            static bool done = false;
            if (done || !windowOnScreen()) {
                return;
            }
            done = true;
            // A Windows GUI program's standard output goes nowhere: there the times go to the
            // file VERDANTH_BENCH_TIMES names.
            const QByteArray file = qgetenv("VERDANTH_BENCH_TIMES");
            FILE *out = file.isEmpty() ? stdout : std::fopen(file.constData(), "w");
            if (out) {
                const long long idle = monotonicNs();
#ifdef Q_OS_LINUX
                std::fprintf(out, "application %lld idle %lld dirty %lld\n", applicationMadeNs, idle,
                             privateDirtyKiB());
#else
                std::fprintf(out, "application %lld idle %lld\n", applicationMadeNs, idle);
#endif
                std::fflush(out);
                if (out != stdout) {
                    std::fclose(out);
                }
            }
#ifdef Q_OS_LINUX
            // Where the resident pages are, mapping by mapping: bench/rss-by-mapping.py.
            const QByteArray smaps = qgetenv("VERDANTH_BENCH_SMAPS");
            if (!smaps.isEmpty()) {
                // A file of /proc has no size, so QFile::copy would copy nothing.
                QFile in(QStringLiteral("/proc/self/smaps"));
                QFile out(QString::fromLocal8Bit(smaps));
                if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
                    out.write(in.readAll());
                }
            }
#endif
            QCoreApplication::quit();
        });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitWhenIdle)
