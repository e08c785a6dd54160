/*
 * Links the embedded resource in once per process; the helper sits outside any namespace because
 * Q_INIT_RESOURCE requires it.
 */
#include "data/collection.h"

#include <QtGlobal>

static void initCollectionResource()
{
    Q_INIT_RESOURCE(collection);
}

namespace verdanth::data {

void registerCollection()
{
    static const bool registered = (initCollectionResource(), true);
    Q_UNUSED(registered)
}

} // namespace verdanth::data
