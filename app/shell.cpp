#include "app/shell.h"

#include "data/error.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMessageBox>

#include <algorithm>
#include <csignal>

namespace verdanth::app {

void prepareProcess()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

QString applicationTitle()
{
    return QStringLiteral("Verdanth查询 V1.0");
}

QIcon applicationIcon()
{
    // Each size drawn for itself, so none is scaled from another. With its size given, a file is
    // read only when that size is drawn.
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/assets/icons/verdanth-%1.png").arg(side), QSize(side, side));
    }
    return icon;
}

QStringList songNames()
{
    return {QStringLiteral("宋体"), QStringLiteral("SimSun")};
}

void setupFonts()
{
    QFont font;
    // An English Windows lists the face as SimSun only, a Chinese one as 宋体 too: asked for under
    // both names, it is found on either, and Qt takes the first name it knows.
    font.setFamilies(songNames());
    font.setPixelSize(13);
#ifndef Q_OS_WIN
    // Windows has the face itself, and a Windows without it (Wine) falls back to its own
    // Chinese faces through the platform's font linking.
    // HanaMinB last: it draws the characters beyond the basic plane (CJK Extension B and on, from
    // U+20000) that neither Song face has, and Qt looks for a glyph missing from one face in the
    // next. Left to fontconfig they fall to whatever face has them, or to an empty box.
    const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                           QStringLiteral("HanaMinB")};
    for (const QString &name : songNames()) {
        if (QFont::substitutes(name) != song) {
            QFont::removeSubstitutions(name);
            QFont::insertSubstitutions(name, song);
        }
    }
    // Unhinted: these faces carry no hints of their own, and FreeType's automatic hinting of a
    // Chinese glyph costs ten times its loading for no difference visible at this size.
    font.setHintingPreference(QFont::PreferNoHinting);
#endif
    // Every control is drawn in this font; made the application's, each control has it from the
    // start instead of being laid out in the platform's font first and again in this one.
    QGuiApplication::setFont(font);
}

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

QString failureMessage(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const Error *>(&failure)) {
        return own->message();
    }
    return QString::fromLocal8Bit(failure.what());
}

QString failureText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void showMessage(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void showFailure(QWidget *parent, const QString &message)
{
    showBox(parent, QMessageBox::Critical, failureText(message));
}

QPoint framePosition(const QRect &available, const QSize &frame)
{
    const auto start = [](int areaStart, int areaLength, int length) {
        return areaStart + std::max(0, (areaLength - length) / 2);
    };
    return {start(available.x(), available.width(), frame.width()),
            start(available.y(), available.height(), frame.height())};
}

} // namespace verdanth::app
