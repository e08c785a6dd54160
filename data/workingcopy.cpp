#include "data/workingcopy.h"

#include "data/error.h"
#include "data/privatefile.h"
#include "data/res.h"

#include <QFile>

namespace verdanth::data {

QString workingCopyPath()
{
    const QString directory = privateDirectory();
    if (directory.isEmpty()) {
        throw Error(QStringLiteral("无法确定运行时目录"));
    }
    return directory + QStringLiteral("/_.dll");
}

WorkingCopy::WorkingCopy()
{
    const QString path = workingCopyPath();
    // What stands at the path is left to ExtractRes, which replaces it only with a whole copy and
    // leaves alone what it may not replace. A rollback journal left next to the copy belongs to
    // no file written since; the engine would take it for an unfinished change, fail every
    // statement on the read-only connection, and so every start until someone removed it by hand.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    // What a run ended during its write left beside the path, which nothing else removes.
    removeUnfinished(path);
    m_file = ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path);
    removeAtExit(path, m_file);
}

WorkingCopy::~WorkingCopy()
{
    cancelRemovalAtExit();
    try {
        removeIfStill(workingCopyPath(), m_file);
    } catch (const Error &) {
        // The directory can no longer be resolved: the copy stays until the next start replaces it.
    }
}

} // namespace verdanth::data
