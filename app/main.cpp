#include "app/Unit1.h"
#include "app/process.h"
#include "app/shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    verdanth::app::prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(verdanth::app::applicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("verdanth"));

    TForm1 window;
    window.show();
    return QApplication::exec();
}
