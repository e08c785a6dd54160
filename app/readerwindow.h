#pragma once

#include "lookup/detail.h"

#include <QMainWindow>
#include <QPointer>
#include <QVector>

namespace verdanth::app {

class DetailView;

// A prescription in a window of its own, to read it at length or beside another: captioned with
// its name, laid out and marked as the detail box shows it, read-only, its text sized as the
// detail box's is. The selection copies as in any text box, and Esc closes the window. It holds
// the text it was given and nothing of the connection, so it reads the same whatever the main
// window does next. A main window of its own, as assistive technology should take it: a frame with
// a caption.
class ReaderWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReaderWindow)

public:
    // `styleSheet` is the main window's: a window of its own has none of its parent's.
    ReaderWindow(const lookup::Prescription &prescription, int textSize, const QString &styleSheet);

    DetailView &text() const { return *m_text; }
    // A line of text that reads well at the text's size, and room for a page of it.
    QSize sizeHint() const override;
    // Where the window's frame goes. Before the window is shown its frame is unknown (on X11
    // until the window manager has framed it), and `margins` stand in for it; once it is known,
    // the window is placed again, once, if it came out elsewhere.
    void placeFrame(const QRect &frame, const QMargins &margins);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOnceFramed();

    DetailView *m_text;
    QRect m_frame;
    bool m_framePending = false;
};

// The reader windows open now. Each opens beside the main window and the others where the work
// area has room (app/readerplacement.h), and all close with the main window.
class ReaderWindows : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReaderWindows)

public:
    explicit ReaderWindows(QWidget &mainWindow);
    ~ReaderWindows() override;

    // Opens, shows and activates a reader window of `prescription` with its text at `textSize`.
    ReaderWindow *open(const lookup::Prescription &prescription, int textSize);
    // Closes every reader window, as their close buttons would.
    void closeAll();
    // In the order they opened.
    QVector<ReaderWindow *> windows() const;

private:
    QWidget &m_main;
    QVector<QPointer<ReaderWindow>> m_windows;
};

} // namespace verdanth::app
