#pragma once

#include <QString>

namespace verdanth::data {

// Writes the resource `name` of type `type` (matched regardless of case) to `fileName`,
// creating or truncating it. The file is readable by its owner only. A link found at the path
// is never followed. Raises verdanth::Error when the resource is missing or the file cannot be
// created or fully written; a partly written file is removed.
void ExtractRes(const QString &name, const QString &type, const QString &fileName);

} // namespace verdanth::data
