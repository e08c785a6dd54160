#include "data/res.h"

#include "data/error.h"

#include <QResource>

namespace verdanth::data {

FileId ExtractRes(const QString &name, const QString &type, const QString &fileName)
{
    // Resource types are stored in upper case, so "mdb" finds the type MDB.
    const QResource resource(QStringLiteral(":/") + type.toUpper() + QLatin1Char('/') + name);
    if (!resource.isValid()) {
        throw Error(QStringLiteral("找不到资源 %1/%2").arg(type, name));
    }
    // An uncompressed resource is the executable's own mapped bytes, not a copy.
    const bool mapped = resource.compressionAlgorithm() == QResource::NoCompression;
    const QByteArray bytes = resource.uncompressedData();
    PrivateFile file(fileName);
    // A slice at a time, the pages read so far handed back after each: the process never holds the
    // whole collection just to write it out. Back to the start, because the system maps pages
    // around the one read, earlier ones included.
    constexpr qint64 slice = 256 * 1024;
    for (qint64 done = 0; done < bytes.size(); done += slice) {
        const qint64 size = qMin(slice, bytes.size() - done);
        file.write(bytes.constData() + done, size);
        if (mapped) {
            releasePages(bytes.constData(), done + size);
        }
    }
    return file.commit();
}

} // namespace verdanth::data
