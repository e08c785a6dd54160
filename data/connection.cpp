/*
 * Keeps one named SQLite connection in Qt's registry and opens it on demand. setDatabaseFile must
 * supply a path before ensureOpen, which opens the file, prepares the engine and caches its
 * handle. close signals first, then drops both.
 */
#include "data/connection.h"

#include "data/error.h"
#include "data/like.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

namespace verdanth::data {

Connection::Connection(QObject *parent)
    : QObject(parent), m_name(QStringLiteral("verdanth-%1").arg(reinterpret_cast<quintptr>(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
}

Connection::~Connection()
{
    close();
    // Qt warns if a QSqlDatabase copy outlives this, so none is kept as a member.
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setDatabaseFile(const QString &path)
{
    close();
    QSqlDatabase::database(m_name, false).setDatabaseName(path);
}

void Connection::ensureOpen()
{
    QSqlDatabase db = database();
    if (m_handle && db.isOpen()) {
        return;
    }
    if (db.databaseName().isEmpty()) {
        throw Error(QStringLiteral("数据库连接尚未设置"));
    }
    if (!db.open()) {
        throw Error(db.lastError().text());
    }
    const QVariant handle = db.driver()->handle();
    // The variant holds a sqlite3*, so its data is a pointer to that pointer; the type name is
    // checked before the cast.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(handle.constData())) {
        db.close();
        throw Error(QStringLiteral("数据库驱动不是 SQLite"));
    }
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    // Every statement the program runs reads the whole table once, front to back, and the list
    // query keeps what it read: pages cached for a second pass would only take memory.
    sqlite3_exec(connection, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    try {
        installLike(connection);
    } catch (const Error &) {
        db.close();
        throw;
    }
    // Set last: after a failed set-up it stays null and the next call starts afresh.
    m_handle = connection;
}

bool Connection::isOpen() const
{
    return database().isOpen();
}

void Connection::close()
{
    // Emitted even when already closed, while the handle is still valid for directly connected
    // slots.
    Q_EMIT aboutToClose();
    m_handle = nullptr;
    QSqlDatabase db = database();
    if (db.isOpen()) {
        db.close();
    }
}

QSqlDatabase Connection::database() const
{
    // With false, Qt doesn't open the connection itself, which would bypass ensureOpen's set-up.
    return QSqlDatabase::database(m_name, false);
}

} // namespace verdanth::data
