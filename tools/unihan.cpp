// verdanth_unihan_tool <Unihan_Readings.txt[.bz2]> <Unihan_Variants.txt[.bz2]> <corrections.txt> <out>
//
// Writes the pinyin table the name suggestions read (lookup/pinyin.h): every Mandarin reading
// Unihan knows for a character, from kMandarin, kHanyuPinyin, kXHC1983 and kTGHZ2013 together
// (kMandarin alone gives one reading, often not the one a TCM name is read with), without tones,
// ü written v; the traditional→simplified pairs of kSimplifiedVariant; and the hand-kept
// corrections merged in. Debian's unicode-data ships the Unihan files bzip2-compressed.
//
// Layout, little-endian: "VPY1"; u32 syllable count, each a u8 length and its letters; u32
// character count, each a u32 code point and the u32 index of its first reading, then one more
// index, the end of the last; u16 syllable ids, that many; u32 pair count, each u32 traditional
// and u32 simplified, sorted; u32 phrase count, each a u8 length, then that many u32 code points
// as typed and as written.
#include <algorithm>
#include <bzlib.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure(path + ": cannot read");
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".bz2") != 0) {
        return bytes;
    }
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
        throw Failure(path + ": cannot start bzip2");
    }
    std::string text;
    std::vector<char> chunk(1 << 20);
    stream.next_in = bytes.data();
    stream.avail_in = static_cast<unsigned>(bytes.size());
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<unsigned>(chunk.size());
        rc = BZ2_bzDecompress(&stream);
        text.append(chunk.data(), chunk.size() - stream.avail_out);
        if (rc == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            break;
        }
    }
    BZ2_bzDecompressEnd(&stream);
    if (rc != BZ_STREAM_END) {
        throw Failure(path + ": not a whole bzip2 file");
    }
    return text;
}

// One UTF-8 character from `text` at `at`, which moves past it.
char32_t nextChar(const std::string &text, std::size_t &at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) {
        throw Failure("not UTF-8");
    }
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        c = (c << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::vector<char32_t> decode(const std::string &text)
{
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        out.push_back(nextChar(text, at));
    }
    return out;
}

// A reading as Unihan writes it (tone marks, ü, ê, the syllabic m and n) in plain letters, ü as v,
// which is how it is typed. Empty when it holds anything else.
std::string toneless(const std::string &reading)
{
    std::string out;
    for (const char32_t c : decode(reading)) {
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c);
        } else if (c >= 0x300 && c <= 0x36F) {
            continue; // a combining tone mark
        } else if (std::u32string(U"āáǎà").find(c) != std::u32string::npos) {
            out += 'a';
        } else if (std::u32string(U"ēéěèêếề").find(c) != std::u32string::npos) {
            out += 'e';
        } else if (std::u32string(U"īíǐì").find(c) != std::u32string::npos) {
            out += 'i';
        } else if (std::u32string(U"ōóǒò").find(c) != std::u32string::npos) {
            out += 'o';
        } else if (std::u32string(U"ūúǔù").find(c) != std::u32string::npos) {
            out += 'u';
        } else if (std::u32string(U"üǖǘǚǜ").find(c) != std::u32string::npos) {
            out += 'v';
        } else if (c == U'ḿ') {
            out += 'm';
        } else if (std::u32string(U"ńňǹ").find(c) != std::u32string::npos) {
            out += 'n';
        } else {
            return {};
        }
    }
    return out;
}

char32_t codePoint(const std::string &field, const std::string &where)
{
    if (field.size() < 3 || field.compare(0, 2, "U+") != 0) {
        throw Failure(where + ": not a code point: " + field);
    }
    return static_cast<char32_t>(std::stoul(field.substr(2), nullptr, 16));
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

struct Table
{
    std::map<char32_t, std::set<std::string>> readings;
    std::set<std::pair<char32_t, char32_t>> pairs;
    std::vector<std::pair<std::vector<char32_t>, std::vector<char32_t>>> phrases;
};

// Calls `use` with each line of the file that is not blank or a comment, its fields split at
// tabs, and where it stands ("file:line") for the messages.
template <typename Use> void forEachEntry(const std::string &path, Use &&use)
{
    std::istringstream in(readFile(path));
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line[0] != '#') {
            use(split(line, '\t'), path + ":" + std::to_string(lineNumber));
        }
    }
}

void readReadings(const std::string &path, Table &table)
{
    forEachEntry(path, [&table](const std::vector<std::string> &fields, const std::string &where) {
        if (fields.size() != 3) {
            return;
        }
        const std::string &field = fields[1];
        if (field != "kMandarin" && field != "kHanyuPinyin" && field != "kXHC1983" && field != "kTGHZ2013") {
            return;
        }
        const char32_t c = codePoint(fields[0], where);
        // kMandarin lists readings; the others lists of "places:readings", readings joined by commas.
        for (const std::string &entry : split(fields[2], ' ')) {
            const std::size_t colon = entry.rfind(':');
            for (const std::string &reading :
                 split(colon == std::string::npos ? entry : entry.substr(colon + 1), ',')) {
                const std::string plain = toneless(reading);
                if (plain.empty()) {
                    throw Failure(where + ": a reading in letters this tool does not know: " + reading);
                }
                table.readings[c].insert(plain);
            }
        }
    });
}

void readVariants(const std::string &path, Table &table)
{
    forEachEntry(path, [&table](const std::vector<std::string> &fields, const std::string &where) {
        if (fields.size() != 3 || fields[1] != "kSimplifiedVariant") {
            return;
        }
        const char32_t from = codePoint(fields[0], where);
        for (const std::string &to : split(fields[2], ' ')) {
            const char32_t simplified = codePoint(to, where);
            if (simplified != from) {
                table.pairs.insert({from, simplified});
            }
        }
    });
}

void readCorrections(const std::string &path, Table &table)
{
    forEachEntry(path, [&table](const std::vector<std::string> &fields, const std::string &where) {
        if (fields.size() != 4) {
            throw Failure(where + ": needs four fields separated by tabs (kind, text, correction, reason); it has " +
                          std::to_string(fields.size()));
        }
        const std::vector<char32_t> text = decode(fields[1]);
        if (fields[0] == "variant") {
            const std::vector<char32_t> written = decode(fields[2]);
            if (text.size() != written.size() || text.size() > 255) {
                throw Failure(where + ": a variant and the form it stands for must be of the same length");
            }
            table.phrases.emplace_back(text, written);
        } else if (fields[0] == "reading") {
            const std::string &reading = fields[2];
            if (text.size() != 1 || reading.empty() ||
                !std::all_of(reading.begin(), reading.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
                throw Failure(where + ": a reading is one character and its pinyin in the letters a to z");
            }
            table.readings[text[0]].insert(reading);
        } else {
            throw Failure(where + ": unknown kind '" + fields[0] + "' (variant or reading)");
        }
    });
}

void put32(std::string &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

std::string serialize(const Table &table)
{
    std::map<std::string, std::uint16_t> ids;
    std::vector<std::string> syllables;
    for (const auto &[c, readings] : table.readings) {
        for (const std::string &reading : readings) {
            if (ids.emplace(reading, static_cast<std::uint16_t>(syllables.size())).second) {
                syllables.push_back(reading);
            }
        }
    }
    std::string out = "VPY1";
    put32(out, static_cast<std::uint32_t>(syllables.size()));
    for (const std::string &syllable : syllables) {
        out += static_cast<char>(syllable.size());
        out += syllable;
    }
    put32(out, static_cast<std::uint32_t>(table.readings.size()));
    std::uint32_t first = 0;
    for (const auto &[c, readings] : table.readings) {
        put32(out, static_cast<std::uint32_t>(c));
        put32(out, first);
        first += static_cast<std::uint32_t>(readings.size());
    }
    put32(out, first);
    for (const auto &[c, readings] : table.readings) {
        for (const std::string &reading : readings) {
            const std::uint16_t id = ids.at(reading);
            out += static_cast<char>(id & 0xFF);
            out += static_cast<char>(id >> 8);
        }
    }
    put32(out, static_cast<std::uint32_t>(table.pairs.size()));
    for (const auto &[from, to] : table.pairs) {
        put32(out, static_cast<std::uint32_t>(from));
        put32(out, static_cast<std::uint32_t>(to));
    }
    put32(out, static_cast<std::uint32_t>(table.phrases.size()));
    for (const auto &[typed, written] : table.phrases) {
        out += static_cast<char>(typed.size());
        for (const char32_t c : typed) {
            put32(out, static_cast<std::uint32_t>(c));
        }
        for (const char32_t c : written) {
            put32(out, static_cast<std::uint32_t>(c));
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <Unihan_Readings> <Unihan_Variants> <corrections> <out>\n", argv[0]);
        return 2;
    }
    try {
        Table table;
        readReadings(argv[1], table);
        readVariants(argv[2], table);
        readCorrections(argv[3], table);
        if (table.readings.empty() || table.pairs.empty()) {
            throw Failure(std::string(argv[1]) + ", " + argv[2] + ": no readings or no simplified forms in them");
        }
        const std::string bytes = serialize(table);
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            throw Failure(std::string(argv[4]) + ": cannot write");
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "verdanth_unihan_tool: %s\n", failure.what());
        return 1;
    }
    return 0;
}
