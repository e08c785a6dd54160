#pragma once

#include "data/privatefile.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace verdanth::data {

// Where bytes of the program's own loaded image are stored in the file it was loaded from.
struct FileSpan
{
    QString path;
    qint64 offset = 0;
};

// The file and offset that hold the `size` bytes at `bytes`, when all of them lie in a read-only
// part of a loaded executable or library that its file stores; nothing for memory the system
// made (heap, stack, zero-filled data) or that the program may change. On Windows a read-only
// section can still hold addresses the loader patched, so this is for data without addresses,
// such as a resource's bytes.
std::optional<FileSpan> imageFileSpan(const void *bytes, qint64 size);

// Writes the `size` bytes at `bytes` to `file`, read from the image's file where imageFileSpan
// finds them and through memory otherwise. Read from the file, a large resource written once
// never becomes part of the process's memory, as its pages would when copied from the mapping.
// Raises verdanth::Error when not every byte can be written.
void writeImageBytes(PrivateFile &file, const char *bytes, qint64 size);

} // namespace verdanth::data
