#include "Unit1.h"
#include "process.h"
#include "shell.h"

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
