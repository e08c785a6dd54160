#include "data/listquery.h"

#include "data/connection.h"
#include "data/error.h"
#include "data/statement.h"

#include <QFileInfo>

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
// U+D840 before U+0400 finds U+20000), and Qt's own conversion would make it a "?". It goes as
// U+FFFD, as a UTF-16 to UTF-8 conversion that replaces makes it; a text read back never holds
// an unpaired surrogate.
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

QString ListQuery::cell(int row, int field) const
{
    const std::size_t index =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(m_fields.size()) + static_cast<std::size_t>(field);
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return QString::fromUtf8(m_text.data() + begin, static_cast<qsizetype>(m_ends[index] - begin));
}

void ListQuery::open()
{
    close();
    m_connection.ensureOpen();
    Statement statement(m_connection.handle(), m_statement);
    statement.bind(m_bindings);
    QStringList fields;
    const int columns = statement.columnCount();
    for (int c = 0; c < columns; ++c) {
        fields << statement.columnName(c);
    }
    // Closed, the data set shows nothing of what is read here until it is whole. What the last
    // open read goes, its room stays; room for as much text as the file holds is taken at once, as
    // a block of megabytes grown step by step is copied again and again.
    m_text.clear();
    m_ends.clear();
    const std::size_t room = m_text.capacity();
    m_text.reserve(static_cast<std::size_t>(QFileInfo(m_connection.database().databaseName()).size()));
    int rows = 0;
    while (statement.step()) {
        for (int c = 0; c < columns; ++c) {
            statement.appendText(c, m_text);
            m_ends.push_back(m_text.size());
        }
        ++rows;
    }
    // Room taken by this open and left unfilled goes back at once, the rest of a huge page begun
    // included. Room an earlier open filled stays: filled again, it costs no new pages.
    if (m_text.capacity() != room) {
        m_text.releaseUnused();
    }

    beginResetModel();
    m_fields = std::move(fields);
    m_rows = rows;
    m_current = m_rows > 0 ? 0 : -1;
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
