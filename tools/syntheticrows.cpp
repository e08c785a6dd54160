/*
 * Makes up a collection of sample prescription records for testing, in proportions given per unit
 * of `unitRows` rows and scaled to the size asked for. Generator lays the rows out by number:
 * headed texts first, with a null row among them, and free texts at the end. It first draws which
 * rows get which section or oddity, then writes each row in turn, and syntheticRows finally
 * shuffles the result. The content draws share one random stream, so adding, removing or
 * reordering a draw changes what a seed produces from there on.
 */
#include "tools/syntheticrows.h"

#include <algorithm>

namespace verdanth::tools {

namespace {

// splitmix64: specified bit for bit, unlike the standard library's distributions, so a seed
// gives the same collection with every compiler.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // The additions and multiplications are meant to wrap modulo 2^64, which unsigned arithmetic
    // guarantees.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < bound
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // below(100) gives 0 to 99, so 40 is true for 40 of the 100 values, 0 is never true and 100
    // always is.
    bool chance(unsigned percent) { return below(100) < percent; }
    // The list must not be empty, since below() divides by its size. The result refers to an
    // element of the list itself.
    template <typename T> const T &pick(const std::vector<T> &items) { return items[below(items.size())]; }

private:
    std::uint64_t m_state;
};

// title() takes the first three bytes of an entry as one character, so each name must begin with a
// character that is three bytes long in UTF-8. Changing the length of the list also changes what a
// seed picks.
const std::vector<std::string> herbs{
    "人参",   "党参",   "黄芪",   "白术", "茯苓",   "当归", "川芎", "白芍", "熟地黄", "生地黄", "山药", "山茱萸",
    "泽泻",   "牡丹皮", "陈皮",   "半夏", "柴胡",   "升麻", "桂枝", "麻黄", "杏仁",   "石膏",   "知母", "黄连",
    "黄芩",   "黄柏",   "栀子",   "连翘", "金银花", "薄荷", "荆芥", "防风", "羌活",   "独活",   "桑叶", "菊花",
    "枸杞子", "女贞子", "何首乌", "阿胶", "红花",   "桃仁", "丹参", "三七", "乳香",   "没药",   "大黄", "芒硝",
    "厚朴",   "枳实",   "木香",   "砂仁", "山楂",   "神曲", "麦芽", "大枣", "生姜",   "干姜",   "附子", "肉桂",
    "五味子", "麦冬",   "天冬",   "玄参", "酸枣仁", "远志", "茯神", "龙骨", "牡蛎",   "车前子", "滑石", "木通",
    "槟榔",   "使君子", "益母草", "香附", "艾叶",   "地榆", "槐角", "白芷", "珍珠粉", "墨旱莲"};
// 甘草 goes into most texts and 麝香 into very few: a frequent and a rare keyword for measuring.
const std::string frequentHerb = "甘草";
// Neither keyword is in `herbs`, so only the two branches in herbList decide how often they occur.
const std::string rareHerb = "麝香";

const std::vector<std::string> effects{"健脾", "养血", "安神", "清热", "解毒", "活血", "化瘀", "理气",
                                       "止痛", "祛风", "散寒", "利湿", "润燥", "生津", "固表", "温中",
                                       "止咳", "化痰", "平肝", "明目", "养阴", "和胃", "消肿", "通络"};
const std::vector<std::string> forms{"汤", "散", "丸", "饮", "膏", "丹", "方", "煎", "酒", "茶"};
const std::vector<std::string> symptoms{"乏力", "食少", "便溏", "头晕", "心悸", "失眠", "咳嗽", "口干", "腹胀", "腰酸",
                                        "自汗", "盗汗", "肢冷", "烦躁", "目赤", "耳鸣", "咽痛", "浮肿", "胁痛", "纳呆"};
// The category box's twenty words, most frequent first. Each appears in the 主治 of a share of
// the rows that falls with its place in the list, and in at least one row.
const std::vector<std::string> categories{"补气", "补血", "安神", "滋补",   "消化", "月经",  "产后",
                                          "跌打", "痤疮", "脱发", "白发",   "泌尿", "烧伤",  "冻伤",
                                          "痔疮", "阳痿", "壮阳", "黄褐斑", "雀斑", "寄生虫"};
// The index is the digit's value, so the order must stay.
const std::vector<std::string> digits{"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const std::vector<std::string> sites{"示例支持站 www.example.net", "示例资料站 www.example.org",
                                     "示例方书站 help.example.com"};

// Writes the number digit by digit, without words for ten or hundred: 2665 becomes 二六六五 and 10
// becomes 一〇. The do loop makes 0 come out as 〇. `n` must not be negative, as the remainder serves
// as an index.
std::string chineseNumber(long long n)
{
    std::string text;
    do {
        text.insert(0, digits[static_cast<std::size_t>(n % 10)]);
        n /= 10;
    } while (n > 0);
    return text;
}

// An exact share of `pool`: `count` distinct members, chosen by the seed.
std::vector<bool> chooseRows(Random &random, const std::vector<long long> &pool, long long count, long long rows)
{
    // A copy to shuffle, so the caller's pool keeps its order for the next choice.
    std::vector<long long> order = pool;
    // Indexed by row number, which starts at 1; element 0 is unused.
    std::vector<bool> chosen(static_cast<std::size_t>(rows + 1), false);
    count = std::min<long long>(count, static_cast<long long>(order.size()));
    for (long long i = 0; i < count; ++i) {
        // Draws from position i to the end, and the swap then puts the drawn member behind the
        // moving front, so none can be chosen twice. Stopping after `count` steps gives exactly
        // that many.
        const std::size_t j = static_cast<std::size_t>(i) + random.below(order.size() - static_cast<std::size_t>(i));
        std::swap(order[static_cast<std::size_t>(i)], order[j]);
        chosen[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
    }
    return chosen;
}

// Adding half a unit before the division rounds to the nearest whole number. For exactly
// `unitRows` rows the result is `perUnit` itself.
long long scaled(long long perUnit, long long rows)
{
    return (perUnit * rows + unitRows / 2) / unitRows;
}

class Generator
{
public:
    Generator(long long rows, std::uint64_t seed) : m_rows(rows), m_random(seed) {}

    std::vector<Row> generate()
    {
        // At least one free text, however small the collection, but never more than there are
        // rows. A collection of one row is therefore a single free text, and one of none stays
        // empty.
        const long long freeTexts = std::min<long long>(m_rows, std::max<long long>(1, scaled(11, m_rows)));
        const long long brokenTexts = std::min<long long>(freeTexts, std::max<long long>(1, scaled(8, m_rows)));
        // Free texts take the highest numbers: rows from here to m_rows, the last `brokenTexts` of
        // them with line breaks.
        const long long firstFree = m_rows - freeTexts + 1;
        // One null row per unit, at the place it has in the first.
        std::vector<bool> isNull(static_cast<std::size_t>(m_rows + 1), false);
        for (long long id = 2665; id < firstFree; id += unitRows) {
            isNull[static_cast<std::size_t>(id)] = true;
        }
        // A collection too small to reach row 2665 among its headed rows gets its null row in the
        // middle instead: with firstFree 101 that is row 50.
        if (firstFree > 1 && firstFree <= 2665) {
            isNull[static_cast<std::size_t>((firstFree - 1 + 1) / 2)] = true;
        }
        std::vector<long long> headed;
        for (long long id = 1; id < firstFree; ++id) {
            if (!isNull[static_cast<std::size_t>(id)]) {
                headed.push_back(id);
            }
        }
        const long long n = static_cast<long long>(headed.size());
        // The 12 taken off are the 11 free texts and the one null row of a unit. Shares are thus
        // measured against headed rows alone, and a full unit of those gets exactly the count
        // given.
        const long long headedUnit = unitRows - 12;
        const auto share = [&](long long perUnit) { return (perUnit * n + headedUnit / 2) / headedUnit; };
        // Rows lacking 来源 or 组成 (4 each per unit), and the optional sections.
        const auto noSource = chooseRows(m_random, headed, share(4), m_rows);
        // Each of these choices is independent of the others, so sections overlap freely from row
        // to row. Each also advances m_random, which makes their order part of the result.
        const auto noParts = chooseRows(m_random, headed, share(4), m_rows);
        const auto indications = chooseRows(m_random, headed, share(7988), m_rows);
        const auto use = chooseRows(m_random, headed, share(7987), m_rows);
        const auto action = chooseRows(m_random, headed, share(2990), m_rows);
        const auto aliases = chooseRows(m_random, headed, share(806), m_rows);
        const auto changes = chooseRows(m_random, headed, share(686), m_rows);
        const auto discussion = chooseRows(m_random, headed, share(452), m_rows);
        const auto cautions = chooseRows(m_random, headed, share(434), m_rows);
        const auto research = chooseRows(m_random, headed, share(37), m_rows);
        const auto support = chooseRows(m_random, headed, share(1018), m_rows);
        const auto variant = chooseRows(m_random, headed, share(20), m_rows);
        // These three oddities are so few that rounding could lose them in a small collection; the
        // minimum keeps one of each as long as there is a headed row to carry it.
        const auto misspelt = chooseRows(m_random, headed, std::max<long long>(1, share(6)), m_rows);
        const auto unmatched = chooseRows(m_random, headed, std::max<long long>(1, share(4)), m_rows);
        const auto rare = chooseRows(m_random, headed, std::max<long long>(1, share(9)), m_rows);

        std::vector<Row> rows;
        rows.reserve(static_cast<std::size_t>(m_rows));
        // Counts headed rows rather than row numbers, so the null row does not use up one of the
        // categories handed out first.
        long long headedIndex = 0;
        for (long long id = 1; id <= m_rows; ++id) {
            const std::size_t i = static_cast<std::size_t>(id);
            Row row{id, title(id), {}};
            if (isNull[i]) {
                // The null row keeps its number and title; only its content is left empty.
                row.null = true;
            } else if (id >= firstFree) {
                row.title = "示例说明" + chineseNumber(id);
                row.content = freeText(id, id > m_rows - brokenTexts);
            } else {
                Sections s;
                s.source = !noSource[i];
                s.parts = !noParts[i];
                // A row without 来源 always gets 主治, so no headed row is left with neither.
                s.indications = indications[i] || !s.source;
                s.use = use[i];
                s.action = action[i];
                s.aliases = aliases[i];
                s.changes = changes[i];
                s.discussion = discussion[i];
                s.cautions = cautions[i];
                s.research = research[i];
                s.support = support[i];
                s.misspelt = misspelt[i];
                s.unmatched = unmatched[i];
                s.rare = rare[i];
                // The first twenty headed rows carry one category each, so every category finds a row.
                s.category = headedIndex < static_cast<long long>(categories.size()) ? static_cast<int>(headedIndex)
                                                                                     : categoryFor();
                // In the few variant rows the text opens with a name that differs from the title;
                // elsewhere the two are identical.
                const std::string opening = variant[i] ? variantOf(row.title, id) : row.title;
                row.content = opening + headedText(s);
                ++headedIndex;
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    struct Sections
    {
        bool source, parts, indications, use, action, aliases, changes, discussion, cautions, research, support,
            misspelt, unmatched, rare;
        // Index into `categories`, or -1 for a row that names none.
        int category;
    };

    // Two herbs' first characters, an effect, a form, and the record number: distinct, ≤ 18.
    std::string title(long long id)
    {
        // Seeded from the row number alone, so a title is the same under every seed and making it
        // takes nothing from m_random.
        Random local(static_cast<std::uint64_t>(id) * 0x2545f4914f6cdd1dULL);
        const std::string &a = local.pick(herbs);
        const std::string &b = local.pick(herbs);
        return a.substr(0, 3) + b.substr(0, 3) + local.pick(effects) + local.pick(forms) + chineseNumber(id) + "号";
    }

    std::string variantOf(const std::string &name, long long id)
    {
        // Another number suffix: the same name with the number one higher.
        const std::string suffix = chineseNumber(id) + "号";
        // Lengths are in bytes, and `name` must end in this very suffix. For row 12 the ending 一二号
        // becomes 一三号.
        return name.substr(0, name.size() - suffix.size()) + chineseNumber(id + 1) + "号";
    }

    int categoryFor()
    {
        // Harmonic shares: the first category about a fifth of the rows, the last about 1%.
        static const std::vector<unsigned> weights = [] {
            std::vector<unsigned> w;
            for (std::size_t k = 0; k < categories.size(); ++k) {
                // Integer weights 1000, 500, 333 and so on down to 50 for the twentieth, which sum
                // to 3590.
                w.push_back(static_cast<unsigned>(1000 / (k + 1)));
            }
            return w;
        }();
        unsigned total = 0;
        for (unsigned w : weights) {
            total += w;
        }
        // Many rows name no category at all.
        if (m_random.chance(40)) {
            return -1;
        }
        // The roll is below the total, so the loop below finds its category by taking off one
        // weight after another: 1200 fails against 1000, leaves 200, and falls under 500, the
        // second category.
        unsigned roll = static_cast<unsigned>(m_random.below(total));
        for (std::size_t k = 0; k < weights.size(); ++k) {
            if (roll < weights[k]) {
                return static_cast<int>(k);
            }
            roll -= weights[k];
        }
        return -1;
    }

    std::string herbList(bool rare)
    {
        // Three to eight herbs; the two keywords, when present, count towards this number.
        const std::size_t count = 3 + m_random.below(6);
        std::vector<std::string> chosen;
        if (m_random.chance(55)) {
            chosen.push_back(frequentHerb);
        }
        if (rare) {
            chosen.push_back(rareHerb);
        }
        // Draws again on a duplicate, so the list holds no herb twice. It ends only because
        // `herbs` has more distinct names than the largest count.
        while (chosen.size() < count) {
            const std::string &herb = m_random.pick(herbs);
            if (std::find(chosen.begin(), chosen.end(), herb) == chosen.end()) {
                chosen.push_back(herb);
            }
        }
        std::string text;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            text += (k ? "、" : "") + chosen[k];
        }
        return text;
    }

    // Unlike the herbs, symptoms may repeat within one list.
    std::string symptomList(std::size_t count)
    {
        std::string text;
        for (std::size_t k = 0; k < count; ++k) {
            text += (k ? "，" : "") + m_random.pick(symptoms);
        }
        return text;
    }

    // Only 主治 and 用法 have a misspelt form; for any other name the flag has no effect.
    std::string heading(const char *name, bool misspelt)
    {
        std::string text = name;
        if (misspelt && text == "主治") {
            text = "主冶";
        } else if (misspelt && text == "用法") {
            text = "用发";
        }
        return "【" + text + "】";
    }

    std::string headedText(const Sections &s)
    {
        std::string text;
        if (s.source) {
            text += "【来源】示例数据，《示例方书》卷" + chineseNumber(1 + static_cast<long long>(m_random.below(60))) +
                    "，仅供测试，不是医疗建议。";
        }
        if (s.parts) {
            text += "【组成】" + herbList(s.rare) + "各示例量。";
        }
        if (s.action) {
            text += "【功用】" + m_random.pick(effects) + m_random.pick(effects) + "。";
        }
        if (s.indications) {
            // An unmatched heading lacks its closing 】 and takes precedence over a misspelling.
            // The "示例：" after the call belongs to the second branch alone, since + binds tighter
            // than the conditional.
            text += s.unmatched ? "【主治示例：" : heading("主治", s.misspelt) + "示例：";
            if (s.category >= 0) {
                text += categories[static_cast<std::size_t>(s.category)] + "，";
            }
            // The longest section: its length keeps the average near 150 characters a row.
            text += symptomList(4 + m_random.below(13)) + "，皆为示例文字。";
        }
        if (s.use) {
            // 用法 is misspelt only in a row without 主治, so a row carries at most one misspelt
            // heading.
            text += heading("用法", s.misspelt && !s.indications) + "示例用法：每日" +
                    chineseNumber(1 + static_cast<long long>(m_random.below(3))) + "次，水煎服，请勿照做。";
        }
        if (s.aliases) {
            text += "【异名】示例" + m_random.pick(herbs) + m_random.pick(forms) + "。";
        }
        if (s.changes) {
            text += "【加减】示例加减：若" + m_random.pick(symptoms) + "者，加" + m_random.pick(herbs) + "。";
        }
        if (s.discussion) {
            text += "【方论】示例方论：方中" + m_random.pick(herbs) + "为君，" + m_random.pick(herbs) + "为臣，" +
                    m_random.pick(herbs) + "为佐使，诸药合用，共奏" + m_random.pick(effects) + "之效。";
        }
        if (s.cautions) {
            text += "【禁忌】示例禁忌：" + m_random.pick(symptoms) + "者慎用。";
        }
        if (s.research) {
            text += "【实验研究】示例研究：本条为虚构的示例文字，没有任何实验依据。";
        }
        // Written last, so the site's address ends the text with no full stop after it.
        if (s.support) {
            text += "【支持】#" + m_random.pick(sites);
        }
        return text;
    }

    // Neither form contains a 【】 heading, which sets these rows apart from the headed ones. Only
    // the form with line breaks draws from m_random, through symptomList.
    std::string freeText(long long id, bool lineBreaks)
    {
        const std::string number = chineseNumber(id);
        if (!lineBreaks) {
            return "本条为示例说明" + number + "，只用于试用本软件的检索与显示，不是医疗建议，请勿据此用药。";
        }
        const std::string crlf = "\r\n";
        // Two ideographic spaces, the usual indent of a Chinese paragraph.
        const std::string indent = "\u3000\u3000";
        return "示例说明" + number + crlf + crlf + indent + "起居有常，饮食有节，皆为示例文字。" + crlf + indent +
               symptomList(3) + "，本段为示例数据，不是医疗建议。" + crlf + crlf + indent + "示例结语。";
    }

    long long m_rows;
    Random m_random;
};

} // namespace

std::vector<Row> syntheticRows(long long rows, std::uint64_t seed)
{
    std::vector<Row> result = Generator(rows, seed).generate();
    // The shuffle has a generator of its own, so it takes no draws from the stream that made the
    // content.
    Random order(seed ^ 0x5bd1e995ULL);
    // Swaps each position, from the last down, with one at or before it. Rows keep their numbers,
    // so afterwards a row's place no longer tells its number; with fewer than two rows nothing
    // moves.
    for (std::size_t i = result.size(); i > 1; --i) {
        std::swap(result[i - 1], result[order.below(i)]);
    }
    return result;
}

} // namespace verdanth::tools
