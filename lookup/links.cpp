/*
 * Builds the site links from a base address, and gives the site addresses and the host shown on
 * the status line.
 */
#include "lookup/links.h"

namespace verdanth::lookup {

QUrl linkAddress(const QString &baseAddress, const QString &version)
{
    QUrl url(baseAddress);
    QString path = url.path();
    // Trailing slashes are cut so that exactly one is put back: "/a//" becomes "/a/", and an empty
    // path "/".
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QLatin1Char('/'));
    const QByteArray value = QUrl::toPercentEncoding(QStringLiteral("Quillora") + version);
    url.setQuery(QStringLiteral("qq=") + QString::fromLatin1(value), QUrl::StrictMode);
    // A fragment in the base address would otherwise end up after the query.
    url.setFragment(QString());
    return url;
}

QString homeSite()
{
    return QStringLiteral(VERDANTH_HOME_URL);
}

QString supportSite()
{
    return QStringLiteral(VERDANTH_SUPPORT_URL);
}

QString hostOf(const QString &baseAddress)
{
    return QUrl(baseAddress).host();
}

QString contactStatus()
{
    return QStringLiteral("客服 ") + hostOf(supportSite());
}

} // namespace verdanth::lookup
