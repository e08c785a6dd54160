#pragma once

namespace verdanth::data {

// Registers the embedded collection with Qt's resource system. The resource lives in a static
// library, so nothing would pull it into the executable unless something refers to it.
void registerCollection();

} // namespace verdanth::data
