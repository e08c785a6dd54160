#pragma once

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>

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

} // namespace verdanth::benchmarks
