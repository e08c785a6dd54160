#include "app/datagrid.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

namespace verdanth::app {

int wheelStep(const QWheelEvent &event)
{
    int vertical = event.angleDelta().y();
    if (vertical == 0) {
        vertical = event.pixelDelta().y();
    }
    if (vertical == 0) {
        return 0;
    }
    return vertical < 0 ? +1 : -1;
}

RecordIndicator::RecordIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(18);
    setDefaultSectionSize(18);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(12);
}

void RecordIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class leaves the painter clipped to nothing; keep our own state for the mark.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const auto *grid = qobject_cast<const QTableView *>(parentWidget());
    if (!grid || !grid->currentIndex().isValid() || grid->currentIndex().row() != logicalIndex) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect).center();
    QPainterPath triangle;
    triangle.moveTo(centre.x() - 2.5, centre.y() - 4.5);
    triangle.lineTo(centre.x() + 2.5, centre.y());
    triangle.lineTo(centre.x() - 2.5, centre.y() + 4.5);
    triangle.closeSubpath();
    painter->fillPath(triangle, palette().color(QPalette::ButtonText));
    painter->restore();
}

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new RecordIndicator(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setDefaultSectionSize(64);
    // clicked() is emitted only for a press and release on the same data cell: header and
    // indicator clicks and the end of a column resize never get here.
    connect(this, &QAbstractItemView::clicked, this, &DataGrid::cellClicked);
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (model) {
        // After the view's own reset, which forgets the current row.
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            setColumnWidth(0, 300);
            makeCurrent(0);
        });
    }
}

void DataGrid::stepCurrentRow(int step)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows > 0) {
        makeCurrent(qBound(0, currentIndex().row() + step, rows - 1));
    }
}

void DataGrid::makeCurrent(int row)
{
    if (!model() || row >= model()->rowCount(rootIndex())) {
        verticalHeader()->viewport()->update();
        return;
    }
    const QModelIndex target = model()->index(row, 0, rootIndex());
    if (target != currentIndex()) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(target);
}

QList<QWidget *> DataGrid::wheelTargets() const
{
    return {const_cast<DataGrid *>(this),
            viewport(),
            verticalScrollBar(),
            horizontalScrollBar(),
            horizontalHeader()->viewport(),
            verticalHeader()->viewport()};
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A screen reader moves its attention to whatever it is told has the focus, and QTableView
    // tells it of every new current cell: a search run from the button or the category box moves
    // the current row, and the keyboard stays where it was.
    if (hasFocus()) {
        QTableView::currentChanged(current, previous);
    } else {
        QAbstractItemView::currentChanged(current, previous);
    }
    verticalHeader()->viewport()->update();
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab moves between the cells, and past the last one (Shift+Tab before the first) it leaves
    // the list, as in Qt's other item views: QTableView would wrap round, and a keyboard user
    // could never reach the rest of the window.
    const QModelIndex current = currentIndex();
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && current.isValid() && model() &&
        isLastCell(current, cursorAction == MoveNext ? +1 : -1)) {
        return current;
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

bool DataGrid::isLastCell(const QModelIndex &index, int direction) const
{
    const int column = index.column() + direction;
    if (column >= 0 && column < model()->columnCount(rootIndex())) {
        return false;
    }
    return direction > 0 ? index.row() == model()->rowCount(rootIndex()) - 1 : index.row() == 0;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab leaves the list from any cell, as it leaves Qt's text boxes that take Tab.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        const bool forward = event->key() == Qt::Key_Tab && !event->modifiers().testFlag(Qt::ShiftModifier);
        QWidget::focusNextPrevChild(forward);
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace verdanth::app
