/*
 * Builds the lookup's SQL texts and the LIKE patterns bound to them, so that typed text reaches
 * the database only as a bound value.
 */
#include "lookup/statements.h"

namespace verdanth::lookup {

QString listStatement()
{
    return QStringLiteral("Select 编号,标题,内容 from data");
}

QString wholeTableStatement()
{
    return QStringLiteral("Select * from data");
}

QString searchStatement()
{
    return QStringLiteral("Select * from data where 标题 like :keyword or 内容 like :keyword");
}

QString searchPattern(const QString &keyword)
{
    return QLatin1Char('%') + keyword + QLatin1Char('%');
}

// A count of 0 would leave the where clause without a condition, so count must be at least 1.
QString wordsStatement(int count)
{
    QString sql = QStringLiteral("Select 标题 from data where ");
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral(":w%1").arg(i);
        if (i > 1) {
            sql += QStringLiteral(" and ");
        }
        // arg replaces both %1 with the same name, so one bound value serves both columns.
        sql += QStringLiteral("(标题 like %1 escape '\\' or 内容 like %1 escape '\\')").arg(name);
    }
    return sql;
}

QString literalPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The escape character is escaped as well, or it would alter the character after it: 5%
        // becomes %5\%%.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return searchPattern(escaped);
}

} // namespace verdanth::lookup
