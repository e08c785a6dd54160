#include "lookup/lookup.h"

#include "data/collection.h"
#include "data/error.h"
#include "data/sqlite.h"
#include "data/workingcopy.h"
#include "lookup/datagrid.h"
#include "lookup/detail.h"
#include "lookup/statusline.h"
#include "lookup/suggest.h"
#include "lookup/texts.h"
#include "lookup/titlelist.h"

#include <vector>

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

namespace {

// Every statement above gives 编号 and 标题 first, as table data holds them.
constexpr int idColumn = 0;
constexpr int titleColumn = 1;

// The one row shown in the detail box. 编号 is the table's key (the collection tool refuses a
// collection where it is not).
QString contentStatement()
{
    return QStringLiteral("Select 内容 from data where 编号 = :id");
}

} // namespace

Lookup::Lookup(DataGrid &grid, StatusLine &statusLine, Inform inform, QObject *parent)
    : QObject(parent), m_grid(grid), m_statusLine(statusLine), m_inform(std::move(inform)),
      m_titles(new TitleList(this))
{
    // The working copy is written from the embedded collection's resource, which nothing would
    // pull in from its static library without this.
    data::registerCollection();
    setObjectName(QStringLiteral("ADOConnection1"));
    m_titles->setObjectName(QStringLiteral("ADOQuery1"));
    m_grid.setModel(m_titles);
    m_statusLine.setText(welcomeStatus());
}

Lookup::~Lookup() = default;

const data::Database &Lookup::database()
{
    if (!m_database) {
        if (!m_workingCopy) {
            throw Error(QStringLiteral("数据库连接尚未设置"));
        }
        // The directory is resolved again: it is the one the copy was just written to.
        m_database = std::make_unique<data::Database>(data::workingCopyPath());
    }
    return *m_database;
}

void Lookup::start()
{
    m_workingCopy = std::make_unique<data::WorkingCopy>();
    // The whole table is opened and counted; its rows are never shown, since the list action
    // replaces them at once, so none of their text is kept.
    data::Statement whole(database(), wholeTableStatement());
    int rows = 0;
    while (whole.step()) {
        ++rows;
    }
    m_statusLine.report(countStatus(rows));
    list();
}

int Lookup::open(const QString &sql, const QString &keyword)
{
    std::vector<TitleList::Row> rows;
    QString header;
    try {
        data::Statement statement(database(), sql);
        if (!keyword.isNull()) {
            statement.bind(":keyword", searchPattern(keyword));
        }
        header = statement.columnName(titleColumn);
        while (statement.step()) {
            rows.push_back({statement.integer(idColumn), statement.text(titleColumn)});
        }
    } catch (...) {
        // Whatever was listed before is no longer the result: the list is left empty.
        m_titles->clear();
        throw;
    }
    m_titles->reset(header, std::move(rows));
    return m_titles->rowCount();
}

void Lookup::list()
{
    m_activeKeyword.clear();
    m_statusLine.report(countStatus(open(listStatement())));
}

void Lookup::search(const QString &keyword)
{
    if (keyword.isEmpty()) {
        m_inform(QStringLiteral("请输入搜索关键词！"));
        return;
    }
    // Cleared first: if the open fails, the rows are no longer the last search's.
    m_activeKeyword.clear();
    const int found = open(searchStatement(), keyword);
    m_statusLine.report(searchStatus(keyword, found));
    if (found == 0) {
        m_inform(QStringLiteral("对不起没有找到相关信息！请重新输入关键词"));
        open(wholeTableStatement());
    } else {
        m_activeKeyword = keyword;
    }
}

void Lookup::showCurrent(QPlainTextEdit &box)
{
    const QModelIndex current = m_grid.currentIndex();
    QString content;
    if (current.isValid()) {
        data::Statement statement(database(), contentStatement());
        statement.bind(":id", m_titles->idAt(current.row()));
        if (statement.step()) {
            content = statement.text(0);
        }
    }
    showDetail(box, content, m_activeKeyword);
}

QStringList Lookup::suggest(const QString &typed)
{
    if (!m_workingCopy) {
        return {};
    }
    if (!m_suggestions) {
        m_suggestions = std::make_unique<Suggestions>(database());
    }
    return m_suggestions->suggest(typed);
}

void Lookup::prepareSuggestions()
{
    if (!m_workingCopy) {
        return;
    }
    if (!m_suggestions) {
        m_suggestions = std::make_unique<Suggestions>(database());
    }
    m_suggestions->prepare();
}

void Lookup::close()
{
    // The connection first: a file still open cannot be deleted on Windows.
    m_suggestions.reset();
    m_database.reset();
    m_workingCopy.reset();
}

} // namespace verdanth::lookup
