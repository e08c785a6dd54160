/*
 * Feeds a plain list of names to Qt's views through the model interface. A reset swaps the whole
 * list between the begin and end calls, so attached views drop their old indexes and ask again.
 */
#include "lookup/suggestionlist.h"

namespace verdanth::lookup {

SuggestionList::SuggestionList(QObject *parent) : QAbstractListModel(parent) {}

void SuggestionList::reset(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

int SuggestionList::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a name, which has no rows beneath it.
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant SuggestionList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size()) {
        return {};
    }
    // The completer reads its EditRole; a screen reader hears the DisplayRole.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole) {
        return m_names.at(index.row());
    }
    return {};
}

Qt::ItemFlags SuggestionList::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace verdanth::lookup
