#include "listquery.h"

#include "connection.h"
#include "error.h"
#include "sqliteaccess.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace verdanth::data {

ListQuery::ListQuery(Connection &connection, QObject *parent) : QAbstractTableModel(parent), m_connection(connection)
{
    connect(&m_connection, &Connection::aboutToClose, this, &ListQuery::close);
    // Rows kept for reuse belong to the connection they were read on.
    connect(&m_connection, &Connection::aboutToClose, this, &ListQuery::dropRetained);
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

// A cell is bytes [start, end) of the result's text; a null cell is empty.
struct ListQuery::Result
{
    QStringList fields;
    QByteArray text;
    std::vector<qsizetype> ends;
    int rows = 0;
    // What decides the rows: the compiled program, the result's names, the bound values, the
    // database's data version. Empty when unknown; such a result is never reused.
    QByteArray signature;

    QString cell(int row, int field) const
    {
        const std::size_t index =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(fields.size()) + static_cast<std::size_t>(field);
        const qsizetype begin = index == 0 ? 0 : ends[index - 1];
        return QString::fromUtf8(text.constData() + begin, ends[index] - begin);
    }
};

namespace {

class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        if (sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

void appendField(QByteArray &to, const char *bytes, int size)
{
    to.append(QByteArray::number(size)).append(':').append(bytes, size);
}

void appendField(QByteArray &to, const QByteArray &bytes)
{
    appendField(to, bytes.constData(), static_cast<int>(bytes.size()));
}

// The program the statement compiles to, without the statement's own text: two statements
// that compile alike read the same rows.
QByteArray programOf(sqlite3 *db, const QString &statement)
{
    Statement explain(db, QStringLiteral("EXPLAIN ") + statement);
    if (!explain.get()) {
        return {};
    }
    QByteArray program;
    while (sqlite3_step(explain.get()) == SQLITE_ROW) {
        const auto *opcode = reinterpret_cast<const char *>(sqlite3_column_text(explain.get(), 1));
        const bool init = opcode && qstrcmp(opcode, "Init") == 0;
        for (int c = 1; c <= 6; ++c) {
            if (c == 5 && init) {
                continue; // the statement's text
            }
            appendField(program, reinterpret_cast<const char *>(sqlite3_column_text(explain.get(), c)),
                        sqlite3_column_bytes(explain.get(), c));
        }
    }
    return sqlite3_reset(explain.get()) == SQLITE_OK ? program : QByteArray();
}

unsigned dataVersion(sqlite3 *db)
{
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

} // namespace

QString ListQuery::cell(int row, int field) const
{
    return m_result->cell(row, field);
}

void ListQuery::dropRetained()
{
    m_retained.reset();
}

// Reads through SQLite itself, on the driver's connection. Gives nullptr when it cannot read
// the statement as the driver would (a failure, placeholders it does not bind): the driver then
// runs it and reports in its own words.
std::shared_ptr<const ListQuery::Result> ListQuery::readDirect()
{
    sqlite3 *db = sqliteHandle(m_connection.database());
    if (!db) {
        return nullptr;
    }
    Statement statement(db, m_statement);
    sqlite3_stmt *stmt = statement.get();
    if (!stmt) {
        return nullptr;
    }
    const int parameters = sqlite3_bind_parameter_count(stmt);
    std::vector<bool> used(m_bindings.size(), false);
    QByteArray values;
    for (int p = 1; p <= parameters; ++p) {
        const char *name = sqlite3_bind_parameter_name(stmt, p);
        if (!name) {
            return nullptr;
        }
        // A placeholder bound twice takes its last value, as the driver does.
        std::size_t found = m_bindings.size();
        for (std::size_t b = 0; b < m_bindings.size(); ++b) {
            if (m_bindings[b].first == QLatin1String(name)) {
                found = b;
                used[b] = true;
            }
        }
        if (found == m_bindings.size()) {
            return nullptr;
        }
        const QString &value = m_bindings[found].second;
        // The driver binds a null string as NULL.
        const int rc = value.isNull() ? sqlite3_bind_null(stmt, p)
                                      : sqlite3_bind_text16(stmt, p, value.utf16(), static_cast<int>(value.size() * 2),
                                                            SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            return nullptr;
        }
        appendField(values, value.isNull() ? QByteArray("null") : value.toUtf8());
    }
    if (std::find(used.begin(), used.end(), false) != used.end()) {
        return nullptr;
    }

    const int columns = sqlite3_column_count(stmt);
    auto result = std::make_shared<Result>();
    for (int c = 0; c < columns; ++c) {
        result->fields << QString::fromUtf8(sqlite3_column_name(stmt, c));
    }
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return nullptr;
    }
    // Taken after the first step, inside the statement's read transaction, so it covers the rows.
    const QByteArray program = programOf(db, m_statement);
    if (!program.isEmpty()) {
        QByteArray &signature = result->signature;
        appendField(signature, program);
        for (const QString &field : std::as_const(result->fields)) {
            appendField(signature, field.toUtf8());
        }
        appendField(signature, values);
        appendField(signature, QByteArray::number(dataVersion(db)));
    }
    if (m_retained && !result->signature.isEmpty() && m_retained->signature == result->signature) {
        return m_retained;
    }
    // Not needed any more: free it before the new rows take their room.
    m_retained.reset();

    // Room for as much text as the file holds, taken up front: growing a block of megabytes
    // step by step copies it again and again. Pages never written take no memory, and the block
    // shrinks to what was read at the end.
    sqlite3_file *file = nullptr;
    sqlite3_int64 fileSize = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods &&
        file->pMethods->xFileSize(file, &fileSize) == SQLITE_OK && fileSize > 0) {
        result->text.reserve(static_cast<qsizetype>(fileSize));
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_FLOAT:
                // As the driver's double reads as text.
                result->text.append(QLocale::c()
                                        .toString(sqlite3_column_double(stmt, c), 'g', QLocale::FloatingPointShortest)
                                        .toUtf8());
                break;
            case SQLITE_BLOB:
                result->text.append(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                    sqlite3_column_bytes(stmt, c));
                break;
            default: {
                // Integers read as their decimal text, as the driver's qlonglong does.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                result->text.append(text, sqlite3_column_bytes(stmt, c));
            }
            }
            result->ends.push_back(result->text.size());
        }
        ++result->rows;
    }
    if (rc != SQLITE_DONE) {
        return nullptr;
    }
    result->text.squeeze();
    return result;
}

// The general way, through Qt's API: for a driver other than SQLite, and for the failures, whose
// message is the driver's.
std::shared_ptr<const ListQuery::Result> ListQuery::readThroughDriver()
{
    m_retained.reset();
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
    auto result = std::make_shared<Result>();
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        result->fields << record.fieldName(i);
    }
    while (query.next()) {
        for (int i = 0; i < result->fields.size(); ++i) {
            result->text.append(query.value(i).toString().toUtf8());
            result->ends.push_back(result->text.size());
        }
        ++result->rows;
    }
    if (query.lastError().isValid()) {
        throw Error(query.lastError().text());
    }
    return result;
}

void ListQuery::open()
{
    close();
    m_connection.ensureOpen();
    std::shared_ptr<const Result> result = readDirect();
    if (!result) {
        result = readThroughDriver();
    }

    beginResetModel();
    m_result = std::move(result);
    m_fields = m_result->fields;
    m_rows = m_result->rows;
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
    m_retained = std::move(m_result);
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
