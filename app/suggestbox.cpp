#include "app/suggestbox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace verdanth::app {

SuggestBox::SuggestBox(QLineEdit &box, Suggest suggest, QObject *parent)
    : QObject(parent), m_box(box), m_suggest(std::move(suggest)), m_completer(new QCompleter(this)),
      m_names(new QStringListModel(this))
{
    m_completer->setObjectName(QStringLiteral("searchkeywordCompleter"));
    // Every name the list holds is shown as it is: the list is already what matches, best first.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setModel(m_names);
    m_completer->setMaxVisibleItems(10);
    // A prefix no name starts with (a noncharacter): the completer would make the name that
    // starts with its prefix current as the popup opens, and a screen reader would speak it.
    m_completer->setCompletionPrefix(QString(QChar(0xFFFF)));
    // Not the box's own completer: that one writes each name the cursor passes into the box,
    // and Esc would then keep a name the user never chose.
    m_completer->setWidget(&m_box);
    m_box.installEventFilter(this);
    // Only the user's edits: text the program writes (the category action, a chosen name, the
    // emptying click) goes through setText or clear, which do not count as edits.
    connect(&m_box, &QLineEdit::textEdited, this, &SuggestBox::textEdited);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &name) {
        hide();
        m_box.setText(name);
    });
}

bool SuggestBox::isShown() const
{
    return m_popupMade && m_completer->popup()->isVisible();
}

void SuggestBox::hide()
{
    if (isShown()) {
        m_completer->popup()->hide();
    }
}

void SuggestBox::textEdited()
{
    if (m_composing) {
        return;
    }
    const QStringList names = m_suggest(m_box.text());
    m_names->setStringList(names);
    if (names.isEmpty()) {
        hide();
        return;
    }
    if (!m_popupMade) {
        m_popupMade = true;
        QAbstractItemView *view = m_completer->popup();
        view->setObjectName(QStringLiteral("searchkeywordPopup"));
        view->setAccessibleName(QStringLiteral("方剂名称提示"));
        // A window of its own, so the window's theme reaches it only when given.
        view->setStyleSheet(m_box.window()->styleSheet());
        // Not a popup that grabs the keyboard and becomes the focus window, as the completer
        // makes it: the input method's focus object would then be the list, and the focus would
        // move to it and back under a composition. Every key stays with the box, which hands the
        // list its keys while it shows.
        view->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->installEventFilter(this);
    }
    if (!isShown()) {
        // A window that grabs nothing: a press anywhere but in the list closes it, as a popup's
        // would, and goes on to where it was meant (a click in the box still empties the box).
        qApp->installEventFilter(this);
    }
    m_completer->complete();
}

bool SuggestBox::eventFilter(QObject *watched, QEvent *event)
{
    if (isShown()) {
        QAbstractItemView *view = m_completer->popup();
        switch (event->type()) {
        case QEvent::KeyPress:
            // Down and Up through the list, Enter to choose, Esc to close: the completer's own
            // handling of its popup's keys. Every other key is the box's.
            if (watched == &m_box) {
                switch (static_cast<QKeyEvent *>(event)->key()) {
                case Qt::Key_Down:
                case Qt::Key_Up:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Escape:
                    QCoreApplication::sendEvent(view, event);
                    return true;
                default:
                    break;
                }
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget != nullptr && widget != view && !view->isAncestorOf(widget)) {
                hide();
            }
            break;
        case QEvent::FocusOut:
            if (watched == &m_box) {
                hide();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            if (watched == m_box.window()) {
                hide();
            }
            break;
        default:
            break;
        }
    }
    if (watched == &m_box && event->type() == QEvent::InputMethod) {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        if (!input->preeditString().isEmpty()) {
            // Whatever the input method shows while composing stays in sight, and every key
            // goes to it: the popup is closed until the composition ends.
            m_composing = true;
            hide();
        } else if (m_composing) {
            m_composing = false;
            if (input->commitString().isEmpty()) {
                // Given up: the box holds what it held, and what it suggested comes back once
                // the event is handled. A commit is an edit, which suggests itself.
                QMetaObject::invokeMethod(
                    this, [this] { textEdited(); }, Qt::QueuedConnection);
            }
        }
    } else if (m_popupMade && watched == m_completer->popup() && event->type() == QEvent::Hide) {
        qApp->removeEventFilter(this);
        // The focus never left the box; a screen reader is told it is back there.
        if (m_box.hasFocus()) {
            QAccessibleEvent focus(&m_box, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace verdanth::app
