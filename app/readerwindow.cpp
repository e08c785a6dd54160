#include "app/readerwindow.h"

#include "app/detailview.h"
#include "app/readermenus.h"
#include "app/readerplacement.h"

#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <cmath>

namespace verdanth::app {

namespace {

// Characters to a line, the measure of a page set for reading Chinese.
constexpr int charactersPerLine = 36;
constexpr int linesPerPage = 30;

} // namespace

ReaderWindow::ReaderWindow(const lookup::Prescription &prescription, int textSize, const QString &styleSheet)
    : m_text(new DetailView(this))
{
    setObjectName(QStringLiteral("ReaderWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window is the program: a reader window left open never keeps it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(prescription.title);
    setStyleSheet(styleSheet);
    setMinimumSize(240, 160);

    m_text->setObjectName(QStringLiteral("ReaderText"));
    m_text->setAccessibleName(QStringLiteral("方剂内容"));
    m_text->setReadOnly(true);
    // A caret for the keyboard: selecting by keys, and a screen reader reading line by line.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setTabChangesFocus(true);
    // With no frame of its own, the text would touch the window's edges.
    m_text->document()->setDocumentMargin(10);
    m_text->showPrescription(prescription);
    m_text->setTextSize(textSize);
    setCentralWidget(m_text);
    openContextMenuOnShiftF10(*m_text);
    m_text->setFocus();
}

QSize ReaderWindow::sizeHint() const
{
    const QFontMetrics metrics(m_text->document()->defaultFont());
    const int margins =
        2 * static_cast<int>(std::ceil(m_text->document()->documentMargin())) + 2 * m_text->frameWidth();
    return {charactersPerLine * metrics.horizontalAdvance(QChar(0x4E2D)) + margins +
                m_text->verticalScrollBar()->sizeHint().width(),
            linesPerPage * metrics.lineSpacing() + margins};
}

void ReaderWindow::placeFrame(const QRect &frame, const QMargins &margins)
{
    m_frame = frame;
    m_framePending = true;
    // The window exists already (its frame is asked for), and then a position given to it is the
    // client's: on X11, where the frame is not yet known, move() would put the client where the
    // frame belongs, and the frame a title bar higher.
    setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), frame.size().shrunkBy(margins)));
    // X11 has the frame once the window manager has framed the window, before it is first exposed.
    windowHandle()->installEventFilter(this);
}

// A resizable window can get a wider frame than the main window's that stood in for it (under
// openbox a handle along its bottom), and X11 places the client, not the frame.
void ReaderWindow::placeOnceFramed()
{
    QWindow *window = windowHandle();
    if (!m_framePending || window == nullptr || window->frameMargins().isNull()) {
        return;
    }
    m_framePending = false;
    if (frameGeometry() != m_frame) {
        resize(m_frame.size().shrunkBy(window->frameMargins()));
        window->setFramePosition(m_frame.topLeft());
    }
}

bool ReaderWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Windows has the frame as soon as the window exists, by the show.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move) {
        placeOnceFramed();
    }
    return handled;
}

bool ReaderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        placeOnceFramed();
    }
    return QMainWindow::eventFilter(watched, event);
}

void ReaderWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

ReaderWindows::ReaderWindows(QWidget &mainWindow) : QObject(&mainWindow), m_main(mainWindow) {}

ReaderWindows::~ReaderWindows()
{
    // A window closed is deleted later, by the event loop: one still waiting goes now.
    for (const QPointer<ReaderWindow> &window : std::as_const(m_windows)) {
        delete window.data();
    }
}

QVector<ReaderWindow *> ReaderWindows::windows() const
{
    QVector<ReaderWindow *> open;
    for (const QPointer<ReaderWindow> &window : m_windows) {
        if (window && window->isVisible()) {
            open.push_back(window);
        }
    }
    return open;
}

ReaderWindow *ReaderWindows::open(const lookup::Prescription &prescription, int textSize)
{
    m_windows.removeAll(nullptr);
    QVector<QRect> frames;
    for (ReaderWindow *window : windows()) {
        frames.push_back(window->frameGeometry());
    }
    auto *window = new ReaderWindow(prescription, textSize, m_main.styleSheet());
    // The main window's images, already drawn for the screen; on Windows it has none of its own
    // and every window takes the executable's.
    window->setWindowIcon(m_main.windowIcon());
    // Windows knows a window's frame as soon as the window exists; X11 only once the window
    // manager has framed it, and there the main window's stands in for it.
    window->winId();
    QMargins margins = window->windowHandle()->frameMargins();
    if (margins.isNull() && m_main.windowHandle() != nullptr) {
        margins = m_main.windowHandle()->frameMargins();
    }
    const QRect available = m_main.screen()->availableGeometry();
    const QRect mainFrame = m_main.frameGeometry();
    const QSize frame = readerFrameSize(available, window->sizeHint().grownBy(margins), mainFrame.height());
    window->placeFrame(QRect(readerFramePosition(available, frame, mainFrame, frames), frame), margins);
    m_windows.push_back(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void ReaderWindows::closeAll()
{
    for (ReaderWindow *window : windows()) {
        window->close();
    }
}

} // namespace verdanth::app
