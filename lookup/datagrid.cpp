#include "lookup/datagrid.h"

#include "data/listquery.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace verdanth::lookup {

RecordIndicator::RecordIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(18);
    setDefaultSectionSize(18);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(12);
}

QSize RecordIndicator::sizeHint() const
{
    // The width is fixed; the base class would measure the first and last hundred rows' headers
    // for it after every reset and every move of the current record.
    return {width(), defaultSectionSize()};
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
    verticalHeader()->setMinimumSectionSize(18);
    // clicked() is emitted only for a press and release on the same data cell: header and
    // indicator clicks and the end of a column resize never get here.
    connect(this, &QAbstractItemView::clicked, this, &DataGrid::cellClicked);
}

void DataGrid::setDataSet(data::ListQuery *query)
{
    m_query = query;
    setModel(query);
    connect(query, &data::ListQuery::currentRowChanged, this, &DataGrid::followRecord);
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
    QTableView::currentChanged(current, previous);
    if (m_query && current.isValid()) {
        m_query->setCurrentRow(current.row());
    }
    verticalHeader()->viewport()->update();
}

void DataGrid::followRecord(int row)
{
    if (row < 0 || !model() || row == currentIndex().row()) {
        verticalHeader()->viewport()->update();
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    for (int c = 0; isColumnHidden(column) && c < model()->columnCount(); ++c) {
        column = c;
    }
    const QModelIndex target = model()->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

} // namespace verdanth::lookup
