#include "app/Unit1.h"
#include "app/messages.h"
#include "app/signals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    verdanth::app::prepareProcess();
    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(verdanth::app::applicationTitle());
        QGuiApplication::setDesktopFileName(QStringLiteral("verdanth"));

        // Before the window, whose start-up writes the working copy: from here on SIGTERM, SIGINT,
        // SIGHUP and the other ending signals end the run through its shut-down. One that comes
        // during the start-up is handled when a loop first runs; the window's destructor then
        // shuts down.
        verdanth::app::EndSignals endSignals;
        TForm1 window;
        if (!endSignals.hasEnded()) {
            QObject::connect(&endSignals, &verdanth::app::EndSignals::ending, &window, [&window] { window.close(); });
            window.show();
            status = QApplication::exec();
        }
    }
    return verdanth::app::EndSignals::finish(status);
}
