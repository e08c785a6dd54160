#include "app/sizedtext.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace verdanth::app {

namespace {

// One notch of an ordinary mouse wheel.
constexpr int wheelNotch = 120;

// A style sheet may give a font in points: then its pixel size is the one it is drawn at.
int pixelsOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

} // namespace

SizedTextEdit::SizedTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // The scroll bars are part of the box a user turns the wheel over, and would take Ctrl+wheel
    // for a page step.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void SizedTextEdit::setTextSize(int percent)
{
    const QVector<int> &sizes = lookup::textSizes();
    percent = std::clamp(percent, sizes.first(), sizes.last());
    if (percent == m_textSize) {
        return;
    }
    m_textSize = percent;
    applyTextSize();
}

int SizedTextEdit::textPixels() const
{
    return pixelsOf(document()->defaultFont());
}

void SizedTextEdit::applyTextSize()
{
    // The document's font, not the box's: a style sheet sets the box's font, and the box's own
    // zoom works in points, which a pixel-sized font does not have.
    QFont font = this->font();
    if (m_textSize != lookup::normalTextSize) {
        font.setPixelSize(lookup::scaledPixels(pixelsOf(font), m_textSize));
    }
    document()->setDefaultFont(font);
}

void SizedTextEdit::changeEvent(QEvent *event)
{
    // The base class gives the document the box's new font: the size goes on from that.
    QPlainTextEdit::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) &&
        m_textSize != lookup::normalTextSize) {
        applyTextSize();
    }
}

int SizedTextEdit::sizeForKey(const QKeyEvent &event) const
{
    // Shift is part of Ctrl++ on most layouts, and the keypad's keys count as the others.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers != Qt::ControlModifier) {
        return 0;
    }
    switch (event.key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return lookup::largerTextSize(m_textSize);
    case Qt::Key_Minus:
        return lookup::smallerTextSize(m_textSize);
    case Qt::Key_0:
        return lookup::normalTextSize;
    default:
        return 0;
    }
}

bool SizedTextEdit::event(QEvent *event)
{
    // Claimed before any shortcut of the window can take them.
    if (event->type() == QEvent::ShortcutOverride && sizeForKey(*static_cast<QKeyEvent *>(event)) != 0) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void SizedTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (const int size = sizeForKey(*event); size != 0) {
        setTextSize(size);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool SizedTextEdit::sizeByWheel(QWheelEvent &event)
{
    const int turn = event.angleDelta().y();
    if (!event.modifiers().testFlag(Qt::ControlModifier) || turn == 0) {
        return false;
    }
    // A turn the other way starts afresh.
    if ((m_wheelTurn < 0) != (turn < 0)) {
        m_wheelTurn = 0;
    }
    m_wheelTurn += turn;
    for (; m_wheelTurn >= wheelNotch; m_wheelTurn -= wheelNotch) {
        setTextSize(lookup::largerTextSize(m_textSize));
    }
    for (; m_wheelTurn <= -wheelNotch; m_wheelTurn += wheelNotch) {
        setTextSize(lookup::smallerTextSize(m_textSize));
    }
    event.accept();
    return true;
}

void SizedTextEdit::wheelEvent(QWheelEvent *event)
{
    if (!sizeByWheel(*event)) {
        QPlainTextEdit::wheelEvent(event);
    }
}

bool SizedTextEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        return sizeByWheel(*static_cast<QWheelEvent *>(event));
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

} // namespace verdanth::app
