#include "listquery.h"

#include "connection.h"
#include "error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace verdanth::data {

ListQuery::ListQuery(Connection &connection, QObject *parent) : QAbstractTableModel(parent), m_connection(connection)
{
    connect(&m_connection, &Connection::aboutToClose, this, &ListQuery::close);
}

void ListQuery::replaceStatement(const QString &statement)
{
    close();
    m_statement = statement;
    m_bindings.clear();
}

namespace {

// The engine keeps text as UTF-8, which has no form for an unpaired surrogate: handed one, it
// fuses it with the next code unit into some other character, which may then match (a lone
// U+D840 before U+0400 finds U+20000). It goes as U+FFFD, as any UTF-16 to UTF-8 conversion
// makes it; a text read back never holds an unpaired surrogate.
QString wellFormed(const QString &value)
{
    QString result = value;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            result[i] = QChar::ReplacementCharacter;
        }
    }
    return result;
}

} // namespace

void ListQuery::bindValue(const QString &placeholder, const QString &value)
{
    m_bindings.emplace_back(QLatin1Char(':') + placeholder, wellFormed(value));
}

void ListQuery::open()
{
    close();
    m_connection.ensureOpen();
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(m_statement)) {
        throw Error(query.lastError().text());
    }
    for (const auto &[placeholder, value] : m_bindings) {
        query.bindValue(placeholder, value);
    }
    if (!query.exec()) {
        throw Error(query.lastError().text());
    }
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i) {
        fields << record.fieldName(i);
    }
    std::vector<QString> cells;
    int rows = 0;
    while (query.next()) {
        for (int i = 0; i < fields.size(); ++i) {
            cells.push_back(query.value(i).toString());
        }
        ++rows;
    }
    if (query.lastError().isValid()) {
        throw Error(query.lastError().text());
    }

    beginResetModel();
    m_fields = std::move(fields);
    m_cells = std::move(cells);
    m_rows = rows;
    m_current = rows > 0 ? 0 : -1;
    m_open = true;
    endResetModel();
    Q_EMIT currentRowChanged(m_current);
}

void ListQuery::close()
{
    if (!m_open) {
        return;
    }
    beginResetModel();
    m_open = false;
    m_fields.clear();
    m_cells.clear();
    m_rows = 0;
    m_current = -1;
    endResetModel();
    Q_EMIT currentRowChanged(m_current);
}

void ListQuery::requireOpen() const
{
    if (!m_open) {
        throw Error(QStringLiteral("无法在已关闭的数据集上执行此操作"));
    }
}

int ListQuery::recordCount() const
{
    requireOpen();
    return m_rows;
}

bool ListQuery::eof() const
{
    requireOpen();
    return m_rows == 0;
}

QString ListQuery::fieldText(int field) const
{
    requireOpen();
    if (field < 0 || field >= m_fields.size()) {
        throw Error(QStringLiteral("字段 %1 不存在").arg(field));
    }
    return m_current >= 0 ? cell(m_current, field) : QString();
}

void ListQuery::moveBy(int delta)
{
    requireOpen();
    setCurrentRow(qBound(0, m_current + delta, m_rows - 1));
}

void ListQuery::setCurrentRow(int row)
{
    if (!m_open || row < 0 || row >= m_rows || row == m_current) {
        return;
    }
    const int previous = m_current;
    m_current = row;
    // The record indicator lives in the vertical header: repaint the two rows it moves between.
    Q_EMIT headerDataChanged(Qt::Vertical, qMin(previous, row), qMax(previous, row));
    Q_EMIT currentRowChanged(row);
}

int ListQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ListQuery::columnCount(const QModelIndex &parent) const
{
    // Never opened: one blank, untitled column, as a data grid shows with no data set.
    return parent.isValid() ? 0 : (m_open ? static_cast<int>(m_fields.size()) : 1);
}

QVariant ListQuery::data(const QModelIndex &index, int role) const
{
    if (!m_open || !index.isValid() || index.row() >= m_rows || index.column() >= m_fields.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return cell(index.row(), index.column());
    }
    return {};
}

QVariant ListQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return m_open && section < m_fields.size() ? m_fields.at(section) : QString();
    }
    return QString();
}

Qt::ItemFlags ListQuery::flags(const QModelIndex &index) const
{
    // Read-only: an edit would reach only the working copy, which is thrown away at exit.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace verdanth::data
