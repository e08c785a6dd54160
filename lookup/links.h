#pragma once

class QString;

namespace verdanth::lookup {

// Hands the link address of a site to the desktop to open; the outcome is not reported.
void openSite(const QString &baseAddress, const QString &version);

} // namespace verdanth::lookup
