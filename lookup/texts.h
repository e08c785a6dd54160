#pragma once

#include <QString>
#include <QUrl>
#include <QVector>

#include <exception>

class QWheelEvent;

// The rules of the lookup that are pure text: status-line texts, the detail
// layout, the link address. No window needed to test them.
namespace verdanth::lookup {

// The status line's design-time notice, and what the listing and the search write there.
QString welcomeStatus();
QString countStatus(int count);
QString searchStatus(const QString &keyword, int count);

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

// Base address + "/?qq=Quillora" + version. The version stays inside the query value,
// percent-encoded, so no typed text can change scheme, host or path.
QUrl linkAddress(const QString &baseAddress, const QString &version);
QString homeSite();
QString supportSite();
QString hostOf(const QString &baseAddress);
// The status bar's second panel: the support site's host, fixed for the run.
QString contactStatus();

// What a failure has to say: the program's own failures (verdanth::Error) carry their message,
// anything else its description.
QString failureMessage(const std::exception &failure);
// A failure's message as the failure box shows it: "." appended when the last character's
// code is above that of ".".
QString failureText(const QString &message);

// The list row a wheel event moves to: +1 (turned toward the user), -1 (away), or 0 for an
// event with no vertical movement, which is no wheel turn and goes on to the grid.
int wheelStep(const QWheelEvent &event);

// Whether the category box's text runs a search: not empty and not its prompt.
bool isCategory(const QString &text);
QString categoryPrompt();

} // namespace verdanth::lookup
