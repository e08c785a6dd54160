#pragma once

#include "data/privatefile.h"

#include <QString>

namespace verdanth::data {

// Registers the embedded collection with Qt's resource system. The resource lives in a static
// library, so nothing would pull it into the executable unless something refers to it.
void registerCollection();

// Writes the resource `name` of type `type` (matched regardless of case) to `fileName` and
// returns the identity of the file written. The file is readable by its owner only and takes the
// name only once it is whole (PrivateFile): whatever was there before, a link included, is
// replaced, never followed. Raises verdanth::Error when the resource is missing or the file
// cannot be created or fully written; nothing is left behind then.
FileId ExtractRes(const QString &name, const QString &type, const QString &fileName);

} // namespace verdanth::data
