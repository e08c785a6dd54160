#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace verdanth::lookup {

// The rows listed, as the list grid shows them: one column, the result's 标题, titled with the
// field's name. Each row keeps its 编号, by which its 内容 is read when it is shown. Read-only:
// an edit would reach only the working copy, which is thrown away at exit.
class TitleList : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleList)

public:
    struct Row
    {
        qint64 id;
        QString title;
    };

    explicit TitleList(QObject *parent = nullptr);

    // A new result: its rows and the name of its title field. No result is no rows and no name:
    // one blank, untitled column, as a data grid shows with no data set.
    void reset(const QString &header, std::vector<Row> rows);

    qint64 idAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)).id; }
    const QString &titleAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)).title; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QString m_header;
    std::vector<Row> m_rows;
};

} // namespace verdanth::lookup
