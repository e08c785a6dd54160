#include "data/sqlite.h"

#include "data/error.h"
#include "data/like.h"

#include <sqlite3.h>

namespace verdanth::data {

namespace {

QString engineMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The engine keeps text as UTF-8, which has no form for an unpaired surrogate: handed one, it
// would fuse it with the next code unit into some other character, which may then match (a lone
// U+D840 before U+0400 finds U+20000), and Qt's own conversion would make it a "?". It goes as
// U+FFFD, as a UTF-16 to UTF-8 conversion that replaces makes it; a text read back never holds
// an unpaired surrogate.
QString wellFormed(const QString &value)
{
    QString result = value;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            result[i] = QChar::ReplacementCharacter;
        }
    }
    return result;
}

} // namespace

Database::Database(const QString &path)
{
    // A connection is used by the thread that made it only, so it needs no lock of its own: with
    // one, every step and every column read takes and releases it.
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The engine hands out a connection even when it fails, to carry the message.
        const QString message = m_db ? engineMessage(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        throw Error(message);
    }
    // Each statement reads the table once, front to back: pages cached for a second pass would
    // only take memory.
    sqlite3_exec(m_db, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    try {
        installLike(m_db);
    } catch (const Error &) {
        sqlite3_close(m_db);
        throw;
    }
}

Database::~Database()
{
    sqlite3_close(m_db);
}

Statement::Statement(const Database &db, const QString &sql) : m_db(db.handle())
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        fail();
    }
    if (!m_stmt) {
        // Only blanks or comments: the engine compiles nothing.
        throw Error(QStringLiteral("语句为空"));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::fail() const
{
    throw Error(engineMessage(m_db));
}

int Statement::parameter(const char *name) const
{
    const int index = sqlite3_bind_parameter_index(m_stmt, name);
    if (index == 0) {
        throw Error(QStringLiteral("语句没有参数 %1").arg(QString::fromUtf8(name)));
    }
    return index;
}

void Statement::bind(const char *name, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, parameter(name), value) != SQLITE_OK) {
        fail();
    }
}

void Statement::bind(const char *name, const QString &value)
{
    const int index = parameter(name);
    const QByteArray bytes = wellFormed(value).toUtf8();
    if (sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        fail();
    }
}

bool Statement::step()
{
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail();
    }
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::text(int column) const
{
    // The pointer first, then the length, as the engine asks.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

} // namespace verdanth::data
