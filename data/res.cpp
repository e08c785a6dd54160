#include "data/res.h"

#include "data/error.h"
#include "data/pages.h"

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
    // A slice at a time, handing back after each the pages read: the process never holds the
    // whole collection just to write it out. The previous slice's pages too, because the system
    // maps more of the file than the pages read, whole large pages of its cache at a time; going
    // back further frees nothing more.
    constexpr qint64 slice = 1 << 20;
    for (qint64 done = 0; done < bytes.size(); done += slice) {
        const qint64 size = qMin(slice, bytes.size() - done);
        file.write(bytes.constData() + done, size);
        if (mapped) {
            const qint64 from = qMax<qint64>(0, done - slice);
            releasePages(bytes.constData() + from, done + size - from);
        }
    }
    return file.commit();
}

} // namespace verdanth::data
