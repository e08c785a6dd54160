#pragma once

#include <QModelIndex>
#include <QObject>

class QAbstractItemView;
class QContextMenuEvent;
class QWidget;

namespace verdanth::app {

class DetailView;

// The text of the menu item that opens a prescription in a reader window.
QString openInNewWindowText();

// Shift+F10 opens `widget`'s context menu as the Menu key does. Windows makes a context menu of
// either key itself; X11 of the Menu key alone.
void openContextMenuOnShiftF10(QWidget &widget);

// "在新窗口中打开" in two context menus: the list's, for the row under the pointer or, opened from
// the keyboard, for the current row; and the detail box's, above the box's own items, for the
// prescription it shows. Opened from the keyboard, a menu starts on that item, so Enter takes it
// and a screen reader speaks it.
class ReaderMenus : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReaderMenus)

public:
    ReaderMenus(QAbstractItemView &list, DetailView &detail, QObject *parent = nullptr);

Q_SIGNALS:
    void listRowChosen(const QModelIndex &index);
    void detailChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showListMenu(const QContextMenuEvent &event, bool overViewport);
    bool showDetailMenu(const QContextMenuEvent &event);

    QAbstractItemView &m_list;
    DetailView &m_detail;
};

} // namespace verdanth::app
