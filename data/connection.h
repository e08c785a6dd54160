#pragma once

#include <QObject>
#include <QSqlDatabase>

struct sqlite3;

namespace verdanth::data {

// The connection to the working copy. It opens read-only: the copy is thrown away at exit, so
// a change written into it would be lost without a word.
class Connection : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Connection)

public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setDatabaseFile(const QString &path);

    // Opens on first use, with LIKE as likeMatches (like.h) gives it; raises verdanth::Error
    // with the driver's message.
    void ensureOpen();
    bool isOpen() const;
    // Closes every data set on this connection first.
    void close();

    QSqlDatabase database() const;
    // The engine's own connection under the open driver, for what Qt's API has no call for (the
    // driver hands it out for exactly this); nullptr while closed.
    sqlite3 *handle() const { return m_handle; }

Q_SIGNALS:
    void aboutToClose();

private:
    QString m_name;
    sqlite3 *m_handle = nullptr;
};

} // namespace verdanth::data
