#pragma once

#include <QString>
#include <QVector>

namespace verdanth::lookup {

// A prescription's text as the detail box shows it, one section per line: a line break before
// every 【, every # removed, nothing else changed. A text box keeps a CR as a character of its
// own and wants one line feed per break, so a stored CR LF (also a CR and an LF that meet once
// the #s are gone) and a lone CR are one line feed each.
struct DetailLayout
{
    QString text;
    // For each UTF-16 unit of `text`, the one of the stored text it came from: for a CR LF's
    // line feed the LF, for the line break laid out before a 【 `addedBreak`. Ascending.
    QVector<int> from;
};
constexpr int addedBreak = -1;
// The one place the layout is made: the detail box's text and its marks both come from here.
DetailLayout layOutDetail(const QString &stored);

// A prescription as the detail box and the reader windows show it: its name, its stored text and
// the keyword behind the list it was chosen in, which marks it. Text only, nothing of the
// connection it was read through.
struct Prescription
{
    QString title;
    QString content;
    QString keyword;
};

} // namespace verdanth::lookup
