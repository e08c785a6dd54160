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

// What the working copy needs before the application object exists: which runtime directory was
// missing, so that the one the run had to make goes again with the copy.
void prepareWorkingCopy();

// The status line's design-time notice, and what the listing and the search write there.
QString welcomeStatus();
QString countStatus(int count);
QString searchStatus(const QString &keyword, int count);

// Whether the category box's text runs a search: not empty and not its prompt.
bool isCategory(const QString &text);
QString categoryPrompt();

// The window's lookup: the run's working copy, the connection to it, and the list it fills. It
// touches no widget: each action gives back its count, and the window reports it and shows the
// messages. Every action raises verdanth::Error.
class Lookup : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Lookup)

public:
    explicit Lookup(QObject *parent = nullptr);
    ~Lookup() override;

    // The start-up's steps from writing the working copy to the first count.
    int start();
    int list();
    int search(const QString &keyword);
    // The whole table, listed after a fruitless search.
    void listWholeTable();
    // The listed row's 标题, and its 内容 read from the working copy, with the active keyword;
    // empty for no row.
    Prescription prescription(int row);
    // The keyword behind the rows listed now, which the detail view marks; empty while the whole
    // table is listed.
    const QString &activeKeyword() const { return m_activeKeyword; }
    // The names suggested for what the search box holds; none without a working copy.
    QStringList suggest(const QString &typed);
    // The shut-down: the connection closed, then the working copy deleted; failures are ignored.
    void close();

    TitleList *titles() const { return m_titles; }

private:
    const data::Database &database();
    // The list replaced by the statement's result, found with `keyword`; returns its row count.
    int open(const QString &statement, const QString &keyword = QString());

    TitleList *m_titles;
    std::unique_ptr<data::WorkingCopy> m_workingCopy;
    std::unique_ptr<data::Database> m_database;
    std::unique_ptr<Suggestions> m_suggestions; // made on the first suggestion
    QString m_activeKeyword;
};

} // namespace verdanth::lookup
