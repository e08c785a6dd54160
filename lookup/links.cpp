#include "lookup/links.h"

#include "lookup/texts.h"

#include <QDesktopServices>

namespace verdanth::lookup {

void openSite(const QString &baseAddress, const QString &version)
{
    QDesktopServices::openUrl(linkAddress(baseAddress, version));
}

} // namespace verdanth::lookup
