#pragma once

#include <QHeaderView>
#include <QTableView>

class QWheelEvent;

namespace verdanth::app {

// The list row a wheel event moves to: +1 (turned toward the user), -1 (away), or 0 for an
// event with no vertical movement, which is no wheel turn and goes on to the grid.
int wheelStep(const QWheelEvent &event);

// The vertical header of the list grid: a narrow record-indicator column that marks the
// current record with a triangle, as a data grid does, instead of row numbers.
class RecordIndicator : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordIndicator)

public:
    explicit RecordIndicator(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// The list grid: read-only, title row, record indicator, grid lines, a column the user can widen
// (300 px again after every new result), Tab moving between cells and leaving the list past
// either end. Its current row is the current record: the first row of every new result, moved by
// the keys, the clicks and the wheel.
class DataGrid : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataGrid)

public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Moves the current row by `step` rows, stopping at the first or last.
    void stepCurrentRow(int step);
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

private:
    void makeCurrent(int row);
    // Whether no cell follows this one in the direction given (+1 forward, -1 back).
    bool isLastCell(const QModelIndex &index, int direction) const;
};

} // namespace verdanth::app
