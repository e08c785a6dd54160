#pragma once

// The parts of the list grid's accessible interface (lookup/gridaccessible.cpp): the table as
// shown, and the interfaces of its titles and cells.
#include <QAccessible>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>

class QTableView;

namespace verdanth::lookup::gridcells {

// The table the grid shows: the model's columns that are not hidden, in the order shown, and the
// title row unless its header is hidden. Worked out afresh for every question, since the columns
// are hidden and shown again after every open.
class Shape
{
public:
    explicit Shape(const QTableView &grid);

    int rows() const { return m_rows; }
    int columns() const { return int(m_columns.size()); }
    int children() const { return (m_rows + titleRows()) * columns(); }
    // The model column shown as `column`, or -1.
    int modelColumn(int column) const { return m_columns.value(column, -1); }
    // Where the model column `column` is shown, or -1 when it is hidden.
    int shownColumn(int column) const { return int(m_columns.indexOf(column)); }

    // The child at `index`: its model row (-1 for the title row) and model column.
    bool place(int index, int &row, int &column) const;
    // The child that shows model row `row` (-1 for the title row) of model column `column`, or -1.
    int childIndex(int row, int column) const;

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
    explicit GridPart(QTableView *grid);

    QTableView *grid() const { return m_grid; }

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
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

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;

private:
    int m_column;
};

class DataCell : public GridPart, public QAccessibleTableCellInterface
{
public:
    DataCell(QTableView *grid, const QModelIndex &index) : GridPart(grid), m_index(index) {}

    const QPersistentModelIndex &index() const { return m_index; }

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    // The record indicator, the only row header, is not shown to assistive technology.
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override { return isValid() ? m_index.row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPersistentModelIndex m_index;
};

} // namespace verdanth::lookup::gridcells
