/*
 * Turns two Unihan files and a corrections file into a Table, then renders that table as C++
 * arrays. Each input goes through forEachEntry, which loads the whole file, splits its lines into
 * fields and hands them to a reader that fills one part or more of the shared Table. Bad input
 * raises an exception and ends the run, while Unihan lines with other field names are passed over.
 * Rendering only reads the finished Table, whose ordered maps and sets make the same input give
 * the same text.
 */
#include "tools/unihan/unihan.h"

#include <algorithm>
#include <bzlib.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace verdanth::unihan {

namespace {

// The name alone decides whether the bytes are decompressed; the content is not examined for it.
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
        // avail_out is what is left unfilled of the chunk, so the difference is what this call
        // produced; the last chunk is usually a partial one.
        text.append(chunk.data(), chunk.size() - stream.avail_out);
        // All input is used up and the output still had room, yet the end of the stream was not
        // reached: the file is cut short. Without this break the loop would go on calling with
        // nothing to feed it. rc stays BZ_OK, so the check after the loop reports the file.
        if (rc == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            break;
        }
    }
    // Released before rc is checked, so that the throw does not leak the decompressor's memory.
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
    // The lead byte tells how many bytes follow; -1 marks 0x80 to 0xBF, which can only continue a
    // character.
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) {
        throw Failure("not UTF-8");
    }
    // The mask keeps the lead byte's payload: 5 bits for one following byte, 4 for two, 3 for
    // three. For ü, bytes C3 BC, that leaves 3, and the loop makes (3 << 6) | 0x3C = 0xFC.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        c = (c << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::u32string decode(const std::string &text)
{
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        out += nextChar(text, at);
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
            // One unknown character rejects the whole reading instead of being dropped, which
            // would leave a wrong syllable. Capitals count as unknown too.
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
    // Parsing stops at the first character that is not a hex digit, so "U+4E00" gives 0x4E00 and
    // anything attached after the digits is ignored. With no digit at all, stoul throws its own
    // exception.
    return static_cast<char32_t>(std::stoul(field.substr(2), nullptr, 16));
}

// Empty parts are dropped, so two separators in a row count as one and a field count is a count of
// non-empty fields.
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

// Calls `use` with each line of the file that is not blank or a comment, its fields split at
// tabs, and where it stands ("file:line") for the messages.
template <typename Use> void forEachEntry(const std::string &path, Use &&use)
{
    std::istringstream in(readFile(path));
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number in a message is the
        // line's real position in the file.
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
            // The part before the colon may hold commas of its own, so it is cut off before the
            // split at commas. An entry "12.3,45.6:lǜ,lù" yields lǜ and lù, stored as "lv" and
            // "lu".
            const std::size_t colon = entry.rfind(':');
            for (const std::string &reading :
                 split(colon == std::string::npos ? entry : entry.substr(colon + 1), ',')) {
                const std::string plain = toneless(reading);
                if (plain.empty()) {
                    throw Failure(where + ": a reading in letters this tool does not know: " + reading);
                }
                // Readings that differ only in tone collapse here: hǎo and hào both become one
                // "hao".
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
            // A character listed as its own simplified form needs no conversion and is left out.
            // One with several forms gets a pair for each.
            if (simplified != from) {
                table.simplified.insert({from, simplified});
            }
        }
    });
}

void readCorrections(const std::string &path, Table &table)
{
    forEachEntry(path, [&table](const std::vector<std::string> &fields, const std::string &where) {
        // As split drops empty fields, a line with an empty reason has three fields and fails
        // here. The reason is required but not stored.
        if (fields.size() != 4) {
            throw Failure(where + ": needs four fields separated by tabs (kind, text, correction, reason); it has " +
                          std::to_string(fields.size()));
        }
        const std::u32string text = decode(fields[1]);
        if (fields[0] == "variant") {
            const std::u32string written = decode(fields[2]);
            // Lengths are compared in characters, not bytes, so the two forms match position by
            // position.
            if (text.empty() || text.size() != written.size()) {
                throw Failure(where + ": a variant and the form it stands for must be of the same length");
            }
            table.variants.emplace_back(text, written);
        } else if (fields[0] == "reading") {
            const std::string &reading = fields[2];
            if (text.size() != 1 || reading.empty() ||
                !std::all_of(reading.begin(), reading.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
                throw Failure(where + ": a reading is one character and its pinyin in the letters a to z");
            }
            // Adds to the readings from Unihan and replaces none. The text skips toneless, so it
            // must already be in typed form, with v for ü.
            table.readings[text[0]].insert(reading);
        } else {
            throw Failure(where + ": unknown kind '" + fields[0] + "' (variant or reading)");
        }
    });
}

// A list of numbers in hex, a dozen to a line.
template <typename Numbers> std::string hexList(const Numbers &numbers)
{
    std::string out;
    int column = 0;
    for (const auto number : numbers) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X,", static_cast<unsigned>(number));
        out += column == 0 ? "    " : " ";
        out += text;
        // Thirteen numbers give a full line and a line of one. After a full line column is back at
        // 0, so the return adds no second newline.
        if (++column == 12) {
            out += '\n';
            column = 0;
        }
    }
    return column == 0 ? out : out + '\n';
}

std::string u32Literal(const std::u32string &text)
{
    std::string out = "U\"";
    for (const char32_t c : text) {
        char escape[16];
        // Always eight hex digits, as \U requires: 中 becomes \U00004E2D. The output stays plain
        // ASCII whatever the characters are.
        std::snprintf(escape, sizeof escape, "\\U%08X", static_cast<unsigned>(c));
        out += escape;
    }
    return out + '"';
}

} // namespace

Table readTable(const std::string &readingsFile, const std::string &variantsFile, const std::string &corrections)
{
    Table table;
    readReadings(readingsFile, table);
    readVariants(variantsFile, table);
    readCorrections(corrections, table);
    // Given the two Unihan files in the wrong order, the readers would skip every line without
    // complaint; the lack of simplified forms shows it here.
    if (table.readings.empty() || table.simplified.empty()) {
        throw Failure(readingsFile + ", " + variantsFile + ": no readings or no simplified forms in them");
    }
    return table;
}

std::string source(const Table &table)
{
    std::vector<char32_t> characters;
    // Holds one entry more than characters: readings of character i run from starts[i] up to
    // starts[i + 1], so the last character needs no special case.
    std::vector<std::uint32_t> starts{0};
    std::string text;
    for (const auto &[c, readings] : table.readings) {
        characters.push_back(c);
        for (const std::string &reading : readings) {
            // Text no longer than the last start means this is the character's first reading,
            // which gets no blank before it. Readings {le, liao} and then {hao} give "le liaohao"
            // with starts 0, 7, 10; only starts separates characters.
            text += (text.size() == starts.back() ? "" : " ") + reading;
        }
        starts.push_back(static_cast<std::uint32_t>(text.size()));
    }
    std::vector<char32_t> traditional;
    std::vector<char32_t> simplified;
    // Two parallel arrays in the set's order, sorted by traditional form: equal indexes belong
    // together.
    for (const auto &[from, to] : table.simplified) {
        traditional.push_back(from);
        simplified.push_back(to);
    }
    std::string out = "// Made by tools/unihan from Unihan (Debian's unicode-data) and assets/name-corrections.txt.\n"
                      "#include \"lookup/pinyin.h\"\n\n"
                      "namespace verdanth::lookup::pinyin {\n\n";
    // A const at namespace scope is private to its source file unless declared extern, hence the
    // keyword on each definition.
    out += "extern const std::size_t characterCount = " + std::to_string(characters.size()) + ";\n";
    out += "extern const char32_t characters[] = {\n" + hexList(characters) + "};\n";
    out += "extern const std::uint32_t readingStarts[] = {\n" + hexList(starts) + "};\n";
    out += "extern const char readingText[] =\n";
    // The compiler joins adjacent literals, so a cut may fall inside a reading without harm. The
    // text holds only a to z and blanks, so nothing needs escaping.
    for (std::size_t at = 0; at < text.size(); at += 96) {
        out += "    \"" + text.substr(at, 96) + "\"\n";
    }
    out += "    \"\";\n";
    out += "extern const std::size_t formCount = " + std::to_string(traditional.size()) + ";\n";
    out += "extern const char32_t traditionalForms[] = {\n" + hexList(traditional) + "};\n";
    out += "extern const char32_t simplifiedForms[] = {\n" + hexList(simplified) + "};\n";
    // Counts the real variants only, without the empty entry that closes the array.
    out += "extern const std::size_t variantCount = " + std::to_string(table.variants.size()) + ";\n";
    out += "extern const Variant variants[] = {\n";
    for (const auto &[typed, written] : table.variants) {
        out += "    {" + u32Literal(typed) + ", " + u32Literal(written) + "},\n";
    }
    // One more, empty, so that the array is never of size zero.
    return out + "    {U\"\", U\"\"},\n};\n\n} // namespace verdanth::lookup::pinyin\n";
}

} // namespace verdanth::unihan
