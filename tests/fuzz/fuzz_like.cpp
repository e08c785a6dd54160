// Fuzz target: the program's LIKE on its own, pattern against text, as raw bytes (UTF-8 or
// not), with and without ESCAPE '\'. It must give what the engine's own LIKE gives wherever that
// one can be asked (no NUL, a pattern of at most 50,000 bytes), and what the test reference gives
// on well-formed text.
#include "data/like.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/testsupport.h"

#include <sqlite3.h>
#include <string_view>

using namespace verdanth;

namespace {

sqlite3 *plain = nullptr;
sqlite3_stmt *statement = nullptr;
sqlite3_stmt *escaped = nullptr;

bool engineLike(sqlite3_stmt *statement, std::string_view pattern, std::string_view text)
{
    sqlite3_reset(statement);
    sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, pattern.data(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    if (sqlite3_step(statement) != SQLITE_ROW) {
        fuzz::fail("the engine's LIKE failed", QString::fromUtf8(sqlite3_errmsg(plain)));
    }
    return sqlite3_column_int(statement, 0) != 0;
}

// Text the reference reads exactly as the engine does: valid UTF-8 without U+FFFE or U+FFFF,
// which the engine reads as U+FFFD.
bool plainUnicode(std::string_view bytes, QString &text)
{
    text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray back = text.toUtf8();
    return std::string_view(back.constData(), static_cast<size_t>(back.size())) == bytes &&
           !text.contains(QChar(0xfffe)) && !text.contains(QChar(0xffff));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (sqlite3_open_v2(":memory:", &plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(plain, "select ?1 like ?2", -1, &statement, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(plain, "select ?1 like ?2 escape '\\'", -1, &escaped, nullptr) != SQLITE_OK) {
        fuzz::fail("cannot prepare the engine's LIKE", {});
    }
    return 0;
}

// The first byte is the pattern's length; the pattern follows, the text is the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string_view pattern = rest.substr(0, data[0]);
    const std::string_view text = rest.substr(pattern.size());
    const bool ours = data::likeMatches(pattern, text);

    const auto hex = [](std::string_view bytes) {
        return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
    };
    if (pattern.find('\0') == std::string_view::npos && text.find('\0') == std::string_view::npos) {
        if (ours != engineLike(statement, pattern, text)) {
            fuzz::fail("differs from the engine's LIKE", hex(pattern) + QLatin1Char('/') + hex(text));
        }
        if (data::likeMatches(pattern, text, U'\\') != engineLike(escaped, pattern, text)) {
            fuzz::fail("differs from the engine's LIKE ... ESCAPE", hex(pattern) + QLatin1Char('/') + hex(text));
        }
    }
    QString patternText, textText;
    if (plainUnicode(pattern, patternText) && plainUnicode(text, textText) &&
        ours != test::referenceLike(patternText, textText)) {
        fuzz::fail("differs from the reference", patternText + QLatin1Char('/') + textText);
    }
    return 0;
}
