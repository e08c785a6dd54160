/*
 * Keeps a browser-like trail of what was read, and fills the list again for a step of it. The
 * listing in force is copied into each step on read(); going back or forward takes neighbour(),
 * then relist() and rowOfId() to show it, and moveTo() to commit.
 */
#include "lookup/history.h"

#include "lookup/lookup.h"
#include "lookup/titlelist.h"

namespace verdanth::lookup {

void History::pickedCategory()
{
    if (m_listing.source == Listing::Source::Search) {
        m_listing.source = Listing::Source::Category;
    }
}

void History::read(qint64 id)
{
    Step step{m_listing, id};
    if (!m_steps.empty()) {
        // The listing counts too: the same id clicked in another list makes a new step.
        if (m_steps[m_current] == step) {
            return;
        }
        // With four steps and the second current, m_current is 1, so the steps at 2 and 3 go.
        m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_steps.end());
    }
    m_steps.push_back(std::move(step));
    // One step is added per call, so dropping one is enough to keep the limit.
    if (m_steps.size() > limit) {
        m_steps.pop_front();
    }
    m_current = m_steps.size() - 1;
}

const Step *History::neighbour(int direction) const
{
    if (m_steps.empty() || (direction < 0 && m_current == 0) || (direction > 0 && m_current + 1 == m_steps.size())) {
        return nullptr;
    }
    return &m_steps[direction < 0 ? m_current - 1 : m_current + 1];
}

void History::moveTo(int direction)
{
    if (const Step *step = neighbour(direction)) {
        m_listing = step->listing;
        m_current = direction < 0 ? m_current - 1 : m_current + 1;
    }
}

int relist(Lookup &lookup, const Listing &listing)
{
    if (listing.source == Listing::Source::Refresh) {
        return lookup.list();
    }
    if (listing.found) {
        return lookup.search(listing.keyword);
    }
    // A search that had found nothing is not run again, even if it would match by now.
    lookup.listWholeTable();
    return lookup.titles()->rowCount();
}

QString listingStatus(const Listing &listing, int count)
{
    if (listing.source == Listing::Source::Refresh) {
        return countStatus(count);
    }
    // The count of the search, not of the whole table listed after it found nothing.
    return searchStatus(listing.keyword, listing.found ? count : 0);
}

int rowOfId(const TitleList &list, qint64 id)
{
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.idAt(row) == id) {
            return row;
        }
    }
    return -1;
}

} // namespace verdanth::lookup
