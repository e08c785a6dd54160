#pragma once

class QAccessibleInterface;
class QModelIndex;
class QObject;
class QString;
class QTableView;

namespace verdanth::lookup {

// What assistive technology sees of the list grid: a table of the columns on show, in the order
// they are shown, under their title row. QTableView's own interface offers every column of the
// model, hidden or not, so a screen reader would read the hidden 编号 and 内容 as if on screen.
// The record indicator is left out: it holds no text, and the focused cell already says which
// record is current.
//
// A factory for QAccessible::installFactory: the interface of a DataGrid, nullptr for any other
// object.
QAccessibleInterface *accessibleGrid(const QString &className, QObject *object);

// The place of the cell at `index` among the children of the grid's interface; -1 for a cell
// of a hidden column, or an invalid index.
int accessibleChildIndex(const QTableView &grid, const QModelIndex &index);

} // namespace verdanth::lookup
