#pragma once

#include <QString>

namespace verdanth::data {

// Which file a name stood for: another file that later takes the name has another identity.
struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;

    bool isNull() const { return device == 0 && inode == 0; }
    friend bool operator==(const FileId &a, const FileId &b) { return a.device == b.device && a.inode == b.inode; }
    friend bool operator!=(const FileId &a, const FileId &b) { return !(a == b); }
};

// Writes the resource `name` of type `type` (matched regardless of case) to `fileName`,
// creating or truncating it, and returns the identity of the file written. The file is
// readable by its owner only. A link found at the path is never followed, and a file that
// another process is writing is left as it is. Raises verdanth::Error when the resource is
// missing or the file cannot be created or fully written; a partly written file is removed.
FileId ExtractRes(const QString &name, const QString &type, const QString &fileName);

// Deletes `fileName` only while it is still the file `written`, so that a file another
// process has put in its place since survives. Returns whether it deleted it.
bool removeIfStill(const QString &fileName, const FileId &written);

} // namespace verdanth::data
