// mdb2sqlite <in.mdb> <out.sqlite>
//
// Copies table `data` (编号, 标题, 内容) of a Jet 4.0 database into a new SQLite file
// with the layout the program embeds. Run at build time when the collection is an
// Access file. Exit 0 on success; 1 with a message on stderr when the input is not
// usable; 2 on a usage error.

#include "tools/mdb2sqlite/jetreader.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using mdb2sqlite::ImportError;
using mdb2sqlite::Record;

class SqliteFile
{
public:
    SqliteFile(const std::string &path, const std::string &source) : m_path(path), m_source(source)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            fail("cannot create");
        }
        // A build product, renamed into place only when whole: no journal, no syncs.
        exec("PRAGMA journal_mode = OFF");
        exec("PRAGMA synchronous = OFF");
        exec("BEGIN");
        exec("CREATE TABLE data (编号 INTEGER PRIMARY KEY, 标题 TEXT, 内容 TEXT)");
        if (sqlite3_prepare_v2(m_db, "INSERT INTO data (编号, 标题, 内容) VALUES (?, ?, ?)", -1, &m_insert, nullptr) !=
            SQLITE_OK) {
            fail("cannot prepare the insert into");
        }
    }

    ~SqliteFile()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    void insert(const Record &r)
    {
        sqlite3_reset(m_insert);
        sqlite3_bind_int64(m_insert, 1, r.id);
        bindText(2, r.title);
        bindText(3, r.body);
        const int rc = sqlite3_step(m_insert);
        if (rc == SQLITE_CONSTRAINT) {
            throw ImportError("编号 " + std::to_string(r.id) + " occurs in more than one row of table data of " +
                              m_source);
        }
        if (rc != SQLITE_DONE) {
            fail("cannot write a row to");
        }
    }

    void commit() { exec("COMMIT"); }

private:
    void bindText(int at, const std::optional<std::string> &s)
    {
        if (s) {
            sqlite3_bind_text(m_insert, at, s->data(), int(s->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(m_insert, at);
        }
    }

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail("cannot set up");
        }
    }

    [[noreturn]] void fail(const std::string &what)
    {
        throw std::runtime_error(what + " " + m_path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory"));
    }

    std::string m_path;
    std::string m_source;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: mdb2sqlite <in.mdb> <out.sqlite>\n";
        return 2;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    // Written aside and renamed at the end, so that a failed run leaves no half-made file
    // for the build to embed.
    const std::string partial = out + ".part";
    std::remove(partial.c_str());
    try {
        mdb2sqlite::JetReader reader(in);
        std::size_t rows = 0;
        {
            SqliteFile db(partial, in);
            rows = reader.readData([&](const Record &r) { db.insert(r); });
            db.commit();
        }
        for (const std::string &note : reader.notes()) {
            std::cerr << "mdb2sqlite: note: " << note << '\n';
        }
        if (std::rename(partial.c_str(), out.c_str()) != 0) {
            throw std::runtime_error("cannot rename " + partial + " to " + out);
        }
        std::cout << "mdb2sqlite: " << rows << " rows of table data from " << in << " written to " << out << '\n';
        return 0;
    } catch (const std::exception &e) {
        std::remove(partial.c_str());
        std::cerr << "mdb2sqlite: " << e.what() << '\n';
        return 1;
    }
}
