#pragma once

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// What the search and suggestion benchmarks both need.
namespace verdanth::benchmarks {

inline double msSince(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A private folder, on a tmpfs where there is one, as a login's runtime directory is.
inline QTemporaryDir *privateDirectory()
{
    auto *dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                    ? new QTemporaryDir(QStringLiteral("/dev/shm/verdanth-bench-XXXXXX"))
                    : new QTemporaryDir;
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

// The command line of a benchmark that times its runs in process: --once (one run, only to see it
// work), --tsv (the figures for scripts/bench) and --runs N; the rest is Qt's.
struct Options
{
    bool tsv = false;
    int runs = 41;
    int qtCount = 0;
    std::vector<char *> qtArguments; // ends with a null pointer, as argv does
};

inline Options readOptions(int argc, char **argv)
{
    Options options;
    bool once = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) {
            once = true;
        } else if (std::strcmp(argv[i], "--tsv") == 0) {
            options.tsv = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else {
            options.qtArguments.push_back(argv[i]);
        }
    }
    if (once) {
        options.runs = 1;
    }
    options.qtCount = static_cast<int>(options.qtArguments.size());
    options.qtArguments.push_back(nullptr);
    return options;
}

// Before the application object: the offscreen platform unless one is named, and the working copy
// in a private folder of its own, which lasts as long as the object returned.
inline std::unique_ptr<QTemporaryDir> prepareRun()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QTemporaryDir> runtime(privateDirectory());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    return runtime;
}

} // namespace verdanth::benchmarks
