#pragma once

#include "lookup/textsize.h"

#include <QPlainTextEdit>

namespace verdanth::app {

// A text box whose text its reader sizes, in the steps of lookup/textsize.h: Ctrl+wheel over the
// box, and while it has the focus Ctrl+= or Ctrl++ (larger), Ctrl+- (smaller) and Ctrl+0 (the
// layout's own size). Only the text grows: the box keeps its size and its font, the text rewraps
// and what is laid over it (the marks, the selection) stays. The size holds for whatever text the
// box shows next.
class SizedTextEdit : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SizedTextEdit)

public:
    explicit SizedTextEdit(QWidget *parent = nullptr);

    int textSize() const { return m_textSize; }
    // Kept within the sizes offered.
    void setTextSize(int percent);
    // The pixel size the text is drawn at now.
    int textPixels() const;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The size a key asks for, or 0 for a key that sizes nothing.
    int sizeForKey(const QKeyEvent &event) const;
    // Whether the wheel event was a Ctrl+wheel, and so taken for the size.
    bool sizeByWheel(QWheelEvent &event);
    void applyTextSize();

    int m_textSize = lookup::normalTextSize;
    // What the wheel has turned toward the next step, in eighths of a degree: a touchpad or a
    // free-spinning wheel sends a notch in several parts.
    int m_wheelTurn = 0;
};

} // namespace verdanth::app
