#pragma once

#include <QString>
#include <QUrl>

class QWheelEvent;

// The rules of the lookup that are pure text: statements, status-line texts, the detail
// layout, the link address. No window needed to test them.
namespace verdanth::lookup {

// The refresh button's listing, and the whole table that comes back after a fruitless search.
QString listStatement();
QString wholeTableStatement();
// Every column of table data, 标题 tested first. The keyword is bound as `searchPlaceholder()`
// and never becomes part of the statement's text.
QString searchStatement();
QString searchPlaceholder();
// The keyword wrapped in LIKE's match-any wildcard; % and _ inside it keep their meaning.
QString searchPattern(const QString &keyword);

QString countStatus(int count);
QString searchStatus(const QString &keyword, int count);

// The prescription text laid out one section per line: a CR LF before every 【, every #
// removed, nothing else changed.
QString detailText(const QString &content);
// A text box keeps a CR as a character of its own; it wants one line feed per break.
QString forTextBox(const QString &text);

// Base address + "/?qq=Quillora" + version. The version stays inside the query value,
// percent-encoded, so no typed text can change scheme, host or path.
QUrl linkAddress(const QString &baseAddress, const QString &version);
QString homeSite();
QString supportSite();
QString hostOf(const QString &baseAddress);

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
