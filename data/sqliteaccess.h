#pragma once

#include <sqlite3.h>

class QSqlDatabase;

namespace verdanth::data {

// The SQLite connection under a Qt connection, or nullptr when it is not an open SQLite one.
// The driver hands out its handle for exactly this: work the Qt API has no call for.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// Replaces LIKE (the two-argument form) on this connection by likeMatches(): the same answers
// as SQLite's own, several times faster for the searches the program runs. Each search scans
// the whole table, and SQLite's LIKE, which decodes every character of every text, took most
// of the time.
bool installFastLike(sqlite3 *db);

// `text LIKE pattern` exactly as SQLite 3 answers it: % and _ as wildcards, ASCII letters
// compared regardless of case, every other character exactly, both strings ending at their
// first NUL, malformed UTF-8 read the way SQLite reads it.
bool likeMatches(const unsigned char *pattern, const unsigned char *text);

} // namespace verdanth::data
