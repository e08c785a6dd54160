// verdanth_collection_tool build <script.sql> <out.sqlite>
// verdanth_collection_tool check <in.sqlite> <out.sqlite>
//
// Writes the SQLite file the program embeds. "build" runs the sample collection's SQL script
// into a new file; "check" copies a given collection. Both refuse a file whose table data does
// not have exactly the columns 编号, 标题, 内容 in this order, since the program addresses them
// by position, and one where 编号 is not a distinct whole number in every row, since the program
// reads the 内容 of the row chosen in the list by its 编号.
#include "tools/sqlitedb.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using verdanth::tools::Failure;
using verdanth::tools::SqliteDb;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure(path + ": cannot read");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The one integer a query gives, such as a count.
long long count(SqliteDb &db, const std::string &path, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
        throw Failure(path + ": not a usable SQLite database: " + db.error());
    }
    const int rc = sqlite3_step(stmt);
    const long long value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) {
        throw Failure(path + ": not a usable SQLite database: " + db.error());
    }
    return value;
}

void checkSchema(SqliteDb &db, const std::string &path)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA table_info(data)", -1, &stmt, nullptr) != SQLITE_OK) {
        throw Failure(path + ": not a usable SQLite database: " + db.error());
    }
    std::vector<std::string> names;
    std::string keyType;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        if (names.size() == 1) {
            const unsigned char *type = sqlite3_column_text(stmt, 2);
            keyType = type ? reinterpret_cast<const char *>(type) : "";
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        throw Failure(path + ": not a usable SQLite database: " + db.error());
    }
    if (names.empty()) {
        throw Failure(path + ": no table named data");
    }
    const std::vector<std::string> expected{"编号", "标题", "内容"};
    if (names != expected) {
        std::string found;
        for (const auto &name : names) {
            found += (found.empty() ? "" : ", ") + name;
        }
        throw Failure(path + ": table data must have exactly the columns 编号, 标题, 内容 in this order; it has " +
                      found);
    }
    for (auto &c : keyType) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (keyType.find("INT") == std::string::npos) {
        throw Failure(path + ": column 编号 of table data must be an integer column; it is declared '" + keyType + "'");
    }
    // An integer column still takes a null, a fraction or a text that reads as no number. A row
    // without a whole number there would show another row's 内容 or none when chosen, and of
    // rows sharing one, every one would show the same row's.
    const long long faulty = count(db, path,
                                   "SELECT count(*) FROM data WHERE typeof(编号) <> 'integer' OR 编号 IN "
                                   "(SELECT 编号 FROM data WHERE typeof(编号) = 'integer' GROUP BY 编号 "
                                   "HAVING count(*) > 1)");
    if (faulty > 0) {
        throw Failure(path + ": column 编号 of table data must hold a distinct whole number in every row; " +
                      std::to_string(faulty) + (faulty == 1 ? " row does not" : " rows do not"));
    }
}

// The embedded copy is opened read-only from a single file, so it must not depend on a
// write-ahead log beside it. Every statement the program runs reads the whole table front to
// back: in SQLite's largest pages that is a sixteenth of the reads and page changes
// (bench/README.md).
void finish(SqliteDb &out, const std::string &path)
{
    out.exec("PRAGMA journal_mode=DELETE", path);
    out.exec("PRAGMA page_size=65536", path);
    out.exec("VACUUM", path);
    checkSchema(out, path);
}

void build(const std::string &script, const std::string &outPath)
{
    std::remove(outPath.c_str());
    SqliteDb out(outPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    out.exec(readFile(script), script);
    finish(out, outPath);
}

void check(const std::string &inPath, const std::string &outPath)
{
    SqliteDb in(inPath, SQLITE_OPEN_READONLY);
    checkSchema(in, inPath);
    std::remove(outPath.c_str());
    SqliteDb out(outPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup *backup = sqlite3_backup_init(out.get(), "main", in.get(), "main");
    if (!backup) {
        throw Failure(outPath + ": cannot copy: " + out.error());
    }
    sqlite3_backup_step(backup, -1);
    if (sqlite3_backup_finish(backup) != SQLITE_OK) {
        throw Failure(outPath + ": cannot copy: " + out.error());
    }
    finish(out, outPath);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    try {
        if (args.size() == 4 && args[1] == "build") {
            build(args[2], args[3]);
        } else if (args.size() == 4 && args[1] == "check") {
            check(args[2], args[3]);
        } else {
            std::fprintf(stderr, "usage: %s build <script.sql> <out.sqlite> | check <in.sqlite> <out.sqlite>\n",
                         argv[0]);
            return 2;
        }
    } catch (const Failure &failure) {
        if (args.size() == 4) {
            std::remove(args[3].c_str());
        }
        std::fprintf(stderr, "collection: %s\n", failure.what());
        return 1;
    }
    return 0;
}
