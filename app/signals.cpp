#include "app/signals.h"

#include "lookup/lookup.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace verdanth::app {

void prepareProcess()
{
    lookup::prepareWorkingCopy();
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // A write to a socket whose other end is gone (the X server's) then fails with EPIPE, which
    // Qt reports and ends the run through exit(), as when it reads the end first. Qt puts the
    // default back in every process it starts.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

#ifdef Q_OS_WIN

EndSignals::EndSignals(QObject *parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

int EndSignals::finish(int status)
{
    return status;
}

#else

namespace {

// Every signal whose default ends the process and that neither a crash nor the user's quit key
// (SIGQUIT, which asks for a core) sends: these end the run as a close does.
constexpr int endingSignals[] = {
    // kill, Ctrl+C in the terminal, the end of a session
    SIGTERM,
    SIGINT,
    SIGHUP,
    // a user's own, and the timers' and the CPU limit's
    SIGUSR1,
    SIGUSR2,
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
    // Linux's other ones
    SIGPOLL,
    SIGPWR,
    SIGSTKFLT,
};

// The real-time signals end the process by default too; their range is known only at run time.
template <typename Each> void forEachEndingSignal(Each &&each)
{
    for (const int number : endingSignals) {
        each(number);
    }
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        each(number);
    }
#endif
}

// Written by the handler, read by the loop; -1 while no instance exists.
int writeEnd = -1;
int readEnd = -1;
// The first ending signal, for finish().
volatile std::sig_atomic_t received = 0;

// Only async-signal-safe calls, and errno kept for the code the signal interrupted.
extern "C" void onEndingSignal(int number)
{
    const int saved = errno;
    if (received == 0) {
        received = number;
    }
    const char byte = static_cast<char>(number);
    // A full socket already holds a byte, which is all the loop needs.
    [[maybe_unused]] const ssize_t ignored = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        // The signals keep their default: the run ends at once, as without this.
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        m_notifier->setEnabled(false);
        m_ended = true;
        Q_EMIT ending();
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // A write of the working copy or a wait of the loop that the signal interrupts goes on.
    action.sa_flags = SA_RESTART;
    forEachEndingSignal([&action](int number) {
        struct sigaction previous = {};
        // A signal ignored when the program was started (nohup) stays ignored, and one that a
        // library has taken before main() stays its.
        if (::sigaction(number, nullptr, &previous) == 0 && !(previous.sa_flags & SA_SIGINFO) &&
            previous.sa_handler == SIG_DFL) {
            ::sigaction(number, &action, nullptr);
        }
    });
}

EndSignals::~EndSignals()
{
    if (readEnd < 0) {
        return;
    }
    // From here on a signal ends the process at once: there is no loop left to end the run.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    forEachEndingSignal([&action](int number) {
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == onEndingSignal) {
            ::sigaction(number, &action, nullptr);
        }
    });
    ::close(writeEnd);
    ::close(readEnd);
    writeEnd = readEnd = -1;
}

int EndSignals::finish(int status)
{
    if (const int number = received; number != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
    return status;
}

#endif

} // namespace verdanth::app
