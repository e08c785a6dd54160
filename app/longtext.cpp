#include "app/longtext.h"

#include "app/messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace verdanth::app {

QString tooLongMessage(qsizetype length)
{
    return QStringLiteral("关键词最多%1个字符，放入这段文字后有%2个字符，没有放入。").arg(keywordLimit).arg(length);
}

LongTextGuard::LongTextGuard(QWidget *window) : QObject(window), m_window(window) {}

void LongTextGuard::watch(QLineEdit *box)
{
    box->installEventFilter(this);
    // An editable combo box shows its edit field's menu itself, handing the event to the field
    // past its filters.
    if (auto *combo = qobject_cast<QComboBox *>(box->parentWidget()); combo != nullptr && combo->lineEdit() == box) {
        combo->installEventFilter(this);
    }
}

bool LongTextGuard::refused(const QLineEdit &box, qsizetype inserted, bool replacesSelection)
{
    const qsizetype length = box.text().size() - (replacesSelection ? box.selectedText().size() : 0) + inserted;
    if (length <= keywordLimit) {
        return false;
    }
    // Not inside the event that brought the text: a modal box opened inside an input method's
    // commit or a drop takes the focus and the pointer while they are still being handled.
    QPointer<QWidget> window = m_window;
    QMetaObject::invokeMethod(
        this,
        [window, length] {
            if (window) {
                showMessage(window, tooLongMessage(length));
            }
        },
        Qt::QueuedConnection);
    return true;
}

void LongTextGuard::paste(QLineEdit *box)
{
    if (!refused(*box, QGuiApplication::clipboard()->text().size())) {
        box->paste();
    }
}

// The box's own menu, with its paste action taking this way.
void LongTextGuard::showContextMenu(QLineEdit *box, const QPoint &at)
{
    QMenu *menu = box->createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (disconnect(action, SIGNAL(triggered()), box, SLOT(paste()))) {
            connect(action, &QAction::triggered, box, [this, box] { paste(box); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

bool LongTextGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *combo = qobject_cast<QComboBox *>(watched)) {
        if (event->type() != QEvent::ContextMenu || combo->lineEdit() == nullptr || combo->lineEdit()->isReadOnly() ||
            combo->contextMenuPolicy() != Qt::DefaultContextMenu) {
            return QObject::eventFilter(watched, event);
        }
        showContextMenu(combo->lineEdit(), static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box == nullptr || box->isReadOnly()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            return refused(*box, QGuiApplication::clipboard()->text().size());
        }
        // A key's own text, which the box inserts when no Ctrl key is held.
        const bool inserts = !key->text().isEmpty() && key->text().front().isPrint() &&
                             !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        return inserts && refused(*box, key->text().size());
    }
    case QEvent::InputMethod: {
        auto *method = static_cast<QInputMethodEvent *>(event);
        if (method->commitString().isEmpty() ||
            !refused(*box, method->commitString().size() - method->replacementLength())) {
            return false;
        }
        // The composition goes on as the input method has it; only the commit is dropped.
        QInputMethodEvent composing(method->preeditString(), method->attributes());
        QCoreApplication::sendEvent(box, &composing);
        return true;
    }
    case QEvent::ContextMenu:
        if (box->contextMenuPolicy() != Qt::DefaultContextMenu) {
            return false;
        }
        showContextMenu(box, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the X11 selection.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
               refused(*box, QGuiApplication::clipboard()->text(QClipboard::Selection).size());
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop goes where it is let go, not over the selection; moved within the box, the
        // text only changes place.
        const bool moved = drop->source() == box && drop->dropAction() == Qt::MoveAction;
        if (!refused(*box, moved ? 0 : drop->mimeData()->text().size(), false)) {
            return false;
        }
        drop->ignore();
        // The box forgets the drag, as when it leaves.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(box, &leave);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace verdanth::app
