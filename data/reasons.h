#pragma once

#include <QString>

namespace verdanth::data {

// The system's reasons a user can meet and act on, each in the user's words (Chinese); each
// platform's errors keep the system's own text where none of these fits.
enum class Reason
{
    NoSpace,
    QuotaExceeded,
    ReadOnly,
    NoPermission,
    NotAFolder,
    FolderInTheWay,
    FolderMissing,
    TooLarge,
    NameTooLong,
    TooManyOpenFiles,
    NoMemory,
    InUse,
    Exists,
    DiskError,
};

QString reasonText(Reason reason);

} // namespace verdanth::data
