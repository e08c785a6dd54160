// The connection's LIKE is the program's own (a byte search for the program's "%keyword%"
// patterns). It must answer every question exactly as SQLite's LIKE does: wildcards, ASCII case,
// other scripts, characters beyond the BMP, NUL, malformed UTF-8, NULL and non-text values.
#include "sqliteaccess.h"

#include <QtTest>

#include <sqlite3.h>
#include <string>
#include <vector>

using namespace verdanth;

namespace {

// An in-memory database with one table, using either the program's LIKE or the engine's own. Tests
// feed the same values to one of each and compare the answers as strings. Column x has no type, so
// a value keeps the type it was inserted with.
class Db
{
public:
    explicit Db(bool fastLike)
    {
        // The order of the conditions matters: the function is installed only on a connection that
        // did open, and only when asked for.
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK || (fastLike && !data::installFastLike(m_db))) {
            qFatal("cannot open an in-memory database");
        }
        exec("CREATE TABLE t (x)");
    }
    // sqlite3_close refuses to close while a statement is still open, so each prepared statement
    // has to be finalized first; insertText() and answer() do that.
    ~Db() { sqlite3_close(m_db); }
    // A copy would close the same handle a second time.
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        }
    }

    void insertText(const std::string &text)
    {
        sqlite3_stmt *stmt = prepare("INSERT INTO t VALUES (?1)");
        // The explicit length keeps a NUL inside the text, and SQLITE_TRANSIENT makes SQLite take
        // its own copy. Malformed UTF-8 goes in byte for byte.
        sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }

    // Every row's `x LIKE pattern` in one string: one statement, so a pattern looked at once is
    // used for every row.
    std::string scan(const std::string &pattern)
    {
        // One character per row: 1, 0, or N for NULL. The coalesce is needed because group_concat
        // skips NULLs, which would shift the later answers. With rows "a" and "b", the pattern
        // "%a%" gives "10".
        sqlite3_stmt *stmt = prepare("SELECT group_concat(coalesce(x LIKE ?1, 'N'), '') FROM t ORDER BY rowid");
        sqlite3_bind_text(stmt, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        return answer(stmt);
    }

    // One question, with the two values as written by `bind`.
    template <typename Bind> std::string ask(Bind bind)
    {
        // ?1 is the text and ?2 the pattern; `bind` has to set both, since an unbound parameter
        // counts as NULL and would give N.
        sqlite3_stmt *stmt = prepare("SELECT coalesce(?1 LIKE ?2, 'N')");
        bind(stmt);
        return answer(stmt);
    }

    std::string value(const char *sql) { return answer(prepare(sql)); }

private:
    // The caller owns the statement and passes it to answer() or finalizes it itself.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        }
        return stmt;
    }

    // Steps once, returns the first column as text and finalizes the statement, which must not be
    // used afterwards.
    std::string answer(sqlite3_stmt *stmt)
    {
        std::string result;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            // Copied into a std::string here because the column's memory is released with the
            // statement. A NULL column becomes an empty string.
            result = text ? text : "";
        } else {
            // A failure while running becomes part of the answer, so two databases can be compared
            // on their errors as well.
            result = std::string("error: ") + sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(stmt);
        return result;
    }

    sqlite3 *m_db = nullptr;
};

// Building blocks for the random strings: letters in both cases, the two wildcards, other scripts,
// line breaks and raw byte sequences. The NUL is built with a count, as a plain "\0" literal would
// become an empty string. Adding or moving a token changes what the fixed seed produces.
const std::vector<std::string> &tokens()
{
    static const std::vector<std::string> list{"a",
                                               "A",
                                               "b",
                                               "%",
                                               "_",
                                               "补",
                                               "气",
                                               "\xF0\xA0\x80\x80",
                                               "é",
                                               "É",
                                               " ",
                                               "\r\n",
                                               "\x80",
                                               "\xE8\xA1",
                                               "\xC2\x80",
                                               "\xE0\x82\x80",
                                               "\xEF\xBF\xBD",
                                               "\xEF\xBF\xBE",
                                               "\xED\xA0\x80",
                                               "\xF8\x80\x80\x81\x80",
                                               std::string(1, '\0')};
    return list;
}

// A fixed sequence of strings made of the tokens above.
class Strings
{
public:
    explicit Strings(quint32 seed) : m_state(seed) {}
    std::string next(int maxTokens)
    {
        std::string s;
        // The + 1 makes the upper bound inclusive: next(3) uses between 0 and 3 tokens, so empty
        // strings turn up too.
        const int n = static_cast<int>(draw() % static_cast<quint32>(maxTokens + 1));
        for (int i = 0; i < n; ++i) {
            s += tokens()[draw() % tokens().size()];
        }
        return s;
    }

private:
    quint32 draw()
    {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same on each platform. The low
        // bits of such a generator repeat quickly (the lowest just alternates), which is why the
        // result drops eight of them.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    quint32 m_state;
};

// Percent-encoding keeps failure messages readable: QVERIFY2 takes a C string, which a raw NUL
// would cut short. The pattern "%a%" is shown as "%25a%25".
QByteArray show(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size())).toPercentEncoding();
}

} // namespace

class LikeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsSqlite_data();
    void sameAsSqlite();
    void valuesOfEveryType_data();
    void valuesOfEveryType();
    void patternTooLong();
};

void LikeTest::sameAsSqlite_data()
{
    QTest::addColumn<std::vector<std::string>>("texts");
    QTest::addColumn<std::vector<std::string>>("patterns");

    // Texts with a NUL are given their byte count, or the literal would end there: one byte for x,
    // one for the NUL and three for each CJK character make 8, and the second one has 3 + 1 + 3 =
    // 7.
    const std::vector<std::string> texts{"",
                                         "a",
                                         "A",
                                         "补气汤",
                                         "参芪补气汤【来源】示例",
                                         "abc",
                                         "xA_bx",
                                         "é",
                                         "É",
                                         "\xF0\xA0\x80\x80字示例方",
                                         std::string("x\0补气", 8),
                                         std::string("补\0气", 7),
                                         "\x80补气",
                                         "\xE0\x82\x80",
                                         "\xC2\x80",
                                         "\xE8\xA1\xA5\x80\xE6\xB0\x94",
                                         "\xE8\xA1",
                                         "\xEF\xBF\xBE",
                                         "\xED\xA0\x80补气",
                                         "100% a_b 'q' \"d\""};
    // SQLite's LIKE folds the case of ASCII letters alone, so "%ABC%" finds "abc" while "%É%" must
    // not find "é". Both kinds of pair are among the texts and patterns.
    const std::vector<std::string> patterns{
        "%",      "%%",      "",       "_",          "%_%",   "a",      "A",          "%a%",
        "%A%",    "%补气%",  "补气",   "%补_%",      "_补%",  "%补气",  "补气%",      "%\xF0\xA0\x80\x80%",
        "%a_b%",  "%'%",     "%\"%",   "%é%",        "%É%",   "%100%%", "%\xC2\x80%", "%\xEF\xBF\xBD%",
        "%\x80%", "%气%汤%", "%%补%%", "%\xE8\xA1%", "%ABC%", "%c%",    "_%_",        "%_"};
    QTest::newRow("chosen") << texts << patterns;

    // The fixed seed makes a failure repeatable. The order of the calls in the loop is part of
    // that, since all three lists draw from the same sequence.
    Strings strings(20240601);
    std::vector<std::string> randomTexts;
    std::vector<std::string> randomPatterns;
    std::vector<std::string> keywordPatterns;
    for (int i = 0; i < 300; ++i) {
        randomTexts.push_back(strings.next(10));
        randomPatterns.push_back(strings.next(5));
        // The form of the program's own patterns. The keyword may come out empty, which gives
        // "%%", and may itself contain wildcards.
        keywordPatterns.push_back("%" + strings.next(3) + "%");
    }
    QTest::newRow("random patterns") << randomTexts << randomPatterns;
    QTest::newRow("random keywords") << randomTexts << keywordPatterns;
}

void LikeTest::sameAsSqlite()
{
    QFETCH(std::vector<std::string>, texts);
    QFETCH(std::vector<std::string>, patterns);

    Db own(true);
    Db sqlite(false);
    // Same texts in the same order, so that each position in the two scan results stands for the
    // same row.
    for (const std::string &text : texts) {
        own.insertText(text);
        sqlite.insertText(text);
    }
    for (const std::string &pattern : patterns) {
        const std::string expected = sqlite.scan(pattern);
        QVERIFY2(own.scan(pattern) == expected, show(pattern).constData());
    }
    // One question at a time, and the matcher on its own.
    for (const std::string &pattern : patterns) {
        for (const std::string &text : texts) {
            // Used once for each database, so both get identical bytes. With 300 texts and 300
            // patterns this makes 90000 pairs per random row.
            const auto bind = [&](sqlite3_stmt *stmt) {
                sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 2, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
            };
            const std::string expected = sqlite.ask(bind);
            QVERIFY2(own.ask(bind) == expected, (show(text) + " LIKE " + show(pattern)).constData());
            // The matcher takes the pattern first and the text second, the reverse of the bindings
            // above. It gets no lengths, so both strings end at their first NUL.
            const bool matches = data::likeMatches(reinterpret_cast<const unsigned char *>(pattern.c_str()),
                                                   reinterpret_cast<const unsigned char *>(text.c_str()));
            QVERIFY2(matches == (expected == "1"), (show(text) + " LIKE " + show(pattern)).constData());
        }
    }
}

void LikeTest::valuesOfEveryType_data()
{
    // Both columns hold pieces of SQL, not values: "null" means the keyword and "'a'" a quoted
    // text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    const auto row = [](const char *name, const char *text, const char *pattern) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(pattern);
    };
    row("null text", "null", "'%'");
    row("null pattern", "'a'", "null");
    row("integer", "12345", "'%234%'");
    row("real", "0.5", "'%.5'");
    row("blob", "x'e8a1a5e6b094'", "'%气%'");
    row("blob with nul", "x'61006200'", "'%b%'");
    row("blob and null", "x'61'", "null");
    row("blob pattern", "'补气'", "x'25e6b09425'");
    row("integer pattern", "'a12b'", "12");
    row("column", "x", "'%'");
    // The pattern differs from row to row: '%1%' matches 'a1b' and '%2%' does not. A pattern kept
    // from the first row would wrongly give two matches.
    row("pattern from the row", "'a1b'", "'%' || x || '%'");
}

void LikeTest::valuesOfEveryType()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    // Over two rows: a pattern looked at once must hold for the second row too.
    const QByteArray sql = (QStringLiteral("SELECT group_concat(coalesce(") + text + QStringLiteral(" LIKE ") +
                            pattern + QStringLiteral(", 'N'), '') FROM t"))
                               .toUtf8();
    Db own(true);
    Db sqlite(false);
    for (Db *db : {&own, &sqlite}) {
        db->exec("INSERT INTO t VALUES (1), (2)");
    }
    const std::string expected = sqlite.value(sql.constData());
    // Guards against two databases that agree merely because neither of them answered anything.
    QVERIFY(!expected.empty());
    QCOMPARE(own.value(sql.constData()), expected);
}

void LikeTest::patternTooLong()
{
    // 60002 bytes with the two percent signs, above the 50000 that SQLite allows a LIKE pattern by
    // default.
    const std::string pattern = "%" + std::string(60000, 'a') + "%";
    Db own(true);
    Db sqlite(false);
    // One row is enough, but it is needed: over an empty table LIKE would not run and no error
    // would arise.
    own.insertText("aaa");
    sqlite.insertText("aaa");
    const std::string expected = sqlite.scan(pattern);
    // Makes sure the engine really refused the pattern, so that the comparison below is one of
    // error messages.
    QVERIFY(expected.rfind("error: ", 0) == 0);
    QCOMPARE(own.scan(pattern), expected);
}

QTEST_GUILESS_MAIN(LikeTest)
#include "test_like.moc"
