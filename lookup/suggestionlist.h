#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace verdanth::lookup {

// The names the search box suggests, best first, as the completer's popup lists them.
class SuggestionList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionList)

public:
    explicit SuggestionList(QObject *parent = nullptr);

    void reset(QStringList names);
    const QStringList &names() const { return m_names; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_names;
};

} // namespace verdanth::lookup
