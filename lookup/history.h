#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <deque>

namespace verdanth::lookup {

class Lookup;
class TitleList;

// What filled the list, so that it can be filled again the same way: the list action (刷新, and the
// start-up's), a search, or a category pick, which searches its word. A search that found nothing
// lists the whole table, its keyword still on the status line.
struct Listing
{
    enum class Source : quint8
    {
        Refresh,
        Search,
        Category
    };

    Source source = Source::Refresh;
    bool found = true;
    // The search's keyword or the category; empty after 刷新.
    QString keyword;

    static Listing refreshed() { return {}; }
    static Listing searched(const QString &keyword, bool found) { return {Source::Search, found, keyword}; }

    friend bool operator==(const Listing &a, const Listing &b)
    {
        return a.source == b.source && a.found == b.found && a.keyword == b.keyword;
    }
};

// A prescription read: the list it was clicked in and its row's 编号. Never its text, which is read
// again by the 编号 when the step is shown.
struct Step
{
    Listing listing;
    qint64 id = 0;

    friend bool operator==(const Step &a, const Step &b) { return a.id == b.id && a.listing == b.listing; }
};

// The prescriptions read this run, to go back and forward through as a browser does. It is kept for
// the run only and holds at most `limit` steps, the oldest going first.
class History
{
public:
    static constexpr std::size_t limit = 100;

    // What the list holds now; a click in it makes a step of it.
    void listed(const Listing &listing) { m_listing = listing; }
    // The search listed last was a category pick's.
    void pickedCategory();
    const Listing &listing() const { return m_listing; }

    // A prescription shown by a click on the row of 编号 `id` in the list as it is: the step after
    // the current one, and the steps forward of it are dropped. The step already current is no new
    // step and drops nothing.
    void read(qint64 id);

    // The step one back (direction -1) or one forward (+1) from the current one; none past either
    // end.
    const Step *neighbour(int direction) const;
    // Makes that step the current one, and its list the one listed: once its list is shown again.
    void moveTo(int direction);

    // Every step kept, oldest first, and the one shown last; none before the first click.
    const std::deque<Step> &steps() const { return m_steps; }
    const Step *current() const { return m_steps.empty() ? nullptr : &m_steps[m_current]; }

private:
    std::deque<Step> m_steps;
    std::size_t m_current = 0;
    Listing m_listing;
};

// Lists `listing` again with the one statement it was listed with: the list action's, the search's,
// or the whole table after a search that found nothing. Returns the rows listed.
int relist(Lookup &lookup, const Listing &listing);
// What the action behind `listing` wrote on the status line, `count` rows listed.
QString listingStatus(const Listing &listing, int count);
// The row of the list that holds 编号 `id`; -1 for none.
int rowOfId(const TitleList &list, qint64 id);

} // namespace verdanth::lookup
