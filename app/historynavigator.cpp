#include "app/historynavigator.h"

#include "app/datagrid.h"
#include "app/detailview.h"
#include "app/notice.h"
#include "app/statusline.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWindow>

namespace verdanth::app {

namespace {

// Which way an event of the window asks to go: -1 or +1 for the keys and buttons, else 0.
int direction(const QEvent &event)
{
    if (event.type() == QEvent::KeyPress) {
        const auto &key = static_cast<const QKeyEvent &>(event);
        // The keypad's arrows are the same keys with the keypad's flag.
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) {
            return 0;
        }
        return key.key() == Qt::Key_Left ? -1 : key.key() == Qt::Key_Right ? +1 : 0;
    }
    if (event.type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<const QMouseEvent &>(event).button();
        return button == Qt::BackButton ? -1 : button == Qt::ForwardButton ? +1 : 0;
    }
    return 0;
}

bool isStepButton(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<const QMouseEvent &>(event).button();
        return button == Qt::BackButton || button == Qt::ForwardButton;
    }
    default:
        return false;
    }
}

} // namespace

HistoryNavigator::HistoryNavigator(QWidget &window, lookup::Lookup &lookup, const Controls &controls)
    : QObject(&window), m_window(window), m_lookup(lookup), m_controls(controls), m_notice(new Notice(&controls.status))
{
    setObjectName(QStringLiteral("History"));
    m_notice->setObjectName(QStringLiteral("HistoryNotice"));
    // The window's own events come first, before Qt gives the focus to the control under a button
    // pressed or hands a key to the focused one; a modal box keeps them from the window.
    qApp->installEventFilter(this);
}

void HistoryNavigator::read(int row)
{
    if (row >= 0 && row < m_lookup.titles()->rowCount()) {
        m_history.read(m_lookup.titles()->idAt(row));
    }
}

bool HistoryNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window.windowHandle()) {
        return false;
    }
    if (const int to = direction(*event); to != 0) {
        Q_EMIT asked(to);
        return true;
    }
    // A step button's release and second press are the step's too: no control gets a release of
    // a press it never had, or a double click.
    return isStepButton(*event);
}

bool HistoryNavigator::go(int direction)
{
    const lookup::Step *next = m_history.neighbour(direction);
    if (next == nullptr) {
        return false;
    }
    const lookup::Step step = *next;
    const lookup::Listing &listing = step.listing;
    for (int page = 0; page < m_controls.pages.count(); ++page) {
        if (m_controls.pages.widget(page)->isAncestorOf(&m_controls.grid)) {
            m_controls.pages.setCurrentIndex(page);
        }
    }
    if (listing.source == lookup::Listing::Source::Category) {
        // Written back by the program, the category is no pick of the user's: its own search would
        // be a second statement and a second status line.
        const QSignalBlocker quiet(m_controls.categories);
        m_controls.categories.setEditText(listing.keyword);
    }
    if (listing.source != lookup::Listing::Source::Refresh) {
        m_controls.searchBox.setText(listing.keyword);
    }
    const int count = lookup::relist(m_lookup, listing);
    // The list is the step's now, whatever follows: a click in it is a step from there.
    m_history.moveTo(direction);
    const int row = lookup::rowOfId(*m_lookup.titles(), step.id);
    const QModelIndex cell = m_lookup.titles()->index(row, 0);
    if (cell.isValid()) {
        m_controls.grid.setCurrentIndex(cell);
        m_controls.grid.scrollTo(cell);
    }
    m_controls.detail.showPrescription(m_lookup.prescription(row));
    m_controls.status.report(lookup::listingStatus(listing, count));
    // With the focus in the list, the row made current is announced already.
    if (cell.isValid() && !m_controls.grid.hasFocus()) {
        m_notice->tell(cell.data().toString());
    }
    return true;
}

} // namespace verdanth::app
