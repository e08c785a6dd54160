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
    ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path);
    connection.setDatabaseFile(workingCopyPath());
}

void removeWorkingCopy(Connection &connection)
{
    connection.close();
    try {
        QFile::remove(workingCopyPath());
    } catch (const Error &) {
        // Nothing was written where no directory could be resolved.
    }
}

} // namespace verdanth::data
