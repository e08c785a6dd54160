#pragma once

#include <QString>

namespace verdanth::data {

class Connection;

// The working copy "_.dll" lives in the per-user runtime directory: private to the user, so
// no other user can plant the file, a link in its place, or read it. The directory is
// resolved afresh at every use. Raises verdanth::Error when it cannot be resolved.
QString workingCopyPath();

// Start-up: delete any copy left behind (failure ignored), write the embedded collection out
// and point the connection at it.
void provisionWorkingCopy(Connection &connection);

// Shut-down: close the connection, then delete the copy; failures are ignored. Only the file
// this run wrote is deleted: a second instance that has since written its own copy at the
// path keeps it, and a start-up that wrote nothing deletes nothing.
void removeWorkingCopy(Connection &connection);

} // namespace verdanth::data
