// The floor of bench_startup: the least a Qt program with this window's font set-up does before
// it is on screen. One window of the main window's size with one Chinese label, "宋体" mapped to
// the same faces, the same platform plugin.
#include "app/appearance.h"
#include "app/messages.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(verdanth::app::applicationTitle());
    verdanth::app::setupFonts();

    QWidget window;
    QFont font;
    font.setFamilies(verdanth::app::songNames());
    font.setPixelSize(13);
    window.setFont(font);
    window.setFixedSize(543, 610);
    QLabel label(QStringLiteral("共8030条信息"), &window);
    label.move(8, 8);
    window.show();
    return QApplication::exec();
}
