#pragma once

#include <QAccessible>
#include <QHeaderView>
#include <QTableView>

namespace verdanth::data {
class ListQuery;
}

namespace verdanth::lookup {

// The vertical header of the list grid: a narrow record-indicator column that marks the
// current record with a triangle, as a data grid does, instead of row numbers.
class RecordIndicator : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordIndicator)

public:
    explicit RecordIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// The list grid: read-only, title row, record indicator, grid lines, columns the user can
// widen, Tab moving between cells and leaving the list past either end. Its current row and the
// list query's current record are kept the same in both directions. Assistive technology sees only the columns on show
// (gridaccessible.h).
class DataGrid : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataGrid)

public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSet(data::ListQuery *query);
    // The widgets of the grid that receive wheel events: the grid, its cells' viewport, its
    // scroll bars and its headers.
    QList<QWidget *> wheelTargets() const;

Q_SIGNALS:
    // A left-button release over a data cell, after the press made its row current.
    void cellClicked(const QModelIndex &index);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void followRecord(int row);
    // Whether no shown cell follows this one in the direction given (+1 forward, -1 back).
    bool isLastCell(const QModelIndex &index, int direction) const;
    void announce(QAccessible::Event event, const QModelIndex &index);

    data::ListQuery *m_query = nullptr;
};

} // namespace verdanth::lookup
