#include "workingcopy.h"

#include "connection.h"
#include "error.h"
#include "res.h"

#include <QFile>
#include <QStandardPaths>

namespace verdanth::data {

QString workingCopyPath()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty()) {
        throw Error(QStringLiteral("无法确定运行时目录"));
    }
    return directory + QStringLiteral("/_.dll");
}

void provisionWorkingCopy(Connection &connection)
{
    const QString path = workingCopyPath();
    QFile::remove(path);
    // A rollback journal left next to the copy belongs to no file written since; the engine
    // would take it for an unfinished change, fail every statement on the read-only
    // connection, and so every start until someone removed it by hand.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    connection.setWrittenFile(ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path));
    connection.setDatabaseFile(workingCopyPath());
}

void removeWorkingCopy(Connection &connection)
{
    connection.close();
    try {
        removeIfStill(workingCopyPath(), connection.writtenFile());
    } catch (const Error &) {
        // Nothing was written where no directory could be resolved.
    }
    connection.setWrittenFile({});
}

} // namespace verdanth::data
