#pragma once

#include "lookup/detail.h"
#include "lookup/statements.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace verdanth::data {
class Database;
class WorkingCopy;
} // namespace verdanth::data

namespace verdanth::lookup {

class Suggestions;
class TitleList;

// The status line's design-time notice, and what the listing and the search write there.
QString welcomeStatus();
QString countStatus(int count);
QString searchStatus(const QString &keyword, int count);

// Whether the category box's text runs a search: not empty and not its prompt.
bool isCategory(const QString &text);
QString categoryPrompt();

// The window's lookup: the run's working copy and the connection to it, and the list it fills
// (the whole table, a keyword search, a category), with each result's 编号 and 标题. It touches
// no widget: each action gives back its count, which the window reports on the status line, and
// the window shows the messages. Every action raises verdanth::Error.
class Lookup : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Lookup)

public:
    explicit Lookup(QObject *parent = nullptr);
    ~Lookup() override;

    // The start-up's steps from writing the working copy to the first count: the copy written,
    // the whole table opened and counted.
    int start();
    int list();
    int search(const QString &keyword);
    // The whole table, listed after a fruitless search.
    void listWholeTable();
    // The 内容 of the listed row, read from the working copy; empty for no row.
    QString content(int row);
    // The listed row's 标题 and 内容 with the active keyword; empty for no row.
    Prescription prescription(int row);
    // The keyword behind the rows listed now, which the detail view marks; empty after the list
    // action or a fruitless search, when the whole table is listed.
    const QString &activeKeyword() const { return m_activeKeyword; }
    // The names suggested for what the search box holds (suggest.h); none while no working copy
    // has been written.
    QStringList suggest(const QString &typed);
    // Reads the names the suggestions match before the first is asked for.
    void prepareSuggestions();
    // The shut-down: closes the connection, then deletes the working copy this run wrote;
    // failures are ignored.
    void close();

    TitleList *titles() const { return m_titles; }

private:
    // Made on the first call, none while no working copy has been written.
    Suggestions *suggestions();
    const data::Database &database();
    // Replaces the list with the statement's result, and the active keyword with `keyword` where
    // it found rows; returns its row count.
    int open(const QString &statement, const QString &keyword = QString());

    TitleList *m_titles;
    std::unique_ptr<data::WorkingCopy> m_workingCopy;
    std::unique_ptr<data::Database> m_database;
    // Made on the first suggestion, so the start-up does not pay for the name index.
    std::unique_ptr<Suggestions> m_suggestions;
    QString m_activeKeyword;
};

} // namespace verdanth::lookup
