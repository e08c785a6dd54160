#include "lookup/lookup.h"

#include "data/error.h"
#include "data/privatefile.h"
#include "data/sqlite.h"
#include "data/workingcopy.h"
#include "lookup/suggest.h"
#include "lookup/titlelist.h"

#include <vector>

namespace verdanth::lookup {

void prepareWorkingCopy()
{
    data::noteMissingDirectories();
}

QString welcomeStatus()
{
    return QStringLiteral("欢迎使用Verdanth查询，数据仅供参考");
}

QString countStatus(int count)
{
    return QStringLiteral("共%1条信息").arg(count);
}

QString searchStatus(const QString &keyword, int count)
{
    // Concatenated, not arg(): a keyword may itself hold "%1".
    return QStringLiteral("关于") + keyword + QStringLiteral("的信息,共搜索到") + QString::number(count) +
           QStringLiteral("条");
}

QString categoryPrompt()
{
    return QStringLiteral("分类查看");
}

bool isCategory(const QString &text)
{
    return !text.isEmpty() && text != categoryPrompt();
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

Lookup::Lookup(QObject *parent) : QObject(parent), m_titles(new TitleList(this))
{
    setObjectName(QStringLiteral("ADOConnection1"));
    m_titles->setObjectName(QStringLiteral("ADOQuery1"));
}

Lookup::~Lookup() = default;

const data::Database &Lookup::database()
{
    if (!m_database) {
        throw Error(QStringLiteral("数据库连接尚未设置"));
    }
    return *m_database;
}

int Lookup::start()
{
    m_workingCopy = std::make_unique<data::WorkingCopy>();
    // The directory is resolved again: it is the one the copy was just written to.
    m_database = std::make_unique<data::Database>(data::workingCopyPath());
    // The whole table is opened and counted; its rows are never shown, since the list action
    // replaces them at once, so none of their text is kept.
    data::Statement whole(database(), wholeTableStatement());
    int rows = 0;
    while (whole.step()) {
        ++rows;
    }
    return rows;
}

int Lookup::open(const QString &sql, const QString &keyword)
{
    // Cleared first: if the open fails, the rows are no longer the last search's.
    m_activeKeyword.clear();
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
        m_titles->reset({}, {});
        throw;
    }
    m_titles->reset(header, std::move(rows));
    if (m_titles->rowCount() > 0) {
        m_activeKeyword = keyword;
    }
    return m_titles->rowCount();
}

int Lookup::list()
{
    return open(listStatement());
}

int Lookup::search(const QString &keyword)
{
    return open(searchStatement(), keyword);
}

void Lookup::listWholeTable()
{
    open(wholeTableStatement());
}

Prescription Lookup::prescription(int row)
{
    if (row < 0 || row >= m_titles->rowCount()) {
        return {};
    }
    data::Statement statement(database(), contentStatement());
    statement.bind(":id", m_titles->idAt(row));
    return {m_titles->titleAt(row), statement.step() ? statement.text(0) : QString(), m_activeKeyword};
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

void Lookup::close()
{
    // The connection first: a file still open cannot be deleted on Windows.
    m_suggestions.reset();
    m_database.reset();
    m_workingCopy.reset();
}

} // namespace verdanth::lookup
