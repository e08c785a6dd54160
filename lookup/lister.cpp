/*
 * Runs the list's statements through one shared query and reports the row counts on the status
 * line. Each action replaces the statement, opens it and then reads the count; those that fill the
 * list finish with setupColumns(). m_activeKeyword is set only while the rows come from a search
 * that found something.
 */
#include "lookup/lister.h"

#include "data/listquery.h"
#include "lookup/statusline.h"
#include "lookup/texts.h"

#include <QTableView>

namespace verdanth::lookup {

Lister::Lister(data::ListQuery &query, QTableView &grid, StatusLine &statusLine, Inform inform)
    : m_query(query), m_grid(grid), m_statusLine(statusLine), m_inform(std::move(inform))
{}

void Lister::setupColumns()
{
    m_grid.setColumnHidden(idColumn, true);
    m_grid.setColumnHidden(contentColumn, true);
    m_grid.setColumnWidth(titleColumn, 300);
    // Keep the cursor on the visible column, or the arrow keys start from a hidden one.
    const QModelIndex current = m_grid.currentIndex();
    if (current.isValid() && m_grid.isColumnHidden(current.column())) {
        m_grid.setCurrentIndex(current.sibling(current.row(), titleColumn));
    }
}

void Lister::welcome()
{
    m_statusLine.setText(welcomeStatus());
}

void Lister::countWholeTable()
{
    m_query.replaceStatement(wholeTableStatement());
    m_query.open();
    m_statusLine.report(countStatus(m_query.recordCount()));
}

void Lister::list()
{
    m_activeKeyword.clear();
    m_query.replaceStatement(listStatement());
    m_query.open();
    setupColumns();
    m_statusLine.report(countStatus(m_query.recordCount()));
}

void Lister::search(const QString &keyword)
{
    // Returns before the query is touched, so the present rows and their active keyword stay.
    if (keyword.isEmpty()) {
        m_inform(QStringLiteral("请输入搜索关键词！"));
        return;
    }
    // Cleared first: if the open fails, the rows are no longer the last search's.
    m_activeKeyword.clear();
    m_query.replaceStatement(searchStatement());
    // The keyword travels as a bound value, never as part of the statement's text.
    m_query.bindValue(searchPlaceholder(), searchPattern(keyword));
    m_query.open();
    // Reported before the fallback below reopens the query, so an empty search shows 0 and not the
    // whole table's count.
    m_statusLine.report(searchStatus(keyword, m_query.recordCount()));
    if (m_query.eof()) {
        m_inform(QStringLiteral("对不起没有找到相关信息！请重新输入关键词"));
        m_query.replaceStatement(wholeTableStatement());
        m_query.open();
    } else {
        m_activeKeyword = keyword;
    }
    setupColumns();
}

} // namespace verdanth::lookup
