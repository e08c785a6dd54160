#include "data/statement.h"

#include "data/error.h"
#include "data/textblock.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <sqlite3.h>

namespace verdanth::data {

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail();
    }
    if (!m_stmt) {
        // Only blanks or comments: the engine compiles nothing, and the driver refuses it too.
        throw Error(QStringLiteral("语句为空"));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::fail() const
{
    throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void Statement::bind(const std::vector<std::pair<QString, QString>> &values)
{
    const int parameters = sqlite3_bind_parameter_count(m_stmt);
    for (int p = 1; p <= parameters; ++p) {
        const char *name = sqlite3_bind_parameter_name(m_stmt, p);
        if (!name) {
            throw Error(QStringLiteral("语句的第 %1 个参数没有名字").arg(p));
        }
        // The last value given for the name, as the driver takes it.
        const auto found = std::find_if(values.rbegin(), values.rend(),
                                        [&](const auto &value) { return value.first == QLatin1String(name); });
        if (found == values.rend()) {
            continue;
        }
        const QByteArray bytes = found->second.toUtf8();
        const int rc = found->second.isNull() ? sqlite3_bind_null(m_stmt, p)
                                              : sqlite3_bind_text(m_stmt, p, bytes.constData(),
                                                                  static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            fail();
        }
    }
}

bool Statement::step()
{
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail();
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

void Statement::appendText(int column, TextBlock &to) const
{
    // Read through the value calls, which skip the checks each column call repeats. The value is
    // one the engine calls unprotected, which matters only to a connection shared by threads.
    sqlite3_value *value = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER: {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(value)).ptr;
        to.append(digits, static_cast<std::size_t>(end - digits));
        break;
    }
    case SQLITE_FLOAT: {
        const QByteArray number =
            QLocale::c().toString(sqlite3_value_double(value), 'g', QLocale::FloatingPointShortest).toLatin1();
        to.append(number.constData(), static_cast<std::size_t>(number.size()));
        break;
    }
    default:
        // Text as it is stored, UTF-8 in this program's files, or a blob's bytes. The pointer is
        // taken first, as the engine asks; an empty value may have none.
        if (const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value))) {
            to.append(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        }
    }
}

} // namespace verdanth::data
