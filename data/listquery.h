#pragma once

#include "data/textblock.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <utility>
#include <vector>

namespace verdanth::data {

class Connection;

// The one data set behind the list grid. An open brings the whole result into memory, so the
// record count is exact and moving never touches the database. It is also the grid's model:
// one column per result field, titled with the field's name.
//
// The rows are held as the database's own UTF-8 bytes, one block for the whole result, and a
// cell becomes a QString only when it is read: a listing shows a few dozen 标题 and one 内容 at
// a time, and tens of thousands of QStrings would cost more to make and free than the query.
class ListQuery : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListQuery)

public:
    explicit ListQuery(Connection &connection, QObject *parent = nullptr);

    // Closes the data set and replaces its statement; bound values are dropped.
    void replaceStatement(const QString &statement);
    QString statement() const { return m_statement; }
    // `placeholder` without its colon; ASCII only, as the SQLite driver requires. An unpaired
    // surrogate in `value` goes to the engine as U+FFFD.
    void bindValue(const QString &placeholder, const QString &value);

    // Runs the statement; the current record is the first row. Raises verdanth::Error.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    // These raise verdanth::Error on a closed data set.
    int recordCount() const;
    bool eof() const;
    // Field `field` of the current record; a null, or no current record, reads as empty.
    QString fieldText(int field) const;
    // Moves by +1 or -1 and stops at the first or last row without failure.
    void moveBy(int delta);

    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    QStringList fieldNames() const { return m_fields; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void requireOpen() const;
    QString cell(int row, int field) const;

    Connection &m_connection;
    QString m_statement;
    std::vector<std::pair<QString, QString>> m_bindings;
    QStringList m_fields;
    // Cell i of the result (row by row, field by field) is bytes [m_ends[i - 1], m_ends[i]) of
    // m_text; a null cell is empty.
    TextBlock m_text;
    std::vector<std::size_t> m_ends;
    int m_rows = 0;
    int m_current = -1;
    bool m_open = false;
};

} // namespace verdanth::data
