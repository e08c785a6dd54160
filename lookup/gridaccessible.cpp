#include "lookup/gridaccessible.h"

#include "lookup/datagrid.h"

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

// The table the grid shows: the model's columns that are not hidden, in the order shown, and the
// title row unless its header is hidden. Worked out afresh for every question, since the columns
// are hidden and shown again after every open.
class Shape
{
public:
    explicit Shape(const QTableView &grid) : m_titled(!grid.horizontalHeader()->isHidden())
    {
        if (!grid.model()) {
            return;
        }
        m_rows = grid.model()->rowCount(grid.rootIndex());
        const QHeaderView *header = grid.horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!header->isSectionHidden(column)) {
                m_columns.append(column);
            }
        }
    }

    int rows() const { return m_rows; }
    int columns() const { return int(m_columns.size()); }
    int children() const { return (m_rows + titleRows()) * columns(); }
    // The model column shown as `column`, or -1.
    int modelColumn(int column) const { return m_columns.value(column, -1); }
    // Where the model column `column` is shown, or -1 when it is hidden.
    int shownColumn(int column) const { return int(m_columns.indexOf(column)); }

    // The child at `index`: its model row (-1 for the title row) and model column.
    bool place(int index, int &row, int &column) const
    {
        if (index < 0 || index >= children()) {
            return false;
        }
        row = index / columns() - titleRows();
        column = m_columns.at(index % columns());
        return true;
    }

    // The child that shows model row `row` (-1 for the title row) of model column `column`, or -1.
    int childIndex(int row, int column) const
    {
        const int shown = shownColumn(column);
        if (shown < 0 || row < -titleRows() || row >= m_rows) {
            return -1;
        }
        return (row + titleRows()) * columns() + shown;
    }

private:
    int titleRows() const { return m_titled ? 1 : 0; }

    bool m_titled;
    int m_rows = 0;
    QList<int> m_columns;
};

// What a title and a cell have in common: they live in the grid, have no children and no
// object of their own, and take no text, since the grid is read-only.
class GridPart : public QAccessibleInterface
{
public:
    explicit GridPart(QTableView *grid) : m_grid(grid) {}

    QTableView *grid() const { return m_grid; }

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    QPointer<QTableView> m_grid;
};

class TitleCell : public GridPart
{
public:
    TitleCell(QTableView *grid, int column) : GridPart(grid), m_column(column) {}

    int column() const { return m_column; }

    bool isValid() const override
    {
        return m_grid && m_grid->model() && m_column < m_grid->model()->columnCount(m_grid->rootIndex());
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        return m_grid->model()->headerData(m_column, Qt::Horizontal).toString();
    }
    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QHeaderView *header = m_grid->horizontalHeader();
        const QPoint topLeft = header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
        return {topLeft, QSize(header->sectionSize(m_column), header->viewport()->height())};
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_grid->horizontalHeader()->isVisible();
        return state;
    }

private:
    int m_column;
};

class DataCell : public GridPart, public QAccessibleTableCellInterface
{
public:
    DataCell(QTableView *grid, const QModelIndex &index) : GridPart(grid), m_index(index) {}

    const QPersistentModelIndex &index() const { return m_index; }

    bool isValid() const override { return m_grid && m_index.isValid() && m_index.model() == m_grid->model(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name: {
            const QVariant spoken = m_index.data(Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString() : m_index.data(Qt::DisplayRole).toString();
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect cell = m_grid->visualRect(m_index);
        return {m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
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
        state.editable =
            flags.testFlag(Qt::ItemIsEditable) && m_grid->editTriggers() != QAbstractItemView::NoEditTriggers;
        // A row scrolled out of the grid is still in the list, just not on screen.
        state.offscreen = !m_grid->viewport()->rect().intersects(m_grid->visualRect(m_index));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        QAccessibleInterface *grid = parent();
        const int title = isValid() ? Shape(*m_grid).childIndex(-1, m_index.column()) : -1;
        if (!grid || title < 0) {
            return {};
        }
        return {grid->child(title)};
    }
    // The record indicator, the only row header, is not shown to assistive technology.
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return isValid() ? Shape(*m_grid).shownColumn(m_index.column()) : -1; }
    int rowIndex() const override { return isValid() ? m_index.row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPersistentModelIndex m_index;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(QTableView *grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridAccessible() override { forgetParts(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) {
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
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) {
            forgetParts();
        }
    }

private:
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
        const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column);
        const QModelIndex index = row < 0 ? QModelIndex() : grid()->model()->index(row, column, grid()->rootIndex());
        if (const auto known = m_parts.constFind(key); known != m_parts.cend()) {
            QAccessibleInterface *part = QAccessible::accessibleInterface(*known);
            if (part && (row < 0 || static_cast<DataCell *>(part)->index() == index)) {
                return part;
            }
            QAccessible::deleteAccessibleInterface(*known);
            m_parts.remove(key);
        }
        QAccessibleInterface *part =
            row < 0 ? static_cast<QAccessibleInterface *>(new TitleCell(grid(), column)) : new DataCell(grid(), index);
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

    mutable QHash<quint64, QAccessible::Id> m_parts;
};

} // namespace

QAccessibleInterface *accessibleGrid(const QString &className, QObject *object)
{
    if (className != QLatin1String(DataGrid::staticMetaObject.className()) || !object || !object->isWidgetType()) {
        return nullptr;
    }
    return new GridAccessible(static_cast<QTableView *>(object));
}

int accessibleChildIndex(const QTableView &grid, const QModelIndex &index)
{
    if (!index.isValid() || index.model() != grid.model()) {
        return -1;
    }
    return Shape(grid).childIndex(index.row(), index.column());
}

} // namespace verdanth::lookup
