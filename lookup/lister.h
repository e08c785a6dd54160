#pragma once

#include <QString>

#include <functional>

class QTableView;

namespace verdanth::data {
class ListQuery;
}

namespace verdanth::lookup {

class StatusLine;

// The three ways of filling the list: the whole table, a keyword search, a category. Messages
// for the user go through `inform`, which shows them and returns once they are dismissed, so
// the steps keep their order around a message.
class Lister
{
public:
    using Inform = std::function<void(const QString &)>;

    // The list query's columns after every open: 编号, 标题, 内容.
    static constexpr int idColumn = 0;
    static constexpr int titleColumn = 1;
    static constexpr int contentColumn = 2;

    Lister(data::ListQuery &query, QTableView &grid, StatusLine &statusLine, Inform inform);

    // The status line's notice until the start-up has counted the table.
    void welcome();
    // The start-up's first open: the whole table, its count on the status line.
    void countWholeTable();
    void list();
    void search(const QString &keyword);
    // The keyword behind the rows listed now, for the detail view to mark; empty after the
    // list action or a fruitless search, when the whole table is listed.
    QString activeKeyword() const { return m_activeKeyword; }
    // Shows only 标题: hides 编号 and 内容, which stay in the data set for the detail view.
    void setupColumns();

private:
    data::ListQuery &m_query;
    QTableView &m_grid;
    StatusLine &m_statusLine;
    Inform m_inform;
    QString m_activeKeyword;
};

} // namespace verdanth::lookup
