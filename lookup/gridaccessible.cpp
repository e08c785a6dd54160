/*
 * Presents a grid to assistive technology as a table of title cells and data cells, leaving hidden
 * columns out. Calls arrive with a child index, a screen point or a table position; Shape or the
 * view turns these into a model row and column, with row -1 for the titles, and part() returns the
 * interface for that place. part() keeps what it makes in m_parts, which is emptied when the model
 * changes its structure and when the grid's own interface goes.
 */
#include "lookup/gridaccessible.h"

#include "lookup/datagrid.h"
#include "lookup/gridcells.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <algorithm>

namespace verdanth::lookup {

namespace {

using gridcells::DataCell;
using gridcells::Shape;
using gridcells::TitleCell;

// Column numbers in the table calls count shown columns, while part() and the selection model take
// model columns, so each such number passes through Shape::modelColumn first; a negative result
// means there is no such column.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(QTableView *grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // The parts are registered with QAccessible and would otherwise outlive this interface.
    ~GridAccessible() override { forgetParts(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) {
            // The cast must come before the conversion to void*: the table interface is a second
            // base, and its address differs from that of the object's first base.
            return static_cast<QAccessibleTableInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return Shape(*grid()).children(); }
    QAccessibleInterface *child(int index) const override
    {
        int row = 0;
        int column = 0;
        return Shape(*grid()).place(index, row, column) ? part(row, column) : nullptr;
    }
    // Inverse of child(). A cell or title of another grid is no child of this one and gives -1, as
    // does a data cell that is no longer valid.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *cell = dynamic_cast<const DataCell *>(child); cell && cell->grid() == grid()) {
            return cell->isValid() ? Shape(*grid()).childIndex(cell->index().row(), cell->index().column()) : -1;
        }
        if (const auto *title = dynamic_cast<const TitleCell *>(child); title && title->grid() == grid()) {
            return Shape(*grid()).childIndex(-1, title->column());
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QHeaderView *header = grid()->horizontalHeader();
        // The titles are tried first, in their own viewport's coordinates. A point on the header
        // but past its last column gives null and does not fall through to the cells.
        if (header->isVisible()) {
            const QPoint at = header->viewport()->mapFromGlobal(QPoint(x, y));
            if (header->viewport()->rect().contains(at)) {
                const int column = header->logicalIndexAt(at);
                return column < 0 ? nullptr : part(-1, column);
            }
        }
        const QPoint at = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = grid()->viewport()->rect().contains(at) ? grid()->indexAt(at) : QModelIndex();
        return index.isValid() ? part(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        // A current cell in a hidden column has no place among the children, so it is not reported
        // as focused.
        if (!grid()->hasFocus() || !current.isValid() || grid()->isColumnHidden(current.column())) {
            return nullptr;
        }
        return part(current.row(), current.column());
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const Shape shape(*grid());
        const int modelColumn = shape.modelColumn(column);
        if (row < 0 || row >= shape.rows() || modelColumn < 0) {
            return nullptr;
        }
        return part(row, modelColumn);
    }
    QString columnDescription(int column) const override
    {
        const int modelColumn = Shape(*grid()).modelColumn(column);
        return modelColumn < 0 ? QString() : grid()->model()->headerData(modelColumn, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override
    {
        return grid()->model() ? grid()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    int columnCount() const override { return Shape(*grid()).columns(); }
    int rowCount() const override { return Shape(*grid()).rows(); }

    int selectedCellCount() const override { return int(shownSelection().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : shownSelection()) {
            cells.append(part(index.row(), index.column()));
        }
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnSelected(column)) {
                columns.append(column);
            }
        }
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        // Only rows with a selected shown cell can qualify, so the rest of the model is not
        // searched. A row with several such cells turns up repeatedly and is listed once; the sort
        // is needed because the selection comes in no promised order.
        for (const QModelIndex &index : shownSelection()) {
            if (!rows.contains(index.row()) && isRowSelected(index.row())) {
                rows.append(index.row());
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        const int modelColumn = Shape(*grid()).modelColumn(column);
        return modelColumn >= 0 && grid()->selectionModel() &&
               grid()->selectionModel()->isColumnSelected(modelColumn, grid()->rootIndex());
    }
    // A row counts as selected when every cell on show in it is, whatever its hidden cells are.
    bool isRowSelected(int row) const override
    {
        const Shape shape(*grid());
        // Without the test for zero columns, the loop below would run no times and call every row
        // selected.
        if (row < 0 || row >= shape.rows() || shape.columns() == 0 || !grid()->selectionModel()) {
            return false;
        }
        for (int column = 0; column < shape.columns(); ++column) {
            const QModelIndex index = grid()->model()->index(row, shape.modelColumn(column), grid()->rootIndex());
            if (!grid()->selectionModel()->isSelected(index)) {
                return false;
            }
        }
        return true;
    }
    // Selecting goes the way a click does: the cell becomes the current one, and with it the
    // current record. The grid selects one cell at a time, so a row can be selected only while it
    // shows a single cell, a whole column never, and a selection cannot be taken back.
    bool selectRow(int row) override
    {
        const Shape shape(*grid());
        if (row < 0 || row >= shape.rows() || shape.columns() != 1 ||
            grid()->selectionMode() == QAbstractItemView::NoSelection) {
            return false;
        }
        grid()->setCurrentIndex(grid()->model()->index(row, shape.modelColumn(0), grid()->rootIndex()));
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // Changed data leaves every row and column where it was, so the interfaces still fit. Any
        // other change can move or remove cells, and all are dropped, to be made again on demand.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) {
            forgetParts();
        }
    }

private:
    // The constructor takes only a QTableView, so the cast holds.
    QTableView *grid() const { return static_cast<QTableView *>(widget()); }

    QModelIndexList shownSelection() const
    {
        QModelIndexList shown;
        if (grid()->selectionModel()) {
            for (const QModelIndex &index : grid()->selectionModel()->selectedIndexes()) {
                if (!grid()->isColumnHidden(index.column())) {
                    shown.append(index);
                }
            }
        }
        return shown;
    }

    // One interface for each title and cell for as long as it shows the same thing, so that
    // assistive technology holding on to one goes on talking about the same cell. A cell whose
    // row is gone (every open resets the model) is made anew.
    QAccessibleInterface *part(int row, int column) const
    {
        // Row in the upper half, column in the lower. Adding one turns the title row -1 into 0,
        // apart from data row 0: title column 3 has key 3, and row 0, column 3 has (1 << 32) | 3.
        const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column);
        const QModelIndex index = row < 0 ? QModelIndex() : grid()->model()->index(row, column, grid()->rootIndex());
        if (const auto known = m_parts.constFind(key); known != m_parts.cend()) {
            QAccessibleInterface *part = QAccessible::accessibleInterface(*known);
            // The lookup gives null if the interface was deleted elsewhere. Keys with a row of 0
            // or more hold only DataCells, which makes the cast valid; a cell is reused only while
            // its own index still equals the one asked for.
            if (part && (row < 0 || static_cast<DataCell *>(part)->index() == index)) {
                return part;
            }
            // The old interface goes before its id is overwritten, or nothing here could delete it
            // later.
            QAccessible::deleteAccessibleInterface(*known);
            m_parts.remove(key);
        }
        QAccessibleInterface *part =
            row < 0 ? static_cast<QAccessibleInterface *>(new TitleCell(grid(), column)) : new DataCell(grid(), index);
        // Registering hands the interface to QAccessible, which owns it from then on. The id is
        // kept instead of a pointer, so that a deleted one is noticed at the next lookup.
        m_parts.insert(key, QAccessible::registerAccessibleInterface(part));
        return part;
    }

    void forgetParts()
    {
        for (const QAccessible::Id id : std::as_const(m_parts)) {
            QAccessible::deleteAccessibleInterface(id);
        }
        m_parts.clear();
    }

    // Mutable because const calls such as child() and cellAt() fill it through part().
    mutable QHash<quint64, QAccessible::Id> m_parts;
};

} // namespace

// Has the form of a QAccessible interface factory: null means the object is not handled here,
// which lets Qt try other factories or a base class's name. The widget check comes before the cast
// to QTableView.
QAccessibleInterface *accessibleGrid(const QString &className, QObject *object)
{
    if (className != QLatin1String(DataGrid::staticMetaObject.className()) || !object || !object->isWidgetType()) {
        return nullptr;
    }
    return new GridAccessible(static_cast<QTableView *>(object));
}

int accessibleChildIndex(const QTableView &grid, const QModelIndex &index)
{
    // An invalid index has row -1, which childIndex would take for the title row. An index from
    // another model could name a row and column that exist here but mean a different cell.
    if (!index.isValid() || index.model() != grid.model()) {
        return -1;
    }
    return Shape(grid).childIndex(index.row(), index.column());
}

} // namespace verdanth::lookup
