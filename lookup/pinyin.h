#pragma once

#include <QByteArray>

#include <cstdint>
#include <string_view>
#include <vector>

namespace verdanth::lookup {

// The table the name suggestions read characters with, built from Unihan at build time
// (tools/unihan.cpp): each character's Mandarin readings without tones (ü as v), the simplified
// forms of traditional characters, and the hand-kept variant forms of TCM names. Read-only once
// made; every lookup is a binary search in the table's own bytes.
class PinyinTable
{
public:
    // The table embedded in the program, read the first time it is asked for. Raises
    // verdanth::Error when it is missing or damaged.
    static const PinyinTable &embedded();

    // Raises verdanth::Error when `bytes` is not a whole table.
    explicit PinyinTable(QByteArray bytes);

    int syllableCount() const { return static_cast<int>(m_syllables.size()); }
    std::string_view syllable(int id) const { return m_syllables[static_cast<std::size_t>(id)]; }

    // The syllable ids of `c`'s readings; none for a character Unihan gives no Mandarin reading.
    std::vector<std::uint16_t> readings(char32_t c) const;
    // The simplified forms of `c`, without `c` itself; none for a character that is not
    // traditional.
    std::vector<char32_t> simplified(char32_t c) const;

    struct Phrase
    {
        std::u32string typed;
        std::u32string written;
    };
    const std::vector<Phrase> &phrases() const { return m_phrases; }

private:
    std::uint32_t word(qsizetype at) const;
    std::uint32_t firstReading(std::uint32_t i) const;

    QByteArray m_bytes;
    std::vector<std::string_view> m_syllables;
    qsizetype m_chars = 0; // where the character entries start
    std::uint32_t m_charCount = 0;
    qsizetype m_readings = 0; // where the syllable ids start
    qsizetype m_pairs = 0;
    std::uint32_t m_pairCount = 0;
    std::vector<Phrase> m_phrases;
};

} // namespace verdanth::lookup
