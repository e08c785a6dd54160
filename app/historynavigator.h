#pragma once

#include "lookup/history.h"

#include <QObject>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace verdanth::lookup {
class Lookup;
}

namespace verdanth::app {

class DataGrid;
class DetailView;
class Notice;
class StatusLine;

// Back and forward through the prescriptions read this run (lookup/history.h): Alt+Left and
// Alt+Right, and the mouse's back and forward buttons, anywhere in the window. A step shown again
// is the click it was, in the list it was clicked in: the search box's or the category box's text,
// the list filled by the same statement, the row current, the detail box with its marks, the
// status line as that action wrote it, and its name told to a screen reader.
class HistoryNavigator : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryNavigator)

public:
    struct Controls
    {
        QTabWidget &pages;
        QLineEdit &searchBox;
        QComboBox &categories;
        DataGrid &grid;
        DetailView &detail;
        StatusLine &status;
    };

    // Takes the keys and buttons from the window's own events, before any control gets them.
    HistoryNavigator(QWidget &window, lookup::Lookup &lookup, const Controls &controls);

    // What the window's actions tell it: the list they filled, and the row a click showed.
    void listed(const lookup::Listing &listing) { m_history.listed(listing); }
    void pickedCategory() { m_history.pickedCategory(); }
    void read(int row);

    // Shows the step one back (-1) or one forward (+1), and says whether there was one: at either
    // end it does nothing at all. Raises what the lookup raises, the history staying where it was
    // when the list could not be filled.
    bool go(int direction);

Q_SIGNALS:
    // A key or button asked for a step: the window goes there under its failure handler.
    void asked(int direction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    lookup::Lookup &m_lookup;
    Controls m_controls;
    Notice *m_notice;
    lookup::History m_history;
};

} // namespace verdanth::app
