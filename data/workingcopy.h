#pragma once

#include "data/privatefile.h"

#include <QString>

namespace verdanth::data {

// Where the working copy "_.dll" lives: a directory private to the user, so no other user can
// plant the file or a link in its place, or read it. On Linux the per-user runtime directory, on
// Windows the user's own temporary directory. The directory is resolved afresh at every use.
// Raises verdanth::Error when it cannot be resolved.
QString workingCopyPath();

// The working copy of one run, and its only owner. Made at start-up: it deletes any copy left
// behind (failure ignored), and what an interrupted write left beside it, and writes the
// embedded collection out. A process that ends through exit() while it lives still deletes it. Gone at shut-down, after
// the connection to it: it deletes the copy, but only while the path still names the file it wrote, so a second
// instance that has since written its own copy there keeps it; failures are ignored. A start-up that fails writes
// nothing and deletes nothing.
//
// Where the directory was missing and had to be made for the copy (Qt makes it on POSIX), it goes
// again with the copy, at the shut-down, at exit() and after a failed start-up, as long as it
// holds nothing else.
class WorkingCopy
{
public:
    // Raises verdanth::Error.
    WorkingCopy();
    ~WorkingCopy();
    Q_DISABLE_COPY_MOVE(WorkingCopy)

private:
    FileId m_file;
    // The directory this run made, or empty.
    QString m_madeDirectory;
};

} // namespace verdanth::data
