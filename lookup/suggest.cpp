/*
 * Suggests names for typed text in one of two ways. Several words that are not pinyin are searched
 * in the database, in titles and contents alike; a single word, or pinyin, is matched against an
 * index of all titles that is built on first use and then kept. The index stores each name as a
 * run of character ids and each distinct character's readings once, and a match scans every name.
 * Both ways collect Ranked entries, which bestFirst orders and rids of duplicates.
 */
#include "lookup/suggest.h"

#include "data/sqlite.h"
#include "lookup/codepoints.h"
#include "lookup/pinyin.h"
#include "lookup/statements.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

namespace verdanth::lookup {

namespace {

// Larger than any real position, so it loses every std::min and ranks last.
constexpr int noMatch = std::numeric_limits<int>::max();

// A typed text as pinyin: its letters in small letters, ü and V as v, with one space where the
// typist set syllables apart (spaces, apostrophes); empty for a text that is anything else, an
// apostrophe alone among them.
std::string pinyinOf(const QString &typed)
{
    std::string letters;
    bool apart = false;
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        char letter = 0;
        if (u >= u'a' && u <= u'z') {
            letter = char(u);
        } else if (u >= u'A' && u <= u'Z') {
            letter = char(u - u'A' + 'a');
        } else if (u == u'ü' || u == u'Ü') {
            letter = 'v';
        } else if (u == u' ' || u == u'\u3000' || u == u'、' || u == u'，' || u == u'\'') {
            // A separator is only remembered here and written before the next letter, so leading
            // and trailing ones vanish and a run becomes one space: " Dang' gui " gives "dang
            // gui".
            apart = !letters.empty();
            continue;
        } else {
            return {};
        }
        letters += apart ? std::string{' ', letter} : std::string{letter};
        apart = false;
    }
    return letters;
}

// Takes a to z only, giving bits 0 to 25. A space would make the shift negative, so callers must
// keep spaces away from it.
std::uint32_t bit(char letter)
{
    return 1u << (letter - 'a');
}

// Calls `use` with each syllable of a character's readings, until it returns true.
template <typename Use> bool anySyllable(std::string_view readings, Use &&use)
{
    while (!readings.empty()) {
        // With no space left, find gives npos, and substr then takes the whole remainder as the
        // last syllable.
        const std::size_t space = readings.find(' ');
        if (use(readings.substr(0, space))) {
            return true;
        }
        readings.remove_prefix(space == std::string_view::npos ? readings.size() : space + 1);
    }
    return false;
}

// A found name's sort key, smaller being better. The order is both the last tie-break and the
// index from which bestFirst fetches the text.
struct Ranked
{
    int position;
    int length;
    int order;
    bool operator>(const Ranked &other) const
    {
        return std::tie(position, length, order) > std::tie(other.position, other.length, other.order);
    }
};

// The best `limit` names of those found: where the match starts, then by where it stands, then
// shorter names, then the collection's order. A name many rows share comes once, where it ranks
// first.
template <typename Text> QStringList bestFirst(std::vector<Ranked> &found, int limit, Text text)
{
    // With std::greater the smallest key is on top of the heap. Names are popped only until the
    // limit is filled, so a short input that matches much of the table needs neither a full sort
    // nor the text of every match.
    std::make_heap(found.begin(), found.end(), std::greater<>());
    QStringList names;
    while (!found.empty() && names.size() < limit) {
        std::pop_heap(found.begin(), found.end(), std::greater<>());
        const QString name = text(found.back().order);
        found.pop_back();
        // Duplicates are skipped without counting towards the limit, so further entries are popped
        // to fill it.
        if (!names.contains(name)) {
            names << name;
        }
    }
    return names;
}

// Each typed character, with the characters it stands for in a name.
std::vector<std::u32string> characterPattern(const QString &typed)
{
    std::vector<std::u32string> pattern;
    for (const char32_t c : codePoints(typed).points) {
        // Each position holds the set of characters accepted there, the typed one first. A typed
        // traditional character thus finds names written either way.
        pattern.push_back(std::u32string(1, c) + std::u32string(simplifiedOf(c)));
    }
    // A variant form stands for the collection's form where each of its characters is typed, as
    // it is or as a traditional form of it.
    const auto typedAs = [](const std::u32string &forms, char32_t v) {
        // The two simplifiedOf calls in the any_of return views of the same static array, so their
        // iterators form one valid range.
        return forms.find(v) != std::u32string::npos ||
               std::any_of(simplifiedOf(v).begin(), simplifiedOf(v).end(),
                           [&forms](char32_t simple) { return forms.find(simple) != std::u32string::npos; });
    };
    for (std::size_t v = 0; v < pinyin::variantCount; ++v) {
        const Variant &variant = pinyin::variants[v];
        const std::size_t length = variant.typed.size();
        // The sum is compared instead of subtracting length from the size, which would wrap around
        // for a pattern shorter than the variant.
        for (std::size_t at = 0; length > 0 && at + length <= pattern.size(); ++at) {
            bool here = true;
            for (std::size_t j = 0; here && j < length; ++j) {
                here = typedAs(pattern[at + j], variant.typed[j]);
            }
            for (std::size_t j = 0; here && j < length; ++j) {
                // The written form is added beside the typed one, so names in either form are
                // found. Later variants are tested against the widened sets.
                pattern[at + j] += variant.written[j];
            }
        }
    }
    return pattern;
}

} // namespace

QStringList suggestionWords(const QString &typed)
{
    // An apostrophe does not split words here, although pinyinOf takes it as a syllable break:
    // "dang'gui" is one word but two syllables.
    static const QRegularExpression separators(QStringLiteral("[ \u3000、，]+"));
    return typed.split(separators, Qt::SkipEmptyParts);
}

// The lambda is called only while the delegated constructor runs, so its reference to names is not
// kept.
NameIndex::NameIndex(const QStringList &names)
    : NameIndex([&names, i = qsizetype(0)](QString &name) mutable {
          name = i < names.size() ? names[i] : QString();
          return i++ < names.size();
      })
{}

NameIndex::NameIndex(const std::function<bool(QString &name)> &next)
{
    QHash<char32_t, Id> ids;
    // Offsets into m_text, one more than there are names: names of 3 and 2 characters give 0, 3,
    // 5. Name n runs from entry n up to entry n + 1.
    m_starts.push_back(0);
    QString name;
    while (next(name)) {
        const std::size_t start = m_text.size();
        bool full = false;
        forEachCodePoint(name, [&](char32_t c, qsizetype) {
            auto id = ids.find(c);
            if (id == ids.end()) {
                // Ids start at 0, so the last free one is taken when the size equals the type's
                // maximum. Past that, a name with a new character is dropped whole below, while
                // names made of known characters still go in.
                full = full || m_characters.size() > std::numeric_limits<Id>::max();
                if (full) {
                    return;
                }
                const std::string_view readings = readingsOf(c);
                std::uint32_t initials = 0;
                // Returning false makes anySyllable visit every reading: chang and zhang set the
                // bits of c and z. A character without readings keeps 0 and matches no pinyin.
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
        // No name is no name to suggest.
        if (m_text.size() > start) {
            m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        }
    }
    m_text.shrink_to_fit();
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
    // Tries each start at which the whole pattern still fits and returns the first that matches,
    // counted in characters from the start of the name.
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

// The typed letters are the readings of the characters from `at` on, the last one perhaps cut
// short; a space in them stands where one syllable ends and the next begins.
bool NameIndex::syllablesAt(std::uint32_t at, std::uint32_t end, std::string_view typed) const
{
    // Tested before the end of the name, since letters that run out exactly there are a match.
    if (typed.empty()) {
        return true;
    }
    // The initials rule out most characters without reading their syllables, and a character with
    // no readings stops here.
    if (at == end || (m_characters[m_text[at]].initials & bit(typed.front())) == 0) {
        return false;
    }
    // Every reading is tried, going back when the rest does not fit. For "dangg", the reading dang
    // leaves "g", which the next character's gui completes as a syllable cut short.
    return anySyllable(m_characters[m_text[at]].readings, [&](std::string_view syllable) {
        if (typed.substr(0, syllable.size()) != syllable) {
            return syllable.substr(0, typed.size()) == typed; // the last syllable, not yet typed whole
        }
        const std::string_view rest = typed.substr(syllable.size());
        // One space is dropped at most, and pinyinOf never writes two together, so the rest starts
        // with a letter or is empty. A syllable cut short before a space, as in "d gui", does not
        // match.
        return syllablesAt(at + 1, end, rest.substr(!rest.empty() && rest.front() == ' ' ? 1 : 0));
    });
}

int NameIndex::matchPinyin(std::size_t name, std::string_view typed) const
{
    const auto initial = [this](char letter, Id id) { return (m_characters[id].initials & bit(letter)) != 0; };
    const bool apart = typed.find(' ') != std::string_view::npos;
    for (std::uint32_t at = begin(name); at < end(name); ++at) {
        // Two readings of the letters are accepted: one initial for each character, as "dg" for
        // dang gui, or spelled syllables. The initials are skipped when a space is present, and
        // the length is checked first because std::equal reads as many ids as there are letters.
        if ((!apart && at + typed.size() <= end(name) &&
             std::equal(typed.begin(), typed.end(), m_text.begin() + at, initial)) ||
            syllablesAt(at, end(name), typed)) {
            return static_cast<int>(at - begin(name));
        }
    }
    return noMatch;
}

QStringList NameIndex::match(const QString &typed, int limit) const
{
    std::vector<Ranked> found;
    const auto rank = [&](auto matchAt) {
        // m_starts has one entry more than there are names, hence the + 1.
        for (std::size_t name = 0; name + 1 < m_starts.size(); ++name) {
            const int at = matchAt(name);
            if (at != noMatch) {
                found.push_back({at, static_cast<int>(end(name) - begin(name)), static_cast<int>(name)});
            }
        }
    };
    if (const std::string letters = pinyinOf(typed); !letters.empty()) {
        rank([&](std::size_t name) { return matchPinyin(name, letters); });
    } else {
        const QStringList words = suggestionWords(typed);
        // Separators around a single word are already gone. Several words find nothing here;
        // suggest sends them to byWords instead.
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
    // Spaced pinyin such as "dang gui" counts as two words but still belongs to the index.
    if (words.size() > 1 && pinyinOf(typed).empty()) {
        return byWords(words);
    }
    if (!m_index) {
        data::Statement names(m_database, QStringLiteral("Select 标题 from data"));
        // m_index is set only once the whole table has been read, so if reading throws, the next
        // call starts afresh.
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
        // Numbered from 1 to agree with wordsStatement. The temporary byte array lives until the
        // bind call returns.
        statement.bind(QStringLiteral(":w%1").arg(i + 1).toLatin1().constData(), literalPattern(words[i]));
    }
    std::vector<Ranked> found;
    QStringList titles;
    while (statement.step()) {
        const QString title = statement.text(0);
        if (title.isEmpty()) {
            continue;
        }
        // The earliest place of any word counts: words at 3 and 0 give 0. A row whose title holds
        // none of them as typed, found through its 内容 for instance, keeps noMatch and ranks last.
        int position = noMatch;
        for (const QString &word : words) {
            const qsizetype at = title.indexOf(word);
            if (at >= 0) {
                position = std::min(position, static_cast<int>(at));
            }
        }
        // Pushed before the title is appended, so that titles.size() is the index the title is
        // about to get.
        found.push_back({position, static_cast<int>(title.size()), static_cast<int>(titles.size())});
        titles << title;
    }
    return bestFirst(found, suggestionLimit, [&titles](int i) { return titles[i]; });
}

} // namespace verdanth::lookup
