#pragma once

#include "lookup/detail.h"

#include <QString>
#include <QVector>

namespace verdanth::lookup {

// Where the active keyword stands in a prescription's text, the way a find-in-page shows it.
//
// The keyword is read as the search's LIKE read it: `%` any run of characters, `_` exactly one
// character (one code point: a surrogate pair is one), the ASCII letters A-Z regardless of case,
// every other character exactly as typed.
//
// Which stretches are highlighted:
//  - The keyword is split at its `%` signs into pieces. Leading and trailing `%` change nothing
//    (the search wraps the keyword in `%` anyway) and are dropped.
//  - Matches are found left to right, each the leftmost-shortest match of the whole keyword
//    from where the previous one ended: its first piece at the earliest place, each further
//    piece at the earliest place after the one before. Matches do not overlap.
//  - Within a match only the pieces are highlighted, never what a `%` ran over. A `_` is part
//    of the piece it stands in, so 阿_胶 highlights three characters; a piece made only of `_`
//    marks no particular text and is not highlighted. A keyword of wildcards only highlights
//    nothing.
struct Range
{
    int start = 0;  // in UTF-16 code units
    int length = 0; // never 0 in a result
    friend bool operator==(const Range &a, const Range &b) { return a.start == b.start && a.length == b.length; }
};

// The highlighted stretches of `stored`, as positions in `stored`, in text order.
QVector<Range> highlightRanges(const QString &stored, const QString &keyword);

// The same stretches in the detail box's text, `layout` being `stored` laid out by layOutDetail.
// A removed "#" inside a stretch just drops out of it. The line break laid out before a 【 was
// never part of the stored text the search matched, so a stretch running across it is split in
// two: the part before ends the line, the part from the 【 opens the next. A stored line break
// inside a stretch was matched and stays in it. Stretches that lay out to nothing (a lone "#",
// the CR of a stored CR LF) are dropped.
QVector<Range> displayRanges(const DetailLayout &layout, const QVector<Range> &ranges);

} // namespace verdanth::lookup
