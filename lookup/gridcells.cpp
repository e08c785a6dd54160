/*
 * Numbers the titles and cells the grid shows as one flat run of children, and answers for the
 * title or cell behind a number. Shape takes a snapshot of the header's visual order and the row
 * count, then converts between child number and model position both ways. Titles and cells keep
 * guarded references to the grid and look up their text, place and state live, so those answers
 * check isValid() before they touch the model.
 */
#include "lookup/gridcells.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QWindow>

namespace verdanth::lookup::gridcells {

Shape::Shape(const QTableView &grid) : m_titled(!grid.horizontalHeader()->isHidden())
{
    if (!grid.model()) {
        return;
    }
    m_rows = grid.model()->rowCount(grid.rootIndex());
    const QHeaderView *header = grid.horizontalHeader();
    // Walking visual positions keeps moved columns in screen order: if the header's order is 2, 0,
    // 1 and column 0 is hidden, m_columns becomes [2, 1].
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) {
            m_columns.append(column);
        }
    }
}

bool Shape::place(int index, int &row, int &column) const
{
    // Also guards the divisions below: with no column shown, children() is 0 and no index gets
    // past.
    if (index < 0 || index >= children()) {
        return false;
    }
    // With a title row and two shown columns, index 5 gives row 5 / 2 - 1 = 1 and the second
    // column; index 1 gives row -1, the title row.
    row = index / columns() - titleRows();
    column = m_columns.at(index % columns());
    return true;
}

int Shape::childIndex(int row, int column) const
{
    const int shown = shownColumn(column);
    // Row -1 passes only while there is a title row.
    if (shown < 0 || row < -titleRows() || row >= m_rows) {
        return -1;
    }
    return (row + titleRows()) * columns() + shown;
}

GridPart::GridPart(QTableView *grid) : m_grid(grid) {}

QWindow *GridPart::window() const
{
    return m_grid ? m_grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface *GridPart::parent() const
{
    return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
}

bool TitleCell::isValid() const
{
    // m_column is a plain number that doesn't follow model changes, so it is checked against the
    // present column count.
    return m_grid && m_grid->model() && m_column < m_grid->model()->columnCount(m_grid->rootIndex());
}

QString TitleCell::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid()) {
        return {};
    }
    return m_grid->model()->headerData(m_column, Qt::Horizontal).toString();
}

QRect TitleCell::rect() const
{
    if (!isValid()) {
        return {};
    }
    const QHeaderView *header = m_grid->horizontalHeader();
    const QPoint topLeft = header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
    return {topLeft, QSize(header->sectionSize(m_column), header->viewport()->height())};
}

QAccessible::State TitleCell::state() const
{
    QAccessible::State state;
    state.invisible = !isValid() || !m_grid->horizontalHeader()->isVisible();
    return state;
}

bool DataCell::isValid() const
{
    // The persistent index turns invalid when its row is removed; comparing models catches a grid
    // that was given another one.
    return m_grid && m_index.isValid() && m_index.model() == m_grid->model();
}

QString DataCell::text(QAccessible::Text t) const
{
    if (!isValid()) {
        return {};
    }
    switch (t) {
    case QAccessible::Name: {
        const QVariant spoken = m_index.data(Qt::AccessibleTextRole);
        // The display text stands in only when the model gives no accessible text at all; an empty
        // string it does give is kept.
        return spoken.isValid() ? spoken.toString() : m_index.data(Qt::DisplayRole).toString();
    }
    case QAccessible::Description:
        return m_index.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect DataCell::rect() const
{
    if (!isValid()) {
        return {};
    }
    const QRect cell = m_grid->visualRect(m_index);
    return {m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
}

QAccessible::State DataCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invisible = true;
        return state;
    }
    const Qt::ItemFlags flags = m_index.flags();
    state.selectable = flags.testFlag(Qt::ItemIsSelectable);
    state.focusable = state.selectable;
    state.selected = m_grid->selectionModel() && m_grid->selectionModel()->isSelected(m_index);
    state.focused = m_grid->hasFocus() && m_grid->currentIndex() == m_index;
    state.editable = flags.testFlag(Qt::ItemIsEditable) && m_grid->editTriggers() != QAbstractItemView::NoEditTriggers;
    // A row scrolled out of the grid is still in the list, just not on screen.
    state.offscreen = !m_grid->viewport()->rect().intersects(m_grid->visualRect(m_index));
    return state;
}

void *DataCell::interface_cast(QAccessible::InterfaceType type)
{
    // The cast comes before the conversion to void*, because the table cell base lies at a
    // different address from the object itself.
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
}

QList<QAccessibleInterface *> DataCell::columnHeaderCells() const
{
    QAccessibleInterface *grid = parent();
    const int title = isValid() ? Shape(*m_grid).childIndex(-1, m_index.column()) : -1;
    if (!grid || title < 0) {
        return {};
    }
    return {grid->child(title)};
}

int DataCell::columnIndex() const
{
    return isValid() ? Shape(*m_grid).shownColumn(m_index.column()) : -1;
}

} // namespace verdanth::lookup::gridcells
