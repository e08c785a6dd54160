#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <vector>

// What the search, suggestion and history benchmarks share.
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

// What every benchmark is told on its command line: --once runs each measurement once, to check it
// works without timing anything; --tsv prints tab-separated lines for scripts/bench; --runs N
// (where it counts runs itself). The rest, the program's name first, goes on to Qt and to Google
// Benchmark. Qt's offscreen platform unless another is asked for.
struct Options
{
    bool once = false;
    bool tsv = false;
    int runs = 41;
    int count = 0;
    std::vector<char *> rest;
};

inline Options options(int argc, char **argv)
{
    Options given;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) {
            given.once = true;
        } else if (std::strcmp(argv[i], "--tsv") == 0) {
            given.tsv = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            given.runs = std::atoi(argv[++i]);
        } else {
            given.rest.push_back(argv[i]);
        }
    }
    if (given.once) {
        given.runs = 1;
    }
    given.count = static_cast<int>(given.rest.size());
    given.rest.push_back(nullptr);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return given;
}

// A private folder made the runtime directory, where the window writes its working copy.
inline QTemporaryDir *privateRuntimeDirectory()
{
    QTemporaryDir *dir = privateDirectory();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    return dir;
}

inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's statements through SQLite alone, on the same file: prepare, bind, step every row,
// read every column.
class RawSqlite
{
public:
    explicit RawSqlite(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            qFatal("raw sqlite: cannot open %s", qPrintable(file));
        }
    }
    ~RawSqlite() { sqlite3_close(m_db); }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    // Returns the number of rows; `pattern`, where given, is bound to :keyword.
    int run(const QString &statement, const QString &pattern = {})
    {
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            qFatal("raw sqlite: %s", sqlite3_errmsg(m_db));
        }
        if (!pattern.isNull()) {
            const QByteArray value = pattern.toUtf8();
            sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":keyword"), value.constData(),
                              static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        int rows = 0;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // The text is made, as the program makes it; its length is kept, so it is not skipped.
                if (sqlite3_column_text(stmt, c) != nullptr) {
                    m_bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    sqlite3 *handle() const { return m_db; }
    std::size_t bytesRead() const { return m_bytes; }

private:
    sqlite3 *m_db = nullptr;
    std::size_t m_bytes = 0;
};

} // namespace verdanth::benchmarks
