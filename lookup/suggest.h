#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace verdanth::data {
class Database;
} // namespace verdanth::data

namespace verdanth::lookup {

// At most this many names are suggested at a time.
constexpr int suggestionLimit = 10;
// A text of more words than this is no name being looked up but a pasted text: it gets no
// suggestions, as one statement testing each word would grow past what SQLite parses.
constexpr int suggestionWordLimit = 16;

// The words of a typed text: the runs between ASCII spaces, full-width spaces, 、 and ，.
QStringList suggestionWords(const QString &typed);

// The prescription names of the collection, in the collection's order. A name matches a typed
// text
// - by characters, anywhere in it: each typed character stands for itself and for its simplified
//   forms, and a variant form (lookup/pinyin.h) for the form the collection writes; every other
//   character, % and _ among them, stands for itself alone;
// - by pinyin initials, one letter for each of a run of its characters, in either case;
// - by full pinyin without tones, syllables together or apart (spaces, apostrophes), the last
//   one perhaps not yet typed whole, v or ü for ü.
// A character with several readings matches by any of them.
class NameIndex
{
public:
    // The names `next` gives one by one, until it gives false; an empty name is left out, and so
    // is one with characters beyond the 65,536 different ones an index holds.
    explicit NameIndex(const std::function<bool(QString &name)> &next);
    explicit NameIndex(const QStringList &names);

    // The names that match `typed`, best first and each once. At most `limit`.
    QStringList match(const QString &typed, int limit = suggestionLimit) const;

private:
    struct Character
    {
        char32_t c;
        std::uint32_t initials; // the first letters of its readings as bits, a is bit 0
        std::string_view readings;
    };
    using Id = std::uint16_t;

    // Name `name`'s characters, as indexes into m_characters, from m_text[begin(name)] to
    // m_text[end(name)].
    std::uint32_t begin(std::size_t name) const { return m_starts[name]; }
    std::uint32_t end(std::size_t name) const { return m_starts[name + 1]; }
    int matchCharacters(std::size_t name, const std::vector<std::u32string> &pattern) const;
    int matchPinyin(std::size_t name, std::string_view typed) const;
    bool syllablesAt(std::uint32_t at, std::uint32_t end, std::string_view typed) const;
    QString text(std::size_t name) const;

    std::vector<Character> m_characters; // each distinct character of the names once
    std::vector<Id> m_text;              // the names one after another
    std::vector<std::uint32_t> m_starts; // where each name starts in m_text, and one more: the end
};

// What the search box suggests as the user types: names by the ways of NameIndex, or, for two
// words or more that are not pinyin, the names of the rows whose 标题 or 内容 holds every word as
// typed, ordered alike. The name index is built at the first suggestion, from the connection's
// table data. Raises verdanth::Error.
class Suggestions
{
public:
    explicit Suggestions(const data::Database &database);
    ~Suggestions();
    Suggestions(const Suggestions &) = delete;
    Suggestions &operator=(const Suggestions &) = delete;

    QStringList suggest(const QString &typed);

private:
    QStringList byWords(const QStringList &words) const;

    const data::Database &m_database;
    std::unique_ptr<NameIndex> m_index;
};

} // namespace verdanth::lookup
