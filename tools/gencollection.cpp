// verdanth_gencollection [--rows N | --scale K] [--seed S] <out.sqlite>
//
// Writes a synthetic collection (tools/syntheticrows.h) for measuring the program at a known
// size. --scale K writes K times 8030 rows with the same proportions. The same arguments always
// give the same file.
#include "tools/sqlitedb.h"
#include "tools/syntheticrows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace verdanth::tools;

// UTF-8 gives each character one leading byte and marks the others with the bits 10 at the top, so
// the bytes without that mark are counted: "编号" is 6 bytes and counts as 2.
std::size_t codePoints(const std::string &text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void write(const std::string &path, const std::vector<Row> &rows)
{
    // CREATE TABLE below fails on a file that already has the table, so an earlier result has to
    // go first.
    std::remove(path.c_str());
    SqliteDb db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Without a journal nothing can be rolled back: a write that stops midway leaves a half-filled
    // file, which main removes when it catches the Failure.
    db.exec("PRAGMA journal_mode=OFF");
    db.exec("PRAGMA synchronous=OFF");
    db.exec("CREATE TABLE data (编号 INTEGER PRIMARY KEY, 标题 TEXT, 内容 TEXT)");
    // One transaction holds all the rows; without it each INSERT would be committed by itself. It
    // must be closed again before VACUUM, which SQLite refuses inside a transaction.
    db.exec("BEGIN");
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db.get(), "INSERT INTO data (编号, 标题, 内容) VALUES (?, ?, ?)", -1, &insert, nullptr) !=
        SQLITE_OK) {
        throw Failure(sqlite3_errmsg(db.get()));
    }
    for (const Row &row : rows) {
        sqlite3_bind_int64(insert, 1, row.id);
        // SQLITE_STATIC makes SQLite read the string's own bytes without copying them, so they
        // must stay unchanged until the step is done; rows outlives the loop.
        sqlite3_bind_text(insert, 2, row.title.data(), static_cast<int>(row.title.size()), SQLITE_STATIC);
        if (row.null) {
            // sqlite3_reset keeps the bindings, so the null must be bound explicitly, or this row
            // would get the 内容 of the one before it.
            sqlite3_bind_null(insert, 3);
        } else {
            sqlite3_bind_text(insert, 3, row.content.data(), static_cast<int>(row.content.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            // The message is copied before sqlite3_finalize, since a later SQLite call may
            // overwrite it.
            const std::string why = sqlite3_errmsg(db.get());
            sqlite3_finalize(insert);
            throw Failure(path + ": " + why);
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.exec("COMMIT");
    // Pages packed as full as a finished collection's.
    db.exec("VACUUM");
    // The program opens the file read-only and alone: no journal beside it.
    db.exec("PRAGMA journal_mode=DELETE");
}

[[noreturn]] void usage(const char *program)
{
    std::fprintf(stderr, "usage: %s [--rows N | --scale K] [--seed S] <out.sqlite>\n", program);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    long long rows = unitRows;
    std::uint64_t seed = 1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch, and its leading '-' keeps it
        // from being taken for the path, so it ends in the usage text, as a second path does.
        const bool hasValue = i + 1 < argc;
        if (arg == "--rows" && hasValue) {
            rows = std::atoll(argv[++i]);
        } else if (arg == "--scale" && hasValue) {
            rows = unitRows * std::atoll(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            usage(argv[0]);
        }
    }
    // atoll gives 0 for a text that is no number, so "--rows abc" is turned away here too; the
    // average printed below also needs at least one row.
    if (out.empty() || rows < 1) {
        usage(argv[0]);
    }
    try {
        const std::vector<Row> generated = syntheticRows(rows, seed);
        std::size_t characters = 0;
        for (const Row &row : generated) {
            characters += codePoints(row.content);
        }
        write(out, generated);
        std::printf("%s: %lld rows, %zu characters of 内容 (%.0f a row)\n", out.c_str(), rows, characters,
                    static_cast<double>(characters) / static_cast<double>(rows));
    } catch (const Failure &failure) {
        std::remove(out.c_str());
        std::fprintf(stderr, "gencollection: %s\n", failure.what());
        return 1;
    }
    return 0;
}
