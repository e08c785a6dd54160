// The name suggestions' rules, as tables: what a typed text offers from a list of names, and from
// a small collection for several words, with the pinyin table the program embeds.
#include "data/error.h"
#include "data/sqlite.h"
#include "lookup/suggest.h"
#include "tests/support/testsupport.h"

#include <QtTest>

using namespace verdanth;
using namespace verdanth::lookup;

namespace {

// Real prescription names, in the order a collection would hold them; one comes twice.
const QStringList &names()
{
    // Built on the first call and shared from then on. The positions matter to order(): 补中益气汤
    // stands before both 补阳还五汤 and 金匮肾气丸, which it ties with in some rows. Its second entry lets
    // offered() see whether a repeated name is offered twice.
    static const QStringList list{
        QStringLiteral("补中益气汤"),   QStringLiteral("人参败毒散"),     QStringLiteral("白术散"),
        QStringLiteral("厚朴温中汤"),   QStringLiteral("知柏地黄丸"),     QStringLiteral("川芎茶调散"),
        QStringLiteral("阿胶鸡子黄汤"), QStringLiteral("黄芪桂枝五物汤"), QStringLiteral("干姜附子汤"),
        QStringLiteral("绿豆汤"),       QStringLiteral("女贞子汤"),       QStringLiteral("六味地黄丸"),
        QStringLiteral("补中益气汤"),   QStringLiteral("参苓白术散"),     QStringLiteral("人参汤"),
        QStringLiteral("八珍汤"),       QStringLiteral("补阳还五汤"),     QStringLiteral("益气聪明汤"),
        QStringLiteral("金匮肾气丸"),   QStringLiteral("𠀀字示例方"),     QStringLiteral("路路通饮"),
        QStringLiteral("丹参饮"),       QStringLiteral("苍术散"),         QStringLiteral("瓜蒌薤白白酒汤"),
        QStringLiteral("山楂丸"),       QStringLiteral("黄柏散")};
    return list;
}

} // namespace

// Tests the suggestions at three levels. offered() and order() ask the shared `m_index`, built
// from names(); wordsOfATypedText() checks the splitting alone; the last tests write a small
// SQLite file with collection(), open it as a Database and ask Suggestions, which takes in the
// texts as well as the names. In the tables, the first string of a row is only its label.
class SuggestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt calls this before each test function and again before each row of a table, so no two rows
    // share a directory.
    void init();

    void offered_data();
    void offered();
    void order_data();
    void order();
    void atMostTen();
    void wordsOfATypedText_data();
    void wordsOfATypedText();
    void severalWords_data();
    void severalWords();
    void wordsAsTyped_data();
    void wordsAsTyped();
    void namesOfTheCollectionOnceEach();

private:
    // Returns the path of a new file holding `rows`. It may be called once per test row: the file
    // name is fixed, and a second "create table data" on the same file would fail. `rows` goes
    // into the SQL as it stands, so callers must quote and escape their values.
    QString collection(const QString &rows);

    std::unique_ptr<NameIndex> m_index;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SuggestTest::initTestCase()
{
    // Made once for the whole run; the tests only call match() on it.
    m_index = std::make_unique<NameIndex>(names());
}

void SuggestTest::init()
{
    // Assigning the new directory deletes the previous one with its collection file.
    m_dir = std::make_unique<QTemporaryDir>();
}

// A collection of the program's own table made by the engine alone: `rows` are SQL value lists.
QString SuggestTest::collection(const QString &rows)
{
    const QString path = m_dir->filePath(QStringLiteral("collection.sqlite"));
    // The SqliteFile is a temporary, destroyed at the end of this statement, so it is gone before
    // the caller opens the path.
    test::SqliteFile(path).exec(QStringLiteral("create table data (编号 integer primary key, 标题 text, 内容 text);"
                                               "insert into data values ") +
                                rows);
    return path;
}

void SuggestTest::offered_data()
{
    // `offered` names must be among the suggestions, though others may come as well; `notOffered`
    // names must be absent. An empty `offered` is stricter: the result must then be empty
    // altogether.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");

    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    const auto list = [](std::initializer_list<const char *> texts) {
        QStringList out;
        for (const char *text : texts) {
            out << QString::fromUtf8(text);
        }
        return out;
    };

    QTest::newRow("characters at the start") << s("补中") << list({"补中益气汤"}) << list({"补阳还五汤"});
    QTest::newRow("characters inside") << s("益气") << list({"补中益气汤", "益气聪明汤"}) << list({"金匮肾气丸"});
    QTest::newRow("one character") << s("术") << list({"白术散", "参苓白术散", "苍术散"}) << list({"人参汤"});
    // This character lies above U+FFFF and takes two UTF-16 units in a QString, so code that steps
    // through single units would split it.
    QTest::newRow("beyond the basic plane") << s("𠀀") << list({"𠀀字示例方"}) << list({});
    // An ordinary space in front and a full-width one (U+3000) behind; both must be ignored.
    QTest::newRow("around blanks") << s(" 八珍　") << list({"八珍汤"}) << list({});

    QTest::newRow("traditional") << s("補中益氣湯") << list({"补中益气汤"}) << list({});
    QTest::newRow("traditional and simplified mixed") << s("補中益气") << list({"补中益气汤"}) << list({});
    QTest::newRow("traditional 乾 for 干") << s("乾薑") << list({"干姜附子汤"}) << list({});
    QTest::newRow("variant 蔘") << s("人蔘") << list({"人参败毒散", "人参汤"}) << list({});
    QTest::newRow("variant 蔘 inside") << s("丹蔘") << list({"丹参饮"}) << list({});
    QTest::newRow("variant 朮") << s("白朮") << list({"白术散", "参苓白术散"}) << list({});
    QTest::newRow("variant 朮, traditional 蒼") << s("蒼朮") << list({"苍术散"}) << list({});
    QTest::newRow("variant 黃耆") << s("黃耆") << list({"黄芪桂枝五物汤"}) << list({});
    QTest::newRow("variant 黄耆, simplified 黄") << s("黄耆桂枝") << list({"黄芪桂枝五物汤"}) << list({});
    // 耆 stands for 芪 only together with 黃 or 黄, as in the two rows above; by itself it must not
    // lead to 黄芪桂枝五物汤.
    QTest::newRow("耆 alone is no variant") << s("耆") << list({}) << list({"黄芪桂枝五物汤"});
    QTest::newRow("variant 黃蘗") << s("黃蘗") << list({"黄柏散"}) << list({});
    QTest::newRow("variant 山查") << s("山查") << list({"山楂丸"}) << list({});
    QTest::newRow("variant 栝樓") << s("栝樓薤白") << list({"瓜蒌薤白白酒汤"}) << list({});

    QTest::newRow("initials") << s("bzyqt") << list({"补中益气汤"}) << list({});
    QTest::newRow("initials in capitals") << s("BZYQT") << list({"补中益气汤"}) << list({});
    QTest::newRow("initials in mixed case") << s("bZyQ") << list({"补中益气汤"}) << list({});
    // The run may start inside a name: y, q, t are the last three syllables of bu zhong yi qi
    // tang. 益气聪明汤 also starts with y and q, but its third syllable is cong.
    QTest::newRow("initials of a run inside") << s("yqt") << list({"补中益气汤"}) << list({});
    // 参 can be read can as well as shen, so a table with one reading per character could miss this
    // name. The rows below do the same for other characters with several readings.
    QTest::newRow("initials, 参 as shen") << s("rsbds") << list({"人参败毒散"}) << list({});
    QTest::newRow("initials, 参 as shen first") << s("slbzs") << list({"参苓白术散"}) << list({});
    QTest::newRow("initials, 术 as zhu") << s("bzs") << list({"白术散"}) << list({});
    QTest::newRow("initials, 朴 as po") << s("hpwzt") << list({"厚朴温中汤"}) << list({});
    QTest::newRow("initials, 柏 as bo") << s("zbdhw") << list({"知柏地黄丸"}) << list({});
    QTest::newRow("initials, 芎 as xiong") << s("cxcts") << list({"川芎茶调散"}) << list({});
    QTest::newRow("initials, 阿 as e") << s("ejjzht") << list({"阿胶鸡子黄汤"}) << list({});
    QTest::newRow("initials, 阿 as a too") << s("ajjzht") << list({"阿胶鸡子黄汤"}) << list({});

    QTest::newRow("full pinyin") << s("buzhongyiqi") << list({"补中益气汤"}) << list({"补阳还五汤"});
    QTest::newRow("full pinyin apart") << s("bu zhong") << list({"补中益气汤"}) << list({});
    QTest::newRow("full pinyin, full-width space") << s("bu　zhong") << list({"补中益气汤"}) << list({});
    QTest::newRow("full pinyin, apostrophe") << s("bu'zhong'yi") << list({"补中益气汤"}) << list({});
    QTest::newRow("full pinyin, capitals") << s("BuZhong") << list({"补中益气汤"}) << list({});
    // Only the last syllable may be unfinished: bu is whole, and zh begins zhong.
    QTest::newRow("full pinyin, last syllable begun") << s("buzh") << list({"补中益气汤"}) << list({});
    QTest::newRow("full pinyin, 参 as shen") << s("renshen") << list({"人参败毒散", "人参汤"}) << list({});
    QTest::newRow("full pinyin, 术 as zhu") << s("baizhu") << list({"白术散", "参苓白术散"}) << list({});
    QTest::newRow("full pinyin, 朴 as po") << s("houpo") << list({"厚朴温中汤"}) << list({});
    QTest::newRow("full pinyin, 柏 as bo") << s("huangbo") << list({"黄柏散"}) << list({});
    QTest::newRow("full pinyin, 芎 as xiong") << s("chuanxiong") << list({"川芎茶调散"}) << list({});
    QTest::newRow("full pinyin, 阿 as e") << s("ejiao") << list({"阿胶鸡子黄汤"}) << list({});
    // The space closes the syllable after b, so "uzhong" would have to begin a new one, and no
    // pinyin syllable starts with u. Simply dropping blanks would turn this into buzhong and offer
    // the name.
    QTest::newRow("a space ends a syllable") << s("b uzhong") << list({}) << list({"补中益气汤"});

    QTest::newRow("ü as v") << s("nvzhen") << list({"女贞子汤"}) << list({});
    QTest::newRow("ü as ü") << s("nüzhen") << list({"女贞子汤"}) << list({});
    QTest::newRow("ü as V") << s("NVZHEN") << list({"女贞子汤"}) << list({});
    QTest::newRow("ü as Ü") << s("NÜZHEN") << list({"女贞子汤"}) << list({});
    // ü has to be typed as v or ü here, since 女 is read nü; compare 绿 below, which has a reading
    // with a plain u as well.
    QTest::newRow("u is not ü") << s("nuzhen") << list({}) << list({"女贞子汤"});
    QTest::newRow("lv for 绿") << s("lvdou") << list({"绿豆汤"}) << list({"路路通饮"});
    // 路路通饮 does start with lu, but its second syllable is lu again, not dou, so it must stay out
    // in both of these rows.
    QTest::newRow("lu for 路, and for 绿 read lù") << s("ludou") << list({"绿豆汤"}) << list({"路路通饮"});

    QTest::newRow("nothing in characters") << s("麒麟") << list({}) << names();
    QTest::newRow("nothing in letters") << s("xqzk") << list({}) << names();
    QTest::newRow("letters that are no pinyin") << s("qqq") << list({}) << names();
    QTest::newRow("blank") << s(" 　 ") << list({}) << names();
    // Letters and characters in one word match nothing, although bu and 中 would each fit the start
    // of 补中益气汤.
    QTest::newRow("letters and characters mixed") << s("bu中") << list({}) << names();
}

void SuggestTest::offered()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);

    // No limit is given, so the default one applies, and a row's `offered` names must all fit
    // within it.
    const QStringList found = m_index->match(typed);
    for (const QString &name : offered) {
        QVERIFY2(found.contains(name), qPrintable(name + QStringLiteral(" not offered; offered: ") + found.join(u' ')));
    }
    for (const QString &name : notOffered) {
        QVERIFY2(!found.contains(name), qPrintable(name + QStringLiteral(" offered")));
    }
    if (offered.isEmpty()) {
        QCOMPARE(found, QStringList());
    }
    // A set drops repeats, so equal sizes mean no name came twice, as 补中益气汤 could from its two
    // entries in names().
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), found.size());
}

// Each row gives the complete result in order. For 气 no name starts with it: 益气聪明汤 has it at index
// 1, 补中益气汤 and 金匮肾气丸 both at index 3. Those two are both five characters long, so their places in
// names() decide.
void SuggestTest::order_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");

    // The start first, then the place, then the shorter name, then the collection's order.
    QTest::newRow("start, then place, then order")
        << QStringLiteral("气")
        << QStringList{QStringLiteral("益气聪明汤"), QStringLiteral("补中益气汤"), QStringLiteral("金匮肾气丸")};
    // 人参败毒散 comes earlier in names(), but 人参汤 has three characters against five and goes first.
    QTest::newRow("start, then shorter") << QStringLiteral("人参")
                                         << QStringList{QStringLiteral("人参汤"), QStringLiteral("人参败毒散")};
    // Both names start with 补 and have five characters, so only their order in names() is left to
    // tell them apart.
    QTest::newRow("two at the start, the collection's order")
        << QStringLiteral("补") << QStringList{QStringLiteral("补中益气汤"), QStringLiteral("补阳还五汤")};
    QTest::newRow("start before a shorter name inside")
        << QStringLiteral("参")
        << QStringList{QStringLiteral("参苓白术散"), QStringLiteral("人参汤"), QStringLiteral("丹参饮"),
                       QStringLiteral("人参败毒散")};
    QTest::newRow("initials alike") << QStringLiteral("rs")
                                    << QStringList{QStringLiteral("人参汤"), QStringLiteral("人参败毒散")};
}

void SuggestTest::order()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QCOMPARE(m_index->match(typed), offered);
}

void SuggestTest::atMostTen()
{
    // 汤 is read tang, and digits not at all: 方0汤 to 方9汤 have it earliest.
    QStringList many;
    // Makes 方0汤 to 方29汤. The first ten have three characters, the other twenty four, so the
    // one-digit names must fill the list.
    for (int i = 0; i < 30; ++i) {
        many << QStringLiteral("方%1汤").arg(i);
    }
    const NameIndex index(many);
    const QStringList found = index.match(QStringLiteral("t"));
    QCOMPARE(found.size(), suggestionLimit);
    // Ties go by length, then by the collection's order.
    QCOMPARE(found.mid(0, 3), (QStringList{QStringLiteral("方0汤"), QStringLiteral("方1汤"), QStringLiteral("方2汤")}));
    // The next candidate, 方10汤, is longer and has 汤 one place later, so it must fall just outside
    // the limit.
    QCOMPARE(found.last(), QStringLiteral("方9汤"));
    // A limit given by the caller replaces the default.
    QCOMPARE(index.match(QStringLiteral("t"), 3).size(), 3);
}

// Words are parted by a space, a full-width space, 、 or ，. No empty word may come out, whether
// separators stand in a row, at the ends or alone.
void SuggestTest::wordsOfATypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("one") << QStringLiteral("人参") << QStringList{QStringLiteral("人参")};
    QTest::newRow("space") << QStringLiteral("人参 黄芪")
                           << QStringList{QStringLiteral("人参"), QStringLiteral("黄芪")};
    QTest::newRow("full-width space") << QStringLiteral("人参　黄芪")
                                      << QStringList{QStringLiteral("人参"), QStringLiteral("黄芪")};
    QTest::newRow("enumeration comma") << QStringLiteral("人参、黄芪、白术")
                                       << QStringList{QStringLiteral("人参"), QStringLiteral("黄芪"),
                                                      QStringLiteral("白术")};
    QTest::newRow("full-width comma") << QStringLiteral("人参，黄芪")
                                      << QStringList{QStringLiteral("人参"), QStringLiteral("黄芪")};
    QTest::newRow("runs of separators") << QStringLiteral("  人参 、　黄芪， ")
                                        << QStringList{QStringLiteral("人参"), QStringLiteral("黄芪")};
    QTest::newRow("ASCII comma is no separator")
        << QStringLiteral("人参,黄芪") << QStringList{QStringLiteral("人参,黄芪")};
    QTest::newRow("nothing") << QStringLiteral(" 　") << QStringList{};
}

void SuggestTest::wordsOfATypedText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    QCOMPARE(suggestionWords(typed), words);
}

void SuggestTest::severalWords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");

    // A name that holds a word first, then the rest by length and the collection's order.
    const QStringList both{QStringLiteral("黄芪人参汤"), QStringLiteral("参芪膏"), QStringLiteral("补气方")};
    // 黄芪人参汤 leads although it is the longest, because its name holds a typed word. 参芪膏 and 补气方
    // match through their texts, have three characters each and follow by their numbers, 3 before
    // 5.
    QTest::newRow("space") << QStringLiteral("人参 黄芪") << both;
    QTest::newRow("full-width space") << QStringLiteral("人参　黄芪") << both;
    QTest::newRow("enumeration comma") << QStringLiteral("人参、黄芪") << both;
    // The words are turned round here, and the result must not change.
    QTest::newRow("full-width comma") << QStringLiteral("黄芪，人参") << both;
    // 当归 stands only in the text of 补气方, so each further word narrows the result: every word has
    // to be found, not just one.
    QTest::newRow("three words") << QStringLiteral("人参 黄芪 当归") << QStringList{QStringLiteral("补气方")};
    QTest::newRow("no row holds both") << QStringLiteral("人参 麒麟") << QStringList{};
    // Each row holds 人参, so only the number of words keeps these from being offered.
    QTest::newRow("as many words as may be")
        << QStringList(suggestionWordLimit, QStringLiteral("人参")).join(QLatin1Char(' '))
        << QStringList{QStringLiteral("人参败毒散"), QStringLiteral("黄芪人参汤"), QStringLiteral("参芪膏"),
                       QStringLiteral("补气方")};
    // One word too many gives an empty result; the surplus is not simply cut off, as the first
    // words alone would find the four names above.
    QTest::newRow("more words than may be")
        << QStringList(suggestionWordLimit + 1, QStringLiteral("人参")).join(QLatin1Char(' ')) << QStringList{};
    // 4000 words in 12000 characters, which must be turned down like any other text over the
    // limit.
    QTest::newRow("a pasted page") << QStringLiteral("人参 黄芪 ").repeated(2000) << QStringList{};
    // Letters apart are pinyin syllables, not words to look for in the texts.
    QTest::newRow("pinyin apart") << QStringLiteral("ren shen")
                                  << QStringList{QStringLiteral("人参败毒散"), QStringLiteral("黄芪人参汤")};
}

void SuggestTest::severalWords()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    // 补气方 holds both words in its text only, 参芪膏 neither in its name as typed; 人参败毒散 only 人参;
    // 黄芪人参汤 twice, offered once.
    const data::Database db(collection(QStringLiteral("(5, '补气方', '【组成】人参、黄芪、当归。'),"
                                                      "(2, '黄芪人参汤', '【组成】黄芪、人参。'),"
                                                      "(9, '人参败毒散', '【组成】人参、羌活。'),"
                                                      "(3, '参芪膏', '【组成】人参、黄芪。'),"
                                                      "(7, '黄芪人参汤', '【组成】黄芪、人参、甘草。'),"
                                                      "(8, '空方', null)")));
    // The rows were inserted as 5, 2, 9, 3, 7, 8, so the expected lists also show that the
    // collection's order follows 编号 and not the order of insertion. Row 8 has a null text, which
    // must match no word and cause no error.
    Suggestions suggestions(db);
    QCOMPARE(suggestions.suggest(typed), offered);
}

void SuggestTest::wordsAsTyped_data()
{
    // `finds` says whether some row of wordsAsTyped() holds the words literally. The characters
    // are those with a meaning in SQL: % and _ are LIKE wildcards, a backslash is a common escape,
    // and an apostrophe ends a string.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("finds");
    // Alone, and beside words every row holds, where a wildcard would take in every row.
    QTest::newRow("%") << QStringLiteral("%") << true;
    QTest::newRow("_") << QStringLiteral("_") << true;
    QTest::newRow("backslash") << QStringLiteral("\\") << true;
    QTest::newRow("apostrophe") << QStringLiteral("'") << true;
    // Some names hold one apostrophe but none holds two together, so doubling it for SQL must not
    // change what is looked for.
    QTest::newRow("two apostrophes") << QStringLiteral("''") << false;
    QTest::newRow("apostrophe in a name") << QStringLiteral("方'") << true;
    QTest::newRow("% %") << QStringLiteral("% %") << true;
    QTest::newRow("_ _") << QStringLiteral("_ _") << true;
    // 百分%方 holds a % and 下_划方 a _, but no row holds both. Read as wildcards, the two would match
    // every row.
    QTest::newRow("_ %") << QStringLiteral("_ %") << false;
    // No row holds a backslash followed by a percent sign. Taken as an escape, the backslash would
    // vanish and 百分%方 would be found.
    QTest::newRow("escaped percent") << QStringLiteral("\\%") << false;
    QTest::newRow("word and %") << QStringLiteral("黄芩 %") << true;
    QTest::newRow("word and _") << QStringLiteral("黄芩、_") << true;
    QTest::newRow("word and backslash") << QStringLiteral("黄芩 \\") << true;
    QTest::newRow("word and apostrophe") << QStringLiteral("黄芩，'") << true;
    // As a wildcard, 1_0 would match 100 in 百分%方 and 1x0 in 黄芩滑石汤; no row has it letter for
    // letter.
    QTest::newRow("a wildcard's run") << QStringLiteral("黄芩 1_0") << false;
    QTest::newRow("written as typed") << QStringLiteral("黄芩 100%") << true;
    // a_b stands only in the text of 下_划方, so this row is found only because two words are typed:
    // a single word is looked for in the names alone.
    QTest::newRow("a_b") << QStringLiteral("a_b 黄芩") << true;
}

void SuggestTest::wordsAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, finds);
    // Every row holds 黄芩; a few hold a %, a _, a \ or a ' besides, in the name or the text.
    const QList<QStringList> rows{
        {QStringLiteral("验方'引号汤"), QStringLiteral("【组成】黄芩。")},
        {QStringLiteral("百分%方"), QStringLiteral("【组成】黄芩100%。")},
        {QStringLiteral("下_划方"), QStringLiteral("【组成】黄芩、a_b。")},
        {QStringLiteral("斜\\线方"), QStringLiteral("【组成】黄芩\\甘草。")},
        {QStringLiteral("黄芩汤"), QStringLiteral("【组成】黄芩、芍药。")},
        {QStringLiteral("黄芩滑石汤"), QStringLiteral("【组成】黄芩、滑石、1x0。")},
    };
    QString values;
    for (int i = 0; i < rows.size(); ++i) {
        // Builds one "(number, 'name', 'text')" per row, with a comma before each but the first.
        // Name and text go in through one two-argument arg(), which fills %3 and %4 in a single
        // pass, so a % inside a value is not taken for a place marker. Apostrophes are doubled, as
        // an SQL string needs.
        values += QStringLiteral("%1(%2, '%3', '%4')")
                      .arg(i > 0 ? QStringLiteral(",") : QString())
                      .arg(i + 1)
                      .arg(QString(rows[i][0]).replace(QLatin1Char('\''), QStringLiteral("''")),
                           QString(rows[i][1]).replace(QLatin1Char('\''), QStringLiteral("''")));
    }
    const data::Database db(collection(values));
    Suggestions suggestions(db);
    const QStringList offered = suggestions.suggest(typed);

    // The reference, made here from the rows: each word letter for letter, in the name alone for
    // one word, in the name or the text for several.
    const QStringList words = suggestionWords(typed);
    QStringList reference;
    for (const QStringList &row : rows) {
        // all_of is true for an empty list, so a typed text without words would make every row a
        // match here; the rows above therefore each hold at least one word.
        const bool holds = std::all_of(words.begin(), words.end(), [&](const QString &word) {
            return row[0].contains(word) || (words.size() > 1 && row[1].contains(word));
        });
        if (holds) {
            reference << row[0];
        }
    }
    // Checks the table against the reference first, so a wrong `finds` or a changed row shows up
    // here and not as a failure of the suggestions.
    QCOMPARE(!reference.isEmpty(), finds);
    QCOMPARE(QSet<QString>(offered.begin(), offered.end()), QSet<QString>(reference.begin(), reference.end()));
    // Sets ignore order and repeats. Order is left to severalWords(), while equal sizes rule out a
    // name offered twice, since the six names all differ.
    QCOMPARE(offered.size(), reference.size());
}

void SuggestTest::namesOfTheCollectionOnceEach()
{
    // The names come from the collection in its order, each once; a null or empty name is none.
    const data::Database db(
        collection(QStringLiteral("(4, '四君子汤', '甲'), (1, '四物汤', '乙'), (2, '四君子汤', '丙'),"
                                  "(3, null, '丁'), (6, '', '戊'), (5, '四逆散', '己')")));
    Suggestions suggestions(db);
    // 四君子汤 is stored under 2 and 4 yet comes once, and last, because it has four characters. 四物汤
    // (1) and 四逆散 (5) have three each and keep the order of their numbers.
    QCOMPARE(suggestions.suggest(QStringLiteral("四")),
             (QStringList{QStringLiteral("四物汤"), QStringLiteral("四逆散"), QStringLiteral("四君子汤")}));
    // The initials of si jun zi tang, to show that a repeated name is offered once for pinyin as
    // well.
    QCOMPARE(suggestions.suggest(QStringLiteral("sjzt")), QStringList{QStringLiteral("四君子汤")});
    // A null string has no words and must give an empty list, not the whole collection.
    QCOMPARE(suggestions.suggest(QString()), QStringList());
}

// Runs with a QCoreApplication only: nothing here makes a window, so the test needs no display.
QTEST_GUILESS_MAIN(SuggestTest)
#include "test_suggest.moc"
