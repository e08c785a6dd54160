#pragma once

#include "lookup/lister.h"

#include <QObject>

#include <memory>

class QPlainTextEdit;

namespace verdanth::data {
class Connection;
class ListQuery;
class WorkingCopy;
} // namespace verdanth::data

namespace verdanth::lookup {

class DataGrid;
class StatusLine;

// The window's one door to the collection: the run's connection, working copy and list query,
// and the actions on them. The window hands over the controls they act on; the status line is
// written by the Lister it drives and nowhere else. Every action raises verdanth::Error.
class Session : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Session)

public:
    // Binds the grid to the list query and puts the welcome notice on the status line, which
    // stays there when the start-up fails.
    Session(DataGrid &grid, StatusLine &statusLine, Lister::Inform inform, QObject *parent = nullptr);
    ~Session() override;

    // The start-up's steps from writing the working copy to the list action: the copy written
    // and the connection pointed at it, the whole table opened and counted, then listed.
    void start();
    // The refresh button's listing, and the search button's search.
    void list();
    void search(const QString &keyword);
    // Moves the current record one row by the wheel's step (+1 or -1).
    void moveBy(int step);
    // The current record's 内容 in the detail box, marked for the keyword behind the listing.
    void showCurrent(QPlainTextEdit &box) const;
    // The shut-down: closes the connection and deletes the working copy this run wrote;
    // failures are ignored.
    void close();

    // The data set behind the grid, for tests and benchmarks that read what is listed.
    data::ListQuery &listQuery() const { return *m_query; }

private:
    data::Connection *m_connection;
    data::ListQuery *m_query;
    std::unique_ptr<data::WorkingCopy> m_workingCopy;
    Lister m_lister;
};

} // namespace verdanth::lookup
