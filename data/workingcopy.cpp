#include "data/workingcopy.h"

#include "data/connection.h"
#include "data/error.h"
#include "data/res.h"

#include <QFile>
#include <QStandardPaths>

namespace verdanth::data {

QString workingCopyPath()
{
#ifdef Q_OS_WIN
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#else
    // Qt checks that the directory is the user's own and closed to others, and falls back to a
    // private one of its own under the temporary directory.
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    if (directory.isEmpty()) {
        throw Error(QStringLiteral("无法确定运行时目录"));
    }
    return directory + QStringLiteral("/_.dll");
}

WorkingCopy::WorkingCopy(Connection &connection) : m_connection(connection)
{
    const QString path = workingCopyPath();
    QFile::remove(path);
    // A rollback journal left next to the copy belongs to no file written since; the engine
    // would take it for an unfinished change, fail every statement on the read-only
    // connection, and so every start until someone removed it by hand.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    m_file = ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path);
    try {
        m_connection.setDatabaseFile(workingCopyPath());
    } catch (const Error &) {
        // No destructor runs for an object never made: the copy goes now.
        removeIfStill(path, m_file);
        throw;
    }
}

WorkingCopy::~WorkingCopy()
{
    m_connection.close();
    try {
        removeIfStill(workingCopyPath(), m_file);
    } catch (const Error &) {
        // The directory can no longer be resolved: the copy stays until the next start replaces it.
    }
}

} // namespace verdanth::data
