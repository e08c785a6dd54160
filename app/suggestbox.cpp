#include "app/suggestbox.h"

#include "lookup/suggestionlist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace verdanth::app {

SuggestBox::SuggestBox(QLineEdit &box, Suggest suggest, Prepare prepare, QObject *parent)
    : QObject(parent), m_box(box), m_suggest(std::move(suggest)), m_prepare(std::move(prepare)),
      m_completer(new QCompleter(this)), m_list(new lookup::SuggestionList(this))
{
    setObjectName(QStringLiteral("searchkeywordSuggestions"));
    m_completer->setObjectName(QStringLiteral("searchkeywordCompleter"));
    // Every name the list holds is shown as it is: the list is already what matches, best first.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setModel(m_list);
    m_completer->setMaxVisibleItems(10);
    // The completer makes the name that starts with its prefix current as the popup opens, and a
    // screen reader would speak it as if the user had moved there: a prefix no name starts with
    // (a noncharacter) leaves none current until Down or Up.
    m_completer->setCompletionPrefix(QString(QChar(0xFFFF)));
    // Not the box's own completer: that one writes each name the cursor passes into the box,
    // and Esc would then keep a name the user never chose.
    m_completer->setWidget(&m_box);
    m_box.installEventFilter(this);
    // Only the user's edits: text the program writes (the category action, a chosen name, the
    // emptying click) goes through setText or clear, which do not count as edits.
    connect(&m_box, &QLineEdit::textEdited, this, &SuggestBox::textEdited);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &SuggestBox::choose);
}

QAbstractItemView *SuggestBox::popup() const
{
    return m_popupMade ? m_completer->popup() : nullptr;
}

bool SuggestBox::isShown() const
{
    return m_popupMade && m_completer->popup()->isVisible();
}

void SuggestBox::textEdited()
{
    if (m_composing) {
        return;
    }
    show(m_suggest(m_box.text()));
}

void SuggestBox::show(const QStringList &names)
{
    m_list->reset(names);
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
        // Not a popup that grabs the keyboard and becomes the focus window, which the completer
        // makes it: then the input method's focus object would be the list, and the focus
        // would move to it and back as it opens and closes, under a composition. A window that
        // takes no focus leaves every key with the box; the keys that move through the list are
        // taken in the box's filter below, and only while it shows.
        view->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->installEventFilter(this);
    }
    const bool wasShown = isShown();
    m_completer->complete();
    // No name is current until Down or Up makes one so: Enter alone chooses nothing.
    m_completer->popup()->setCurrentIndex(QModelIndex());
    if (!wasShown) {
        // A press anywhere but in the list closes it, as a popup's would, and goes on to where
        // it was meant: a click in the box still empties the box.
        qApp->installEventFilter(this);
    }
}

void SuggestBox::hide()
{
    if (isShown()) {
        m_completer->popup()->hide();
    }
}

// Down and Up move through the list as a completer's popup does: from no name to the first or
// the last, and past either end to none again. Enter chooses the current name, or closes the list
// when there is none; Esc closes it. Every other key is the box's.
bool SuggestBox::listKey(const QKeyEvent &key)
{
    QAbstractItemView *view = m_completer->popup();
    const int rows = m_list->rowCount();
    const QModelIndex current = view->currentIndex();
    int row = current.isValid() ? current.row() : -1;
    switch (key.key()) {
    case Qt::Key_Down:
        row = row + 1 < rows ? row + 1 : -1;
        break;
    case Qt::Key_Up:
        row = row < 0 ? rows - 1 : row - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid()) {
            choose(current.data().toString());
        } else {
            hide();
        }
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
    // Row -1 is no index: no name current.
    view->setCurrentIndex(view->model()->index(row, 0));
    return true;
}

void SuggestBox::choose(const QString &name)
{
    hide();
    m_box.setText(name);
}

bool SuggestBox::eventFilter(QObject *watched, QEvent *event)
{
    if (isShown()) {
        QAbstractItemView *view = m_completer->popup();
        switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == &m_box && listKey(*static_cast<QKeyEvent *>(event))) {
                return true;
            }
            break;
        case QEvent::ShortcutOverride:
            // Esc and Enter are the list's while it shows, before any shortcut of the window.
            if (watched == &m_box) {
                const int k = static_cast<QKeyEvent *>(event)->key();
                if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
                    event->accept();
                    return true;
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
    if (watched == &m_box && event->type() == QEvent::FocusIn && !m_prepared) {
        m_prepared = true;
        // Once the focus has come and been drawn: the click that brought it empties the box first.
        QMetaObject::invokeMethod(
            this, [this] { m_prepare(); }, Qt::QueuedConnection);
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
