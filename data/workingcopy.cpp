#include "data/workingcopy.h"

#include "data/error.h"
#include "data/privatefile.h"
#include "data/res.h"

#include <QFile>

namespace verdanth::data {

namespace {

QString copyIn(const PrivateDirectory &directory)
{
    if (directory.path.isEmpty()) {
        throw Error(QStringLiteral("找不到可用的运行时目录：") + directory.problem);
    }
    return directory.path + QStringLiteral("/_.dll");
}

} // namespace

QString workingCopyPath()
{
    return copyIn(privateDirectory());
}

WorkingCopy::WorkingCopy()
{
    const PrivateDirectory directory = privateDirectory();
    if (directory.made) {
        m_madeDirectory = directory.path;
    }
    try {
        const QString path = copyIn(directory);
        // What stands at the path is left to ExtractRes, which replaces it only with a whole copy
        // and leaves alone what it may not replace. A rollback journal left next to the copy
        // belongs to no file written since; the engine would take it for an unfinished change,
        // fail every statement on the read-only connection, and so every start until someone
        // removed it by hand.
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path + QStringLiteral("-wal"));
        // What a run ended during its write left beside the path, which nothing else removes.
        removeUnfinished(path);
        m_file = ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), path);
        removeAtExit(path, m_file, m_madeDirectory);
    } catch (...) {
        if (!m_madeDirectory.isEmpty()) {
            removeIfEmpty(m_madeDirectory);
        }
        throw;
    }
}

WorkingCopy::~WorkingCopy()
{
    cancelRemovalAtExit();
    // Resolved afresh; where the directory had gone meanwhile, this makes it again, and it goes too.
    const PrivateDirectory directory = privateDirectory();
    if (!directory.path.isEmpty()) {
        removeIfStill(copyIn(directory), m_file);
    }
    // Otherwise the directory can no longer be resolved: the copy stays until the next start
    // replaces it.
    if (directory.made) {
        removeIfEmpty(directory.path);
    }
    if (!m_madeDirectory.isEmpty()) {
        removeIfEmpty(m_madeDirectory);
    }
}

} // namespace verdanth::data
