#pragma once

#include <QString>

namespace verdanth::lookup {

// The statements the lookup runs on table data. The keyword is bound as :keyword and never
// becomes part of a statement's text.
QString listStatement();       // the refresh button's listing
QString wholeTableStatement(); // the start-up's first open, and the table after a fruitless search
QString searchStatement();     // 标题 tested first, then 内容
// The keyword wrapped in LIKE's match-any wildcard; % and _ inside it keep their meaning.
QString searchPattern(const QString &keyword);
// The names of the rows whose 标题 or 内容 holds every one of `count` words, the words bound as
// :w1, :w2, … each as a literalPattern: the names suggested for the words as typed.
QString wordsStatement(int count);
// A LIKE pattern for `text` anywhere, with % and _ and the escape character \ in it standing for
// themselves.
QString literalPattern(const QString &text);

} // namespace verdanth::lookup
