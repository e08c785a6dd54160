#include "data/res.h"

#include "data/error.h"
#include "data/privatefile.h"

#include <QResource>

static void initCollectionResource()
{
    Q_INIT_RESOURCE(collection);
}

namespace verdanth::data {

void registerCollection()
{
    // Registering the same data again changes nothing.
    initCollectionResource();
}

FileId ExtractRes(const QString &name, const QString &type, const QString &fileName)
{
    registerCollection();
    // Resource types are stored in upper case, so "mdb" finds the type MDB.
    const QResource resource(QStringLiteral(":/") + type.toUpper() + QLatin1Char('/') + name);
    if (!resource.isValid()) {
        throw Error(QStringLiteral("找不到资源 %1/%2").arg(type, name));
    }
    // Stored uncompressed, so these are the executable's own bytes, not a copy: their pages are
    // the executable's file, which the system can take back, not memory the program owns.
    const QByteArray bytes = resource.uncompressedData();
    PrivateFile file(fileName);
    file.write(bytes.constData(), bytes.size());
    return file.commit();
}

} // namespace verdanth::data
