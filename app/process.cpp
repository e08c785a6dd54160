#include "app/process.h"

#include <csignal>

namespace verdanth::app {

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace verdanth::app
