#include "app/shell.h"

#include "lookup/texts.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIconEngine>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace verdanth::app {

QString applicationTitle()
{
    return QStringLiteral("Verdanth查询 V1.0");
}

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the icon's raw pixels are B, G, R, A: QImage::Format_ARGB32 "
                                               "on a little-endian machine");

// Qt's own icon engine decodes every file as it is added; this one reads a size only when it is
// asked for, from raw pixels: the X11 window manager is sent every size at the first show, and
// decoding the PNGs made that 7 % of the start-up. The offscreen platform asks for none.
class IconFiles : public QIconEngine
{
public:
    IconFiles() = default;

    QIconEngine *clone() const override { return new IconFiles(*this); }
    QString key() const override { return QStringLiteral("verdanth-icon-files"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : drawnSides) {
            sizes.append(QSize(side, side));
        }
        return sizes;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min({sideFor(size), size.width(), size.height()});
        return {side, side};
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Each drawing is made for its size: the nearest one not smaller is scaled down, and none
        // is scaled up.
        const int side = sideFor(size);
        QImage drawing(side, side, QImage::Format_ARGB32);
        QFile file(QStringLiteral(":/assets/icons/verdanth-%1.bgra").arg(side));
        if (!file.open(QIODevice::ReadOnly) ||
            file.read(reinterpret_cast<char *>(drawing.bits()), drawing.sizeInBytes()) != drawing.sizeInBytes()) {
            return {};
        }
        const QSize wanted = actualSize(size, mode, state);
        if (drawing.size() != wanted) {
            // Scaled premultiplied, so the colour of a transparent pixel does not bleed in.
            drawing = drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // As it is: X11 takes this very format, and another window system converts it once.
        QPixmap picture = QPixmap::fromImage(std::move(drawing), Qt::NoFormatConversion);
        if (mode != QIcon::Normal && QApplication::style()) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), picture);
    }

private:
    IconFiles(const IconFiles &) = default;

    // The sizes tools/make-art.sh draws; packaging/ installs them as PNGs.
    static constexpr int drawnSides[] = {16, 32, 48, 64, 128, 256};

    // The drawing for a square that fits `size`.
    static int sideFor(const QSize &size)
    {
        const int fits = std::min(size.width(), size.height());
        const auto *side = std::lower_bound(std::begin(drawnSides), std::end(drawnSides), fits);
        return side == std::end(drawnSides) ? drawnSides[std::size(drawnSides) - 1] : *side;
    }
};

} // namespace

QIcon applicationIcon()
{
    return QIcon(new IconFiles);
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

void showMessage(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void showFailure(QWidget *parent, const QString &message)
{
    showBox(parent, QMessageBox::Critical, lookup::failureText(message));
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
