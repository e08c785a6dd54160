#include "connection.h"

#include "error.h"
#include "like.h"
#include "sqliteaccess.h"

#include <QSqlError>
#include <QSqlQuery>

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
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setDatabaseFile(const QString &path)
{
    close();
    QSqlDatabase::database(m_name, false).setDatabaseName(path);
}

QString Connection::databaseFile() const
{
    return database().databaseName();
}

void Connection::ensureOpen()
{
    QSqlDatabase db = database();
    if (db.isOpen()) {
        return;
    }
    if (db.databaseName().isEmpty()) {
        throw Error(QStringLiteral("数据库连接尚未设置"));
    }
    if (!db.open()) {
        throw Error(db.lastError().text());
    }
    // Every statement the program runs reads the whole table once, front to back, and the list
    // query keeps what it read: pages cached for a second pass would only take memory.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -256"));
    try {
        installLike(db);
    } catch (const Error &) {
        db.close();
        throw;
    }
}

bool Connection::isOpen() const
{
    return database().isOpen();
}

void Connection::close()
{
    Q_EMIT aboutToClose();
    QSqlDatabase db = database();
    if (db.isOpen()) {
        db.close();
    }
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

} // namespace verdanth::data
