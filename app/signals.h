#pragma once

#include <QObject>

class QSocketNotifier;

namespace verdanth::app {

// What the process needs before anything else runs; main() calls it first.
//
// The working copy learns which runtime directory was missing (lookup::prepareWorkingCopy()).
//
// SIGXFSZ is ignored: writing the working copy past the file-size limit (ulimit -f) then
// fails with EFBIG, which the start-up reports and cleans up after, instead of killing the
// program with the copy half written. So is SIGPIPE: a write to the X server after it has gone
// then fails, and Qt ends the run through exit(), which deletes the copy.
void prepareProcess();

// SIGTERM, SIGINT and SIGHUP, the ways a user or the system ends a run on POSIX (kill, Ctrl+C in
// the terminal that started it, the end of a session), and every other signal whose default
// ends the process without a crash (SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
// SIGPOLL, SIGPWR, the real-time ones), taken through the event loop: the handler only writes
// the signal's number to a socket, and the loop reads it and emits ending(), so the run ends as a
// close ends it and never inside a signal handler. One that comes before the loop runs (while
// the start-up writes the working copy) waits in the socket until it does. SIGKILL, SIGQUIT and
// a crash are left as they are, and so is a signal that was ignored when the program started
// (nohup) or that something had taken before main(). Once ending() has been emitted every event
// loop ends, a message box's among them, and any loop started later returns at once: nothing
// waits for a click any more. Nothing on Windows, where the end of a session already closes the
// window. One instance, made once the application object exists.
class EndSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndSignals)

public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

    // After the run has ended and been torn down: a run that a signal ended dies of it now, as
    // the signal would have ended it, so its parent (a shell, a session) sees it so; otherwise
    // gives `status` back.
    static int finish(int status);

    // Whether a signal has ended the run; one handled before the window's loop runs (during a
    // start-up message) has already ended every loop there was.
    bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void ending();

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_ended = false;
};

} // namespace verdanth::app
