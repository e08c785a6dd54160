#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace verdanth::data {
class Database;
} // namespace verdanth::data

namespace verdanth::lookup {

class PinyinTable;

// At most this many names are suggested at a time.
constexpr int suggestionLimit = 10;
// A text of more words than this is no name being looked up but a pasted text: it gets no
// suggestions, as one statement testing each word would grow past what SQLite parses.
constexpr int suggestionWordLimit = 16;

// The words of a typed text: the runs between ASCII spaces, full-width spaces, 、 and ，.
QStringList suggestionWords(const QString &typed);

// The prescription names of the collection, each once, in the collection's order, with what the
// suggestions match them by: their characters, and each character's pinyin readings from the
// table. A name matches a typed text
// - by characters, anywhere in it: each typed character stands for itself and for its simplified
//   forms, and a variant form from the table's corrections for the form the collection writes;
// - by pinyin initials, one letter for each of a run of its characters, in either case;
// - by full pinyin without tones, syllables together or apart (spaces, apostrophes), the last
//   one perhaps not yet typed whole, v or ü for ü.
// A character with several readings matches by any of them.
class NameIndex
{
public:
    NameIndex(const PinyinTable &table, const QStringList &names);

    int size() const { return static_cast<int>(m_names.size()); }
    // The names that match `typed`, best first: where the match starts the name, then by where
    // it stands, then shorter names, then the collection's order. At most `limit`.
    QStringList match(const QString &typed, int limit = suggestionLimit) const;

private:
    struct Name
    {
        QString text;
        std::uint32_t first; // its first character in m_chars
        std::uint32_t length;
    };
    struct Letters;

    int matchCharacters(const Name &name, const std::vector<std::u32string> &pattern) const;
    int matchPinyin(const Name &name, const Letters &letters) const;
    bool initialsAt(const Name &name, std::uint32_t at, const std::string &letters) const;
    bool syllablesAt(std::uint32_t character, std::uint32_t end, const Letters &letters, std::size_t from) const;
    std::vector<std::u32string> characterPattern(const QString &typed) const;

    const PinyinTable &m_table;
    std::vector<Name> m_names;
    std::vector<char32_t> m_chars;
    // For each character of m_chars: the first letters of its readings as bits (a is bit 0), and
    // which distinct character it is.
    std::vector<std::uint32_t> m_initials;
    std::vector<std::uint32_t> m_distinct;
    // For each distinct character: its initials, and where its syllable ids start in m_readings
    // (one more entry: the end).
    std::vector<std::uint32_t> m_distinctInitials;
    std::vector<std::uint32_t> m_readingStart;
    std::vector<std::uint16_t> m_readings;
    std::vector<std::string> m_syllables;
};

// What the search box suggests as the user types: names by the ways of NameIndex, or, for two
// words or more that are not pinyin, the names of the rows that hold every word, ordered alike.
// The name index is built the first time it is needed, from the connection's table data.
// Raises verdanth::Error.
class Suggestions
{
public:
    explicit Suggestions(const data::Database &database);
    ~Suggestions();
    Suggestions(const Suggestions &) = delete;
    Suggestions &operator=(const Suggestions &) = delete;

    QStringList suggest(const QString &typed);
    // Builds the name index now, ahead of the first suggestion.
    void prepare() { index(); }

private:
    const NameIndex &index();
    QStringList byWords(const QStringList &words) const;

    const data::Database &m_database;
    std::unique_ptr<NameIndex> m_index;
};

} // namespace verdanth::lookup
