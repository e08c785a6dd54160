#include "lookup/suggest.h"

#include "data/sqlite.h"
#include "lookup/pinyin.h"
#include "lookup/statements.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <tuple>

namespace verdanth::lookup {

namespace {

constexpr int noMatch = std::numeric_limits<int>::max();

bool isSeparator(char32_t c)
{
    return c == U' ' || c == U'\u3000' || c == U'、' || c == U'，';
}

std::u32string codePoints(const QString &text)
{
    std::u32string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        out += c;
    }
    return out;
}

// The letter a typed character stands for in pinyin: a to z, ü and V as v; 0 for a syllable
// boundary; -1 for anything that is not pinyin.
int pinyinLetter(char32_t c)
{
    if (c >= U'a' && c <= U'z') {
        return static_cast<int>(c);
    }
    if (c >= U'A' && c <= U'Z') {
        return static_cast<int>(c - U'A' + U'a');
    }
    if (c == U'ü' || c == U'Ü') {
        return 'v';
    }
    if (isSeparator(c) || c == U'\'') {
        return 0;
    }
    return -1;
}

struct Ranked
{
    int position;
    int length;
    int order;
    bool operator<(const Ranked &other) const
    {
        return std::tie(position, length, order) < std::tie(other.position, other.length, other.order);
    }
};

template <typename Text> QStringList bestFirst(std::vector<Ranked> &found, int limit, Text text)
{
    const auto count = std::min(found.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), found.end());
    QStringList names;
    for (std::size_t i = 0; i < count; ++i) {
        names << text(found[i].order);
    }
    return names;
}

} // namespace

QStringList suggestionWords(const QString &typed)
{
    QStringList words;
    QString word;
    for (const QChar c : typed) {
        if (isSeparator(c.unicode())) {
            if (!word.isEmpty()) {
                words << word;
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) {
        words << word;
    }
    return words;
}

// The letters of a typed pinyin text, and before which of them the typist put a boundary.
struct NameIndex::Letters
{
    std::string text;
    std::vector<bool> boundary; // boundary[k]: a separator came between letter k - 1 and letter k
    bool apart = false;         // some letters are set apart: syllables, not initials

    // No syllable of `length` letters from `from` runs over a boundary the typist put.
    bool fits(std::size_t from, std::size_t length) const
    {
        for (std::size_t k = from + 1; k < from + length && k < text.size(); ++k) {
            if (boundary[k]) {
                return false;
            }
        }
        return true;
    }
};

NameIndex::NameIndex(const PinyinTable &table, const QStringList &names) : m_table(table)
{
    for (int id = 0; id < table.syllableCount(); ++id) {
        m_syllables.emplace_back(table.syllable(id));
    }
    // A name many rows share is kept once, where it first comes.
    QSet<QString> seen;
    seen.reserve(names.size());
    // Each distinct character's readings are looked up once: a slot for each character of the
    // basic plane, a hash for the rest.
    std::vector<std::int32_t> basic(0x10000, -1);
    QHash<char32_t, std::int32_t> beyond;
    const auto distinct = [&](char32_t c) {
        std::int32_t &slot = c < 0x10000 ? basic[c] : beyond[c];
        if (slot < 0) {
            slot = static_cast<std::int32_t>(m_readingStart.size());
            m_readingStart.push_back(static_cast<std::uint32_t>(m_readings.size()));
            std::uint32_t initials = 0;
            for (const std::uint16_t id : table.readings(c)) {
                m_readings.push_back(id);
                initials |= 1u << (m_syllables[id][0] - 'a');
            }
            m_distinctInitials.push_back(initials);
        }
        return static_cast<std::uint32_t>(slot);
    };
    // Sized once: grown name by name, the arrays would be copied over and over at scale.
    qsizetype units = 0;
    for (const QString &text : names) {
        units += text.size();
    }
    m_names.reserve(static_cast<std::size_t>(names.size()));
    m_chars.reserve(static_cast<std::size_t>(units));
    m_initials.reserve(static_cast<std::size_t>(units));
    m_distinct.reserve(static_cast<std::size_t>(units));
    for (const QString &text : names) {
        if (text.isEmpty() || seen.contains(text)) {
            continue;
        }
        seen.insert(text);
        const auto first = static_cast<std::uint32_t>(m_chars.size());
        const QChar *at = text.constData();
        const QChar *end = at + text.size();
        while (at != end) {
            char32_t c = at->unicode();
            if (at->isHighSurrogate() && at + 1 != end && at[1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(*at, at[1]);
                ++at;
            }
            ++at;
            const std::uint32_t slot = distinct(c);
            m_chars.push_back(c);
            m_distinct.push_back(slot);
            m_initials.push_back(m_distinctInitials[slot]);
        }
        m_names.push_back({text, first, static_cast<std::uint32_t>(m_chars.size()) - first});
    }
    m_readingStart.push_back(static_cast<std::uint32_t>(m_readings.size()));
}

// Each typed character, with the characters it stands for in a name.
std::vector<std::u32string> NameIndex::characterPattern(const QString &typed) const
{
    const std::u32string chars = codePoints(typed);
    std::vector<std::u32string> pattern;
    for (const char32_t c : chars) {
        std::u32string forms(1, c);
        for (const char32_t simple : m_table.simplified(c)) {
            forms += simple;
        }
        pattern.push_back(std::move(forms));
    }
    // A variant form stands for the collection's form where each of its characters is typed, as
    // it is or as a traditional form of it.
    for (const PinyinTable::Phrase &phrase : m_table.phrases()) {
        const std::size_t length = phrase.typed.size();
        for (std::size_t at = 0; length > 0 && at + length <= pattern.size(); ++at) {
            bool here = true;
            for (std::size_t j = 0; here && j < length; ++j) {
                const char32_t v = phrase.typed[j];
                here = pattern[at + j].find(v) != std::u32string::npos;
                if (!here) {
                    for (const char32_t simple : m_table.simplified(v)) {
                        here = here || pattern[at + j].find(simple) != std::u32string::npos;
                    }
                }
            }
            if (here) {
                for (std::size_t j = 0; j < length; ++j) {
                    pattern[at + j] += phrase.written[j];
                }
            }
        }
    }
    return pattern;
}

int NameIndex::matchCharacters(const Name &name, const std::vector<std::u32string> &pattern) const
{
    const std::size_t length = pattern.size();
    for (std::size_t at = 0; at + length <= name.length; ++at) {
        std::size_t j = 0;
        while (j < length && pattern[j].find(m_chars[name.first + at + j]) != std::u32string::npos) {
            ++j;
        }
        if (j == length) {
            return static_cast<int>(at);
        }
    }
    return noMatch;
}

bool NameIndex::initialsAt(const Name &name, std::uint32_t at, const std::string &letters) const
{
    if (at + letters.size() > name.length) {
        return false;
    }
    for (std::size_t j = 0; j < letters.size(); ++j) {
        if ((m_initials[name.first + at + j] & (1u << (letters[j] - 'a'))) == 0) {
            return false;
        }
    }
    return true;
}

// The letters from `from` on are the readings of the characters from `character` on, the last one
// perhaps cut short; `end` is the name's end.
bool NameIndex::syllablesAt(std::uint32_t character, std::uint32_t end, const Letters &letters, std::size_t from) const
{
    if (from == letters.text.size()) {
        return true;
    }
    if (character == end || (m_initials[character] & (1u << (letters.text[from] - 'a'))) == 0) {
        return false;
    }
    const std::size_t left = letters.text.size() - from;
    const std::uint32_t slot = m_distinct[character];
    for (std::uint32_t r = m_readingStart[slot]; r < m_readingStart[slot + 1]; ++r) {
        const std::string &syllable = m_syllables[m_readings[r]];
        if (!letters.fits(from, std::min(syllable.size(), left))) {
            continue;
        }
        if (syllable.size() <= left) {
            if (letters.text.compare(from, syllable.size(), syllable) == 0 &&
                (from + syllable.size() == letters.text.size() ||
                 syllablesAt(character + 1, end, letters, from + syllable.size()))) {
                return true;
            }
        } else if (syllable.compare(0, left, letters.text, from, left) == 0) {
            return true; // the last syllable, not yet typed whole
        }
    }
    return false;
}

int NameIndex::matchPinyin(const Name &name, const Letters &letters) const
{
    for (std::uint32_t at = 0; at < name.length; ++at) {
        if ((!letters.apart && initialsAt(name, at, letters.text)) ||
            syllablesAt(name.first + at, name.first + name.length, letters, 0)) {
            return static_cast<int>(at);
        }
    }
    return noMatch;
}

QStringList NameIndex::match(const QString &typed, int limit) const
{
    Letters letters;
    bool pinyin = true;
    bool boundary = false;
    for (const char32_t c : typed.toUcs4()) {
        const int letter = pinyinLetter(c);
        if (letter < 0) {
            pinyin = false;
            break;
        }
        if (letter == 0) {
            boundary = true;
            continue;
        }
        letters.boundary.push_back(boundary && !letters.text.empty());
        letters.apart = letters.apart || letters.boundary.back();
        letters.text += static_cast<char>(letter);
        boundary = false;
    }
    std::vector<Ranked> found;
    if (pinyin) {
        if (letters.text.empty()) {
            return {};
        }
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const int at = matchPinyin(m_names[i], letters);
            if (at != noMatch) {
                found.push_back({at, static_cast<int>(m_names[i].length), static_cast<int>(i)});
            }
        }
    } else {
        const QStringList words = suggestionWords(typed);
        if (words.size() != 1) {
            return {};
        }
        const std::vector<std::u32string> pattern = characterPattern(words.front());
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const int at = matchCharacters(m_names[i], pattern);
            if (at != noMatch) {
                found.push_back({at, static_cast<int>(m_names[i].length), static_cast<int>(i)});
            }
        }
    }
    return bestFirst(found, limit, [this](int i) { return m_names[static_cast<std::size_t>(i)].text; });
}

Suggestions::Suggestions(const data::Database &database) : m_database(database) {}

Suggestions::~Suggestions() = default;

QStringList Suggestions::suggest(const QString &typed)
{
    const QStringList words = suggestionWords(typed);
    if (words.isEmpty() || words.size() > suggestionWordLimit) {
        return {};
    }
    const bool pinyin = std::all_of(typed.begin(), typed.end(), [](QChar c) { return pinyinLetter(c.unicode()) >= 0; });
    if (words.size() > 1 && !pinyin) {
        return byWords(words);
    }
    return index().match(typed);
}

const NameIndex &Suggestions::index()
{
    if (!m_index) {
        data::Statement names(m_database, QStringLiteral("Select 标题 from data"));
        QStringList titles;
        while (names.step()) {
            titles << names.text(0);
        }
        m_index = std::make_unique<NameIndex>(PinyinTable::embedded(), titles);
    }
    return *m_index;
}

QStringList Suggestions::byWords(const QStringList &words) const
{
    data::Statement statement(m_database, wordsStatement(static_cast<int>(words.size())));
    for (int i = 0; i < words.size(); ++i) {
        statement.bind(QStringLiteral(":w%1").arg(i + 1).toLatin1().constData(), searchPattern(words[i]));
    }
    std::vector<Ranked> found;
    QStringList titles;
    QSet<QString> seen;
    while (statement.step()) {
        const QString title = statement.text(0);
        if (title.isEmpty() || seen.contains(title)) {
            continue;
        }
        seen.insert(title);
        int position = noMatch;
        for (const QString &word : words) {
            const qsizetype at = title.indexOf(word);
            if (at >= 0) {
                position = std::min(position, static_cast<int>(at));
            }
        }
        found.push_back({position, static_cast<int>(title.size()), static_cast<int>(titles.size())});
        titles << title;
    }
    return bestFirst(found, suggestionLimit, [&titles](int i) { return titles[i]; });
}

} // namespace verdanth::lookup
