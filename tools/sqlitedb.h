#pragma once

// The build-time tools' hold on an SQLite file: open from construction to destruction, every
// failure a Failure with SQLite's own message.

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace verdanth::tools {

// A fault a tool reports on one line and exits 1 for.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class SqliteDb
{
public:
    SqliteDb(const std::string &path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            const std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw Failure(path + ": cannot open: " + why);
        }
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~SqliteDb() { sqlite3_close(m_db); }
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    sqlite3 *get() const { return m_db; }
    std::string error() const { return sqlite3_errmsg(m_db); }

    // Runs every statement of `sql`; a failure is reported as `what`, then SQLite's message.
    void exec(const std::string &sql, const std::string &what)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message ? message : error();
            sqlite3_free(message);
            throw Failure(what + ": " + why);
        }
    }
    void exec(const std::string &sql) { exec(sql, sql); }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace verdanth::tools
