// The history's rules, without a window: which clicks are steps, where back and forward lead, what
// a new click drops, both ends, the limit, and what a list listed again says on the status line.
#include "lookup/history.h"
#include "lookup/lookup.h"

#include <QtTest>

using namespace verdanth::lookup;

namespace {

// What a user does, one action a word: "r5" reads the row of 编号 5, "<" goes back, ">" forward,
// "l" is 刷新, "s词" a search for 词 that found rows, "f词" one that found nothing, "c词" and
// "cf词" the same from the category box.
void play(History &history, const QString &script)
{
    for (const QString &action : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (action.startsWith(QLatin1Char('r'))) {
            history.read(action.mid(1).toLongLong());
        } else if (action == QStringLiteral("<") || action == QStringLiteral(">")) {
            history.moveTo(action == QStringLiteral("<") ? -1 : +1);
        } else if (action == QStringLiteral("l")) {
            history.listed(Listing::refreshed());
        } else {
            const bool category = action.startsWith(QLatin1Char('c'));
            const QString rest = category ? action.mid(1) : action;
            history.listed(Listing::searched(rest.mid(1), !rest.startsWith(QLatin1Char('f'))));
            if (category) {
                history.pickedCategory();
            }
        }
    }
}

// A step as the script names it: "编号@list".
QString name(const Step &step)
{
    const Listing &listing = step.listing;
    QString list;
    if (listing.source == Listing::Source::Refresh) {
        list = QStringLiteral("l");
    } else {
        list = (listing.source == Listing::Source::Category ? QStringLiteral("c") : QString()) +
               (listing.found ? QStringLiteral("s") : QStringLiteral("f")) + listing.keyword;
    }
    return QString::number(step.id) + QLatin1Char('@') + list;
}

QStringList names(const History &history)
{
    QStringList kept;
    for (const Step &step : history.steps()) {
        kept << name(step);
    }
    return kept;
}

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walk_data();
    void walk();
    void backAndForwardReachEveryStep();
    void keepsTheNewestHundred();
    void stepsHoldNoText();
    void listingStatus_data();
    void listingStatus();
};

void HistoryTest::walk_data()
{
    QTest::addColumn<QString>("script");
    // The step the user stands on afterwards, the list a click would now be a step of, and every
    // step kept, oldest first.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QStringList>("kept");

    const auto steps = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    QTest::newRow("no click, no step") << u8"l s补气 < >" << QString() << u8"s补气" << QStringList();
    QTest::newRow("one click") << "l r7"
                               << "7@l"
                               << "l" << steps("7@l");
    QTest::newRow("each in the list it was clicked in")
        << u8"l r1 s补气 r2 cs补血 r3 f麒麟 r4 cf字不 r5" << u8"5@cf字不" << u8"cf字不"
        << steps(u8"1@l 2@s补气 3@cs补血 4@f麒麟 5@cf字不");
    QTest::newRow("back") << "l r1 r2 r3 <"
                          << "2@l"
                          << "l" << steps("1@l 2@l 3@l");
    QTest::newRow("back twice, forward") << "l r1 r2 r3 < < >"
                                         << "2@l"
                                         << "l" << steps("1@l 2@l 3@l");
    QTest::newRow("past the first step nothing moves") << "l r1 r2 < < < <"
                                                       << "1@l"
                                                       << "l" << steps("1@l 2@l");
    QTest::newRow("past the last step nothing moves") << "l r1 r2 > >"
                                                      << "2@l"
                                                      << "l" << steps("1@l 2@l");
    QTest::newRow("one step: neither way") << "l r1 < >"
                                           << "1@l"
                                           << "l" << steps("1@l");
    QTest::newRow("a click after going back drops the steps forward") << "l r1 r2 r3 < < r5"
                                                                      << "5@l"
                                                                      << "l" << steps("1@l 5@l");
    QTest::newRow("going back lists the step's list, where the next click is")
        << u8"s补气 r1 l r2 < r3" << u8"3@s补气" << u8"s补气" << steps(u8"1@s补气 3@s补气");
    QTest::newRow("going forward too") << u8"s补气 r1 l r2 < > r3" << "3@l"
                                       << "l" << steps(u8"1@s补气 2@l 3@l");
    QTest::newRow("the same click again is no step") << "l r1 r1 r2 r2"
                                                     << "2@l"
                                                     << "l" << steps("1@l 2@l");
    QTest::newRow("the step gone back to, clicked again, drops nothing") << "l r1 r2 r3 < r2"
                                                                         << "2@l"
                                                                         << "l" << steps("1@l 2@l 3@l");
    QTest::newRow("the same row in another list is a step")
        << u8"l r1 s补气 r1" << u8"1@s补气" << u8"s补气" << steps(u8"1@l 1@s补气");
    QTest::newRow("a new list is no step") << u8"l r1 r2 s补气 <" << "1@l"
                                           << "l" << steps("1@l 2@l");
    QTest::newRow("a category is told apart from its word searched")
        << u8"s补气 r1 cs补气 r1" << u8"1@cs补气" << u8"cs补气" << steps(u8"1@s补气 1@cs补气");
}

void HistoryTest::walk()
{
    QFETCH(QString, script);
    QFETCH(QString, current);
    QFETCH(QString, listed);
    QFETCH(QStringList, kept);
    History history;
    play(history, script);
    QCOMPARE(history.current() != nullptr ? name(*history.current()) : QString(), current);
    QCOMPARE(name({history.listing(), 0}).mid(2), listed);
    QCOMPARE(names(history), kept);
}

void HistoryTest::backAndForwardReachEveryStep()
{
    History history;
    play(history, QStringLiteral("l r1 s补气 r2 f麒麟 r3"));
    const QStringList all = names(history);
    // Back to the first, one step at a time, each neighbour the step moved to.
    for (int index = all.size() - 1; index > 0; --index) {
        QCOMPARE(name(*history.current()), all[index]);
        QCOMPARE(name(*history.neighbour(-1)), all[index - 1]);
        history.moveTo(-1);
        QCOMPARE(name(*history.neighbour(+1)), all[index]);
    }
    QCOMPARE(history.neighbour(-1), nullptr);
    for (int index = 0; index + 1 < all.size(); ++index) {
        QCOMPARE(name(*history.neighbour(+1)), all[index + 1]);
        history.moveTo(+1);
    }
    QCOMPARE(history.neighbour(+1), nullptr);
    QCOMPARE(names(history), all);
}

void HistoryTest::keepsTheNewestHundred()
{
    QCOMPARE(History::limit, std::size_t(100));
    History history;
    history.listed(Listing::refreshed());
    for (qint64 id = 1; id <= 250; ++id) {
        history.read(id);
        QCOMPARE(history.steps().size(), std::min<std::size_t>(static_cast<std::size_t>(id), History::limit));
        QCOMPARE(history.current()->id, id);
    }
    QCOMPARE(history.steps().front().id, 151);
    // Ninety-nine steps back reach the oldest kept, and there it stops.
    for (int back = 0; back < 99; ++back) {
        QVERIFY(history.neighbour(-1) != nullptr);
        history.moveTo(-1);
    }
    QCOMPARE(history.current()->id, 151);
    QCOMPARE(history.neighbour(-1), nullptr);
    // A click there drops the ninety-nine forward of it.
    history.read(7);
    QCOMPARE(names(history), QStringList({QStringLiteral("151@l"), QStringLiteral("7@l")}));
}

// A step is its list's description and a row's 编号: the keyword is the one the list was listed
// with, held once for every step clicked in that list, and no prescription's text is in it.
void HistoryTest::stepsHoldNoText()
{
    History history;
    const QString keyword = QString(5000, QChar(0x8865));
    history.listed(Listing::searched(keyword, true));
    for (qint64 id = 1; id <= 100; ++id) {
        history.read(id);
    }
    for (const Step &step : history.steps()) {
        QVERIFY(step.listing.keyword.isSharedWith(keyword));
    }
    QVERIFY(sizeof(Step) <= sizeof(QString) + 2 * sizeof(qint64));
}

void HistoryTest::listingStatus_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");
    QTest::newRow("刷新") << "l" << 8030 << u8"共8030条信息";
    QTest::newRow("a search") << u8"s补气" << 12 << u8"关于补气的信息,共搜索到12条";
    QTest::newRow("a category") << u8"cs补血" << 3 << u8"关于补血的信息,共搜索到3条";
    // The whole table is listed again, and the count is the search's.
    QTest::newRow("a fruitless search") << u8"f麒麟" << 8030 << u8"关于麒麟的信息,共搜索到0条";
    QTest::newRow("a fruitless category") << u8"cf字不" << 8030 << u8"关于字不的信息,共搜索到0条";
    QTest::newRow("a keyword holding %1") << u8"s%1" << 8030 << u8"关于%1的信息,共搜索到8030条";
}

void HistoryTest::listingStatus()
{
    QFETCH(QString, script);
    QFETCH(int, count);
    QFETCH(QString, status);
    History history;
    play(history, script);
    QCOMPARE(verdanth::lookup::listingStatus(history.listing(), count), status);
}

QTEST_GUILESS_MAIN(HistoryTest)
#include "test_history.moc"
