#pragma once

#include <QString>
#include <QUrl>

namespace verdanth::lookup {

// Base address + "/?qq=Quillora" + version. The version stays inside the query value,
// percent-encoded, so no typed text can change scheme, host or path.
QUrl linkAddress(const QString &baseAddress, const QString &version);
QString homeSite();
QString supportSite();
QString hostOf(const QString &baseAddress);
// The status bar's second panel: the support site's host, fixed for the run.
QString contactStatus();

} // namespace verdanth::lookup
