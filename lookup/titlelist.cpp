/*
 * Presents a result as a one-column, read-only table for Qt's views. A reset replaces header and
 * rows together, so a view never pairs one result's title with another's rows; the other methods
 * only read what it left.
 */
#include "lookup/titlelist.h"

namespace verdanth::lookup {

TitleList::TitleList(QObject *parent) : QAbstractTableModel(parent) {}

void TitleList::reset(const QString &header, std::vector<Row> rows)
{
    beginResetModel();
    m_header = header;
    m_rows = std::move(rows);
    endResetModel();
}

int TitleList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TitleList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TitleList::data(const QModelIndex &index, int role) const
{
    // checkIndex also turns away an index of another model or one past the last row, which the
    // unchecked access below relies on.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    return m_rows[static_cast<std::size_t>(index.row())].title;
}

QVariant TitleList::headerData(int, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    // Rows are numbered by no text: their header is the record indicator.
    return orientation == Qt::Horizontal ? m_header : QString();
}

Qt::ItemFlags TitleList::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace verdanth::lookup
