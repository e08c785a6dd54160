#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace verdanth::app {

// The most characters a keyword in the search box or the category box may have. A line box lays
// out its whole text on every change, and again on every paint, in time that grows with the text
// (megabytes would hold the window for minutes and take gigabytes), so a longer text is refused
// rather than cut: cutting it would search for something the user never chose. The limit is where
// a key still costs less than a frame's work, a held Backspace at key-repeat rate included: here
// about 7 ms at 10000 characters, against 2 ms at 10 and 27 ms at 50000 (bench/held-key.py).
constexpr qsizetype keywordLimit = 10000;

// The message a refused text gets: the limit, and how long the keyword would have been.
QString tooLongMessage(qsizetype length);

// Keeps every way a user puts text into a line box (typing, an input method's commit, a paste by
// Ctrl+V, Shift+Insert, the context menu or the middle button, a drop) from making its text
// longer than keywordLimit. Such an insertion is refused whole, the box keeps the text it had,
// and once the event that brought it is over a message box says so.
class LongTextGuard : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LongTextGuard)

public:
    // `window` is the message box's parent; it owns the guard.
    explicit LongTextGuard(QWidget *window);

    void watch(QLineEdit *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the box's text with `inserted` characters more (in place of its selection, where
    // the insertion replaces it) is too long; if so, the message is on its way.
    bool refused(const QLineEdit &box, qsizetype inserted, bool replacesSelection = true);
    void paste(QLineEdit *box);
    void showContextMenu(QLineEdit *box, const QPoint &at);

    QWidget *m_window;
};

} // namespace verdanth::app
