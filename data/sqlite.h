#pragma once

#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

namespace verdanth::data {

// A connection to one SQLite file, read-only: the working copy is thrown away at exit, so a
// change written into it would be lost without a word. LIKE on it is likeMatches (like.h).
// Every failure is raised as verdanth::Error, in the engine's own words where it gave some.
// A connection and its statements belong to the thread that opened it.
class Database
{
public:
    explicit Database(const QString &path);
    ~Database();
    Q_DISABLE_COPY_MOVE(Database)

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One statement compiled on a connection, finalized when it goes.
class Statement
{
public:
    Statement(const Database &db, const QString &sql);
    ~Statement();
    Q_DISABLE_COPY_MOVE(Statement)

    // Binds the named parameter (":name", every place it occurs) to a text. An unpaired surrogate
    // goes to the engine as U+FFFD. Raises when the statement has no such parameter.
    void bind(const char *name, const QString &value);
    void bind(const char *name, qint64 value);
    // Moves to the next row; false when there is none.
    bool step();

    QString columnName(int column) const;
    // Column `column` of the current row as text: empty for a null, an integer or a real in
    // decimal, a blob's bytes taken as UTF-8.
    QString text(int column) const;
    qint64 integer(int column) const;

private:
    [[noreturn]] void fail() const;
    int parameter(const char *name) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace verdanth::data
