#include "Unit1.h"
#include "shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(verdanth::app::applicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("verdanth"));

    TForm1 window;
    window.show();
    return QApplication::exec();
}
