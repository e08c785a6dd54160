#include "app/appearance.h"

#include <QFont>
#include <QGuiApplication>

namespace verdanth::app {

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

} // namespace verdanth::app
