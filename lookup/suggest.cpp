#include "lookup/suggest.h"

#include "data/sqlite.h"
#include "lookup/codepoints.h"
#include "lookup/pinyin.h"
#include "lookup/statements.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>

namespace verdanth::lookup {

namespace {

constexpr int noMatch = std::numeric_limits<int>::max();

bool isSeparator(char32_t c)
{
    return c == U' ' || c == U'\u3000' || c == U'、' || c == U'，';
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

// Pinyin letters with boundaries between them, and at least one letter: an apostrophe alone is
// a character like any other.
bool isPinyin(const QString &typed)
{
    bool letter = false;
    for (const QChar c : typed) {
        const int l = pinyinLetter(c.unicode());
        if (l < 0) {
            return false;
        }
        letter = letter || l > 0;
    }
    return letter;
}

std::uint32_t bit(char letter)
{
    return 1u << (letter - 'a');
}

// Calls `use` with each syllable of a character's readings, until it returns true.
template <typename Use> bool anySyllable(std::string_view readings, Use &&use)
{
    while (!readings.empty()) {
        const std::size_t space = readings.find(' ');
        if (use(readings.substr(0, space))) {
            return true;
        }
        readings.remove_prefix(space == std::string_view::npos ? readings.size() : space + 1);
    }
    return false;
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

// Each typed character, with the characters it stands for in a name.
std::vector<std::u32string> characterPattern(const QString &typed)
{
    std::vector<std::u32string> pattern;
    for (const char32_t c : codePoints(typed).points) {
        pattern.push_back(std::u32string(1, c) + std::u32string(simplifiedOf(c)));
    }
    // A variant form stands for the collection's form where each of its characters is typed, as
    // it is or as a traditional form of it.
    const auto typedAs = [](const std::u32string &forms, char32_t v) {
        return forms.find(v) != std::u32string::npos ||
               std::any_of(simplifiedOf(v).begin(), simplifiedOf(v).end(),
                           [&forms](char32_t simple) { return forms.find(simple) != std::u32string::npos; });
    };
    for (const Variant &variant : variants()) {
        const std::size_t length = variant.typed.size();
        for (std::size_t at = 0; length > 0 && at + length <= pattern.size(); ++at) {
            bool here = true;
            for (std::size_t j = 0; here && j < length; ++j) {
                here = typedAs(pattern[at + j], variant.typed[j]);
            }
            for (std::size_t j = 0; here && j < length; ++j) {
                pattern[at + j] += variant.written[j];
            }
        }
    }
    return pattern;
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

    explicit Letters(const QString &typed)
    {
        bool boundaryBefore = false;
        for (const QChar c : typed) {
            const int letter = pinyinLetter(c.unicode());
            if (letter == 0) {
                boundaryBefore = true;
                continue;
            }
            boundary.push_back(boundaryBefore && !text.empty());
            apart = apart || boundary.back();
            text += static_cast<char>(letter);
            boundaryBefore = false;
        }
    }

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

NameIndex::NameIndex(const QStringList &names)
    : NameIndex([&names, i = qsizetype(0)](QString &name) mutable {
          name = i < names.size() ? names[i] : QString();
          return i++ < names.size();
      })
{}

NameIndex::NameIndex(const std::function<bool(QString &name)> &next)
{
    QHash<char32_t, Id> ids;
    m_starts.push_back(0);
    QString name;
    while (next(name)) {
        const std::size_t start = m_text.size();
        bool full = false;
        forEachCodePoint(name, [&](char32_t c, qsizetype) {
            auto id = ids.find(c);
            if (id == ids.end()) {
                full = full || m_characters.size() > std::numeric_limits<Id>::max();
                if (full) {
                    return;
                }
                const std::string_view readings = readingsOf(c);
                std::uint32_t initials = 0;
                anySyllable(readings, [&initials](std::string_view syllable) {
                    initials |= bit(syllable.front());
                    return false;
                });
                id = ids.insert(c, static_cast<Id>(m_characters.size()));
                m_characters.push_back({c, initials, readings});
            }
            m_text.push_back(*id);
        });
        if (full) {
            m_text.resize(start);
        }
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
    }
    // A name many rows share is kept once, where it first comes; an empty one not at all. Sorted
    // by their characters, equal names stand together, the first of them first.
    std::vector<std::uint32_t> sorted(m_starts.size() - 1);
    std::iota(sorted.begin(), sorted.end(), 0);
    const auto characters = [this](std::uint32_t name) {
        return std::make_pair(m_text.begin() + begin(name), m_text.begin() + end(name));
    };
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto [a0, a1] = characters(a);
        const auto [b0, b1] = characters(b);
        return std::lexicographical_compare(a0, a1, b0, b1) || (std::equal(a0, a1, b0, b1) && a < b);
    });
    std::vector<bool> dropped(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const auto [first, last] = characters(sorted[k]);
        const auto [previous, previousEnd] = characters(sorted[k > 0 ? k - 1 : 0]);
        dropped[sorted[k]] = first == last || (k > 0 && std::equal(first, last, previous, previousEnd));
    }
    std::vector<std::uint32_t> starts{0};
    auto kept = m_text.begin();
    for (std::uint32_t name = 0; name < dropped.size(); ++name) {
        if (!dropped[name]) {
            kept = std::copy(m_text.begin() + begin(name), m_text.begin() + end(name), kept);
            starts.push_back(static_cast<std::uint32_t>(kept - m_text.begin()));
        }
    }
    m_text.erase(kept, m_text.end());
    m_text.shrink_to_fit();
    m_starts = std::move(starts);
}

QString NameIndex::text(std::size_t name) const
{
    std::u32string characters;
    for (std::uint32_t i = begin(name); i < end(name); ++i) {
        characters += m_characters[m_text[i]].c;
    }
    return QString::fromStdU32String(characters);
}

int NameIndex::matchCharacters(std::size_t name, const std::vector<std::u32string> &pattern) const
{
    const std::uint32_t first = begin(name);
    const std::size_t length = pattern.size();
    for (std::uint32_t at = first; at + length <= end(name); ++at) {
        std::size_t j = 0;
        while (j < length && pattern[j].find(m_characters[m_text[at + j]].c) != std::u32string::npos) {
            ++j;
        }
        if (j == length) {
            return static_cast<int>(at - first);
        }
    }
    return noMatch;
}

bool NameIndex::initialsAt(std::uint32_t at, std::uint32_t end, const std::string &letters) const
{
    if (at + letters.size() > end) {
        return false;
    }
    for (std::size_t j = 0; j < letters.size(); ++j) {
        if ((m_characters[m_text[at + j]].initials & bit(letters[j])) == 0) {
            return false;
        }
    }
    return true;
}

// The letters from `from` on are the readings of the characters from `at` on, the last one
// perhaps cut short; `end` is the name's end.
bool NameIndex::syllablesAt(std::uint32_t at, std::uint32_t end, const Letters &letters, std::size_t from) const
{
    if (from == letters.text.size()) {
        return true;
    }
    if (at == end) {
        return false;
    }
    const Character &character = m_characters[m_text[at]];
    if ((character.initials & bit(letters.text[from])) == 0) {
        return false;
    }
    const std::size_t left = letters.text.size() - from;
    const std::string_view typed = std::string_view(letters.text).substr(from);
    return anySyllable(character.readings, [&](std::string_view syllable) {
        if (!letters.fits(from, std::min(syllable.size(), left))) {
            return false;
        }
        if (syllable.size() > left) {
            return syllable.substr(0, left) == typed; // the last syllable, not yet typed whole
        }
        return typed.substr(0, syllable.size()) == syllable &&
               (syllable.size() == left || syllablesAt(at + 1, end, letters, from + syllable.size()));
    });
}

int NameIndex::matchPinyin(std::size_t name, const Letters &letters) const
{
    for (std::uint32_t at = begin(name); at < end(name); ++at) {
        if ((!letters.apart && initialsAt(at, end(name), letters.text)) || syllablesAt(at, end(name), letters, 0)) {
            return static_cast<int>(at - begin(name));
        }
    }
    return noMatch;
}

QStringList NameIndex::match(const QString &typed, int limit) const
{
    std::vector<Ranked> found;
    const auto rank = [&](auto matchAt) {
        for (std::size_t name = 0; name + 1 < m_starts.size(); ++name) {
            const int at = matchAt(name);
            if (at != noMatch) {
                found.push_back({at, static_cast<int>(end(name) - begin(name)), static_cast<int>(name)});
            }
        }
    };
    if (isPinyin(typed)) {
        const Letters letters(typed);
        rank([&](std::size_t name) { return matchPinyin(name, letters); });
    } else {
        const QStringList words = suggestionWords(typed);
        if (words.size() != 1) {
            return {};
        }
        const std::vector<std::u32string> pattern = characterPattern(words.front());
        rank([&](std::size_t name) { return matchCharacters(name, pattern); });
    }
    return bestFirst(found, limit, [this](int name) { return text(static_cast<std::size_t>(name)); });
}

Suggestions::Suggestions(const data::Database &database) : m_database(database) {}

Suggestions::~Suggestions() = default;

QStringList Suggestions::suggest(const QString &typed)
{
    const QStringList words = suggestionWords(typed);
    if (words.isEmpty() || words.size() > suggestionWordLimit) {
        return {};
    }
    if (words.size() > 1 && !isPinyin(typed)) {
        return byWords(words);
    }
    if (!m_index) {
        data::Statement names(m_database, QStringLiteral("Select 标题 from data"));
        m_index = std::make_unique<NameIndex>([&names](QString &name) {
            if (!names.step()) {
                return false;
            }
            name = names.text(0);
            return true;
        });
    }
    return m_index->match(typed);
}

QStringList Suggestions::byWords(const QStringList &words) const
{
    data::Statement statement(m_database, wordsStatement(static_cast<int>(words.size())));
    for (int i = 0; i < words.size(); ++i) {
        statement.bind(QStringLiteral(":w%1").arg(i + 1).toLatin1().constData(), literalPattern(words[i]));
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
