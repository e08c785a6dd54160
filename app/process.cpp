/*
 * Sets signal handling for the whole process, where the platform defines SIGXFSZ.
 */
#include "app/process.h"

#include <csignal>

namespace verdanth::app {

void prepareProcess()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace verdanth::app
