#include "app/readermenus.h"

#include "app/detailview.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPersistentModelIndex>

namespace verdanth::app {

namespace {

class ShiftF10 : public QObject
{
    Q_DISABLE_COPY_MOVE(ShiftF10)

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) {
            return false;
        }
        // Where Qt puts the Menu key's menu: at the text cursor, or the current item.
        auto *widget = static_cast<QWidget *>(watched);
        const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
        QCoreApplication::sendEvent(widget, &menu);
        return true;
    }
};

// The menu is deleted once it closes, and its actions with it.
void popUp(QMenu &menu, QAction &first, QContextMenuEvent::Reason reason, const QPoint &at)
{
    menu.setAttribute(Qt::WA_DeleteOnClose);
    if (reason == QContextMenuEvent::Keyboard && first.isEnabled()) {
        menu.setActiveAction(&first);
    }
    menu.popup(at);
}

} // namespace

QString openInNewWindowText()
{
    return QStringLiteral("在新窗口中打开");
}

void openContextMenuOnShiftF10(QWidget &widget)
{
    widget.installEventFilter(new ShiftF10(&widget));
}

ReaderMenus::ReaderMenus(QAbstractItemView &list, DetailView &detail, QObject *parent)
    : QObject(parent), m_list(list), m_detail(detail)
{
    // A click's menu comes to the viewport, the keyboard's to the widget with the focus.
    for (QWidget *widget :
         {static_cast<QWidget *>(&list), list.viewport(), static_cast<QWidget *>(&detail), detail.viewport()}) {
        widget->installEventFilter(this);
    }
    openContextMenuOnShiftF10(list);
    openContextMenuOnShiftF10(detail);
}

bool ReaderMenus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu) {
        return false;
    }
    const auto &menuEvent = *static_cast<QContextMenuEvent *>(event);
    if (watched == m_list.viewport() || watched == &m_list) {
        return showListMenu(menuEvent, watched == m_list.viewport());
    }
    return showDetailMenu(menuEvent);
}

bool ReaderMenus::showListMenu(const QContextMenuEvent &event, bool overViewport)
{
    QModelIndex index;
    if (event.reason() == QContextMenuEvent::Mouse) {
        // A click's menu reaches the list itself only passed on from its headers: no row there.
        if (!overViewport) {
            return false;
        }
        index = m_list.indexAt(event.pos());
    } else {
        index = m_list.currentIndex();
    }
    if (!index.isValid()) {
        return false;
    }
    auto *menu = new QMenu(&m_list);
    QAction *open = menu->addAction(openInNewWindowText());
    // The row as it was asked for, should the list change meanwhile.
    connect(open, &QAction::triggered, this, [this, row = QPersistentModelIndex(index)] {
        if (row.isValid()) {
            Q_EMIT listRowChosen(row);
        }
    });
    // From the keyboard, on the row it is for.
    const QPoint at = event.reason() == QContextMenuEvent::Keyboard
                          ? m_list.viewport()->mapToGlobal(m_list.visualRect(index).center())
                          : event.globalPos();
    popUp(*menu, *open, event.reason(), at);
    return true;
}

bool ReaderMenus::showDetailMenu(const QContextMenuEvent &event)
{
    QMenu *menu = m_detail.createStandardContextMenu(event.pos());
    auto *open = new QAction(openInNewWindowText(), menu);
    open->setEnabled(m_detail.hasPrescription());
    connect(open, &QAction::triggered, this, &ReaderMenus::detailChosen);
    QAction *first = menu->actions().value(0);
    menu->insertAction(first, open);
    menu->insertSeparator(first);
    popUp(*menu, *open, event.reason(), event.globalPos());
    return true;
}

} // namespace verdanth::app
