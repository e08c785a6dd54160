#include "shell.h"

#include "texts.h"

#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>

namespace verdanth::app {

QString applicationTitle()
{
    return QStringLiteral("Verdanth查询 V1.0");
}

void setupFonts()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
#ifndef Q_OS_WIN
    // Windows has the face itself, and a Windows without it (Wine) falls back to its own
    // Chinese faces through the platform's font linking.
    const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
    for (const QString &name : {QStringLiteral("宋体"), QStringLiteral("SimSun")}) {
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

void showMessage(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void showFailure(QWidget *parent, const QString &message)
{
    showBox(parent, QMessageBox::Critical, lookup::failureText(message));
}

} // namespace verdanth::app
