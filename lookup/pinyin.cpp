#include "lookup/pinyin.h"

#include "data/error.h"

#include <QFile>
#include <QtEndian>

static void initPinyinResource()
{
    Q_INIT_RESOURCE(pinyin);
}

namespace verdanth::lookup {

namespace {

Error damaged()
{
    return Error(QStringLiteral("拼音表已损坏"));
}

} // namespace

const PinyinTable &PinyinTable::embedded()
{
    static const PinyinTable table = [] {
        initPinyinResource();
        QFile file(QStringLiteral(":/pinyin/table"));
        if (!file.open(QIODevice::ReadOnly)) {
            throw Error(QStringLiteral("程序缺少拼音表"));
        }
        return PinyinTable(file.readAll());
    }();
    return table;
}

std::uint32_t PinyinTable::word(qsizetype at) const
{
    if (at < 0 || at + 4 > m_bytes.size()) {
        throw damaged();
    }
    return qFromLittleEndian<quint32>(m_bytes.constData() + at);
}

// Entry `i`'s first syllable id; the one past the last entry is the end of its readings.
std::uint32_t PinyinTable::firstReading(std::uint32_t i) const
{
    return word(m_chars + qsizetype(i) * 8 + (i == m_charCount ? 0 : 4));
}

PinyinTable::PinyinTable(QByteArray bytes) : m_bytes(std::move(bytes))
{
    if (!m_bytes.startsWith("VPY1")) {
        throw damaged();
    }
    qsizetype at = 4;
    const std::uint32_t syllables = word(at);
    at += 4;
    for (std::uint32_t i = 0; i < syllables; ++i) {
        if (at >= m_bytes.size()) {
            throw damaged();
        }
        const auto length = static_cast<unsigned char>(m_bytes[at]);
        if (length == 0 || at + 1 + length > m_bytes.size()) {
            throw damaged();
        }
        m_syllables.emplace_back(m_bytes.constData() + at + 1, length);
        at += 1 + length;
    }
    // A count is checked against the bytes left before it is used as a size.
    const auto fits = [this](qsizetype from, std::uint32_t count, qsizetype size) {
        return qsizetype(count) <= (m_bytes.size() - from) / size;
    };
    m_charCount = word(at);
    m_chars = at + 4;
    if (!fits(m_chars, m_charCount, 8)) {
        throw damaged();
    }
    at = m_chars + qsizetype(m_charCount) * 8;
    const std::uint32_t readingCount = word(at);
    m_readings = at + 4;
    if (!fits(m_readings, readingCount, 2)) {
        throw damaged();
    }
    at = m_readings + qsizetype(readingCount) * 2;
    m_pairCount = word(at);
    m_pairs = at + 4;
    if (!fits(m_pairs, m_pairCount, 8)) {
        throw damaged();
    }
    at = m_pairs + qsizetype(m_pairCount) * 8;
    const std::uint32_t phraseCount = word(at);
    at += 4;
    for (std::uint32_t i = 0; i < phraseCount; ++i) {
        if (at >= m_bytes.size()) {
            throw damaged();
        }
        const auto length = static_cast<unsigned char>(m_bytes[at]);
        ++at;
        Phrase phrase;
        for (int half = 0; half < 2; ++half) {
            std::u32string &text = half == 0 ? phrase.typed : phrase.written;
            for (unsigned k = 0; k < length; ++k, at += 4) {
                text += static_cast<char32_t>(word(at));
            }
        }
        m_phrases.push_back(std::move(phrase));
    }
    if (at != m_bytes.size()) {
        throw damaged();
    }
    // Every syllable id and reading index is checked once here, so a lookup needs no check.
    for (std::uint32_t i = 0; i < readingCount; ++i) {
        if (qFromLittleEndian<quint16>(m_bytes.constData() + m_readings + qsizetype(i) * 2) >= syllables) {
            throw damaged();
        }
    }
    for (std::uint32_t i = 0; i < m_charCount; ++i) {
        if (firstReading(i) > firstReading(i + 1)) {
            throw damaged();
        }
    }
}

std::vector<std::uint16_t> PinyinTable::readings(char32_t c) const
{
    std::uint32_t low = 0;
    std::uint32_t high = m_charCount;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (word(m_chars + qsizetype(middle) * 8) < c) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    std::vector<std::uint16_t> ids;
    if (low == m_charCount || word(m_chars + qsizetype(low) * 8) != c) {
        return ids;
    }
    for (std::uint32_t i = firstReading(low); i < firstReading(low + 1); ++i) {
        ids.push_back(qFromLittleEndian<quint16>(m_bytes.constData() + m_readings + qsizetype(i) * 2));
    }
    return ids;
}

std::vector<char32_t> PinyinTable::simplified(char32_t c) const
{
    std::uint32_t low = 0;
    std::uint32_t high = m_pairCount;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (word(m_pairs + qsizetype(middle) * 8) < c) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    std::vector<char32_t> forms;
    for (; low < m_pairCount && word(m_pairs + qsizetype(low) * 8) == c; ++low) {
        forms.push_back(static_cast<char32_t>(word(m_pairs + qsizetype(low) * 8 + 4)));
    }
    return forms;
}

} // namespace verdanth::lookup
