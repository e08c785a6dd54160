#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPlainTextEdit;

namespace verdanth::data {
class Database;
class WorkingCopy;
} // namespace verdanth::data

namespace verdanth::lookup {

class DataGrid;
class StatusLine;
class Suggestions;
class TitleList;

// The statements the lookup runs on table data. The keyword is bound as :keyword and never
// becomes part of a statement's text.
QString listStatement();       // the refresh button's listing
QString wholeTableStatement(); // the start-up's first open, and the table after a fruitless search
QString searchStatement();     // 标题 tested first, then 内容
// The keyword wrapped in LIKE's match-any wildcard; % and _ inside it keep their meaning.
QString searchPattern(const QString &keyword);

// The window's lookup: the run's working copy and the connection to it, and the three ways of
// filling the list grid (the whole table, a keyword search, a category), each reported on the
// status line. The grid's model holds each result's 编号 and 标题; the current row is the grid's.
// Messages for the user go through `inform`, which shows them and returns once they are
// dismissed, so the steps keep their order around a message. Every action raises verdanth::Error.
class Lookup : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Lookup)

public:
    using Inform = std::function<void(const QString &)>;

    // Binds the grid to the list and puts the welcome notice on the status line, which stays
    // there when the start-up fails.
    Lookup(DataGrid &grid, StatusLine &statusLine, Inform inform, QObject *parent = nullptr);
    ~Lookup() override;

    // The start-up's steps from writing the working copy to the list action: the copy written,
    // the whole table opened and counted, then listed.
    void start();
    void list();
    void search(const QString &keyword);
    // The grid's current row's 内容 in the detail box, read from the working copy and marked for
    // the keyword behind the listing; an empty box when no row is current.
    void showCurrent(QPlainTextEdit &box);
    // The names suggested for what the search box holds (suggest.h); none while no working copy
    // has been written.
    QStringList suggest(const QString &typed);
    // Reads the names the suggestions match before the first is asked for.
    void prepareSuggestions();
    // The shut-down: closes the connection, then deletes the working copy this run wrote;
    // failures are ignored.
    void close();

    const TitleList &titles() const { return *m_titles; }

private:
    const data::Database &database();
    // Replaces the list with the statement's result; returns its row count.
    int open(const QString &statement, const QString &keyword = QString());

    DataGrid &m_grid;
    StatusLine &m_statusLine;
    Inform m_inform;
    TitleList *m_titles;
    std::unique_ptr<data::WorkingCopy> m_workingCopy;
    std::unique_ptr<data::Database> m_database;
    // Made on the first suggestion, so the start-up does not pay for the name index.
    std::unique_ptr<Suggestions> m_suggestions;
    // The keyword behind the rows listed now, which the detail view marks; empty after the list
    // action or a fruitless search, when the whole table is listed.
    QString m_activeKeyword;
};

} // namespace verdanth::lookup
