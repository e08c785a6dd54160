/*
 * Joins the connection, the list query and the working copy, and hands the window's listing
 * actions to the Lister. The constructor only prepares the query and the grid; start then writes
 * the working copy before the first open, since the statements read from it. Later listings and
 * searches reuse the same query, and showCurrent reads whichever record is current in it.
 */
#include "lookup/session.h"

#include "data/collection.h"
#include "data/connection.h"
#include "data/listquery.h"
#include "data/workingcopy.h"
#include "lookup/datagrid.h"
#include "lookup/detail.h"
#include "lookup/statusline.h"
#include "lookup/texts.h"

namespace verdanth::lookup {

Session::Session(DataGrid &grid, StatusLine &statusLine, Lister::Inform inform, QObject *parent)
    : QObject(parent), m_connection(new data::Connection(this)), m_query(new data::ListQuery(*m_connection, this)),
      m_lister(*m_query, grid, statusLine, std::move(inform))
{
    // The working copy is written from the embedded collection's resource, which nothing would
    // pull in from its static library without this.
    data::registerCollection();
    m_connection->setObjectName(QStringLiteral("ADOConnection1"));
    m_query->setObjectName(QStringLiteral("ADOQuery1"));
    m_query->replaceStatement(wholeTableStatement());
    grid.setDataSet(m_query);
    m_lister.welcome();
}

void Session::start()
{
    m_workingCopy = std::make_unique<data::WorkingCopy>(*m_connection);
    m_lister.countWholeTable();
    m_lister.list();
}

void Session::list()
{
    m_lister.list();
}

void Session::search(const QString &keyword)
{
    m_lister.search(keyword);
}

// Members are destroyed before QObject deletes its children, so the working copy goes while the
// connection it was given still exists.
Session::~Session() = default;

void Session::moveBy(int step)
{
    m_query->moveBy(step);
}

void Session::showCurrent(QPlainTextEdit &box) const
{
    showDetail(box, m_query->fieldText(Lister::contentColumn), m_lister.activeKeyword());
}

void Session::close()
{
    // Resetting an empty pointer does nothing, so a second close, or one without a start, has no
    // effect.
    m_workingCopy.reset();
}

} // namespace verdanth::lookup
