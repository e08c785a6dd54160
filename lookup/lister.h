#pragma once

#include <QString>

#include <functional>

class QLabel;
class QTableView;

namespace verdanth::data {
class ListQuery;
}

namespace verdanth::lookup {

// The three ways of filling the list: the whole table, a keyword search, a category. Messages
// for the user go through `inform`, which shows them and returns once they are dismissed, so
// the steps keep their order around a message.
class Lister
{
public:
    using Inform = std::function<void(const QString &)>;

    Lister(data::ListQuery &query, QTableView &grid, QLabel &statusLine, Inform inform);

    void list();
    void search(const QString &keyword);
    // Shows only 标题: hides 编号 and 内容, which stay in the data set for the detail view.
    void setupColumns();

private:
    data::ListQuery &m_query;
    QTableView &m_grid;
    QLabel &m_statusLine;
    Inform m_inform;
};

} // namespace verdanth::lookup
