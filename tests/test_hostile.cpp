// Hostile keywords through the real search button and the real category box: whatever is typed
// or pasted, the program finds exactly the rows that hold it, says so, and leaves the working
// copy as it was written. The expected rows come from an independent reading of the collection.
#include "app/Unit1.h"
#include "data/error.h"
#include "data/sqlite.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <algorithm>

using namespace verdanth;

namespace {

// The message box text expected after an empty keyword. It is compared as the whole list of shown
// texts, so a second box or a changed character fails the row.
const QString noKeyword = QStringLiteral("请输入搜索关键词！");
const QString noResult = QStringLiteral("对不起没有找到相关信息！请重新输入关键词");

QString repeated(const QString &unit, qsizetype times)
{
    return unit.repeated(times);
}

// Gives one character as UTF-16. A code point above U+FFFF becomes a surrogate pair, so
// ch(0x20000) has size 2, while ch(0x200f) has size 1. Lone surrogates are made with unit()
// instead.
QString ch(char32_t codePoint)
{
    // The explicit length of 1 is needed because codePoint is a single value with no terminator
    // after it.
    return QString::fromUcs4(&codePoint, 1);
}

// A single UTF-16 code unit, paired or not.
QString unit(char16_t codeUnit)
{
    // Going through QChar keeps the unit unchecked: 0 gives a string of size 1 that holds a NUL,
    // not an empty one, and half a surrogate pair stays half.
    return QString(QChar(codeUnit));
}

// One row of the table: `name` labels the row in the test output, and `text` is a QString because
// a keyword may hold NULs or broken surrogate pairs.
struct Keyword
{
    const char *name;
    QString text;
};

// The keywords that the button test and the category test share through keywordTable(). To cover
// another input in both tests, add it here; the expected rows are worked out from the keyword, so
// nothing else has to be listed.
QVector<Keyword> hostileKeywords()
{
    const QString nul = unit(0);
    return {
        {"single quote", QStringLiteral("'")},
        {"double quote", QStringLiteral("\"")},
        {"quoted word", QStringLiteral("'单引号'")},
        {"backslash", QStringLiteral("\\")},
        {"backslash quote", QStringLiteral("\\'")},
        {"semicolon", QStringLiteral(";")},
        {"full-width semicolon", QStringLiteral("；")},
        {"line comment", QStringLiteral("--")},
        {"block comment", QStringLiteral("/* */")},
        {"or 1=1", QStringLiteral("' OR 1=1 --")},
        {"drop table", QStringLiteral("\"); DROP TABLE data; --")},
        {"union select", QStringLiteral("' UNION SELECT 1, 2, 3 --")},
        {"stacked delete", QStringLiteral("1; DELETE FROM data")},
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"double percent", QStringLiteral("%%")},
        {"literal 100%", QStringLiteral("100%")},
        {"a_b", QStringLiteral("a_b")},
        {"underscore between CJK", QStringLiteral("补_汤")},
        {"percent between CJK", QStringLiteral("补%汤")},
        {"%1 placeholder", QStringLiteral("%1")},
        {"open bracket", QStringLiteral("[")},
        {"close bracket", QStringLiteral("]")},
        {"character class", QStringLiteral("[a-z]")},
        {"caret", QStringLiteral("^")},
        {"negated class", QStringLiteral("[^a]")},
        {"heading bracket", QStringLiteral("【")},
        {"hash", QStringLiteral("#")},
        {"NUL", nul},
        {"NUL inside a word", QStringLiteral("示例") + nul + QStringLiteral("数据")},
        {"NUL after a word", QStringLiteral("汤") + nul},
        {"lone high surrogate", unit(0xd840)},
        {"lone low surrogate", unit(0xdc00)},
        {"high surrogate before a letter", unit(0xd840) + unit(0x0400)},
        {"surrogates reversed", unit(0xdc00) + unit(0xd840)},
        {"high surrogate at the end", QStringLiteral("字示例方") + unit(0xd840)},
        {"replacement character", ch(0xfffd)},
        {"noncharacter U+FFFF", ch(0xffff)},
        {"emoji", ch(0x1f600)},
        {"emoji sequence", ch(0x1f468) + ch(0x200d) + ch(0x1f469) + ch(0x200d) + ch(0x1f467)},
        {"CJK Extension B", ch(0x20000)},
        {"one character before 字示例方", QStringLiteral("_字示例方")},
        {"two characters before 字示例方", QStringLiteral("__字示例方")},
        {"right-to-left mark", ch(0x200f)},
        {"right-to-left override around a word", ch(0x202e) + QStringLiteral("补气") + ch(0x202c)},
        {"byte order mark", ch(0xfeff)},
        {"line feed", QStringLiteral("\n")},
        {"CR LF", QStringLiteral("\r\n")},
        {"pasted lines", QStringLiteral("起居有常，饮食有节。\r\n　　本段")},
        {"pasted lines, LF only", QStringLiteral("饮食有节。\n　　本段")},
        {"tab", QStringLiteral("\t")},
        {"one blank", QStringLiteral(" ")},
        {"blanks only", QStringLiteral("   ")},
        {"ideographic blanks", QStringLiteral("　　")},
        {"upper-case ASCII", QStringLiteral("WWW.EXAMPLE.NET")},
        {"full-width letters", QStringLiteral("ＷＷＷ")},
        {"markup", QStringLiteral("<b>补气</b>")},
        {"image markup", QStringLiteral("<img src=\"/etc/hostname\">")},
        {"category word", QStringLiteral("补气")},
        {"initial text", QStringLiteral("请输入搜索关键词")},
        {"empty", QString()},
        {"category prompt", QStringLiteral("分类查看")},
        {"60000 percent signs", repeated(QStringLiteral("%"), 60000)},
        {"60000 underscores", repeated(QStringLiteral("_"), 60000)},
        {"long keyword of a title", repeated(QStringLiteral("补气"), 30000)},
        {"1 MB keyword", QStringLiteral("示例") + repeated(QStringLiteral("x"), 1024 * 1024)},
    };
}

// Compares without printing a megabyte when they differ.
bool sameText(const QString &actual, const QString &expected, QByteArray *why)
{
    // On a match `why` stays empty, which is harmless because QVERIFY2 uses its message only on
    // failure.
    if (actual == expected) {
        return true;
    }
    // The four-iterator mismatch stops at the end of the shorter text. For "ab" against "abc" it
    // gives 2, and mid(2, 40) is then empty. The excerpt is the last arg() below because a keyword
    // such as "%1" would otherwise be replaced by an argument that follows it.
    const auto at =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
    *why = QStringLiteral("%1 characters, expected %2; first difference at %3: \"%4\"")
               .arg(actual.size())
               .arg(expected.size())
               .arg(at)
               .arg(actual.mid(at, 40))
               .toUtf8();
    return false;
}

// A macro, so that a failed QVERIFY2 returns from the calling function and reports the caller's
// line. Inside verifySearched() that means leaving the helper, not the test slot. The do/while
// makes it one statement, and each use gets a `why` of its own.
#define VERIFY_TEXT(actual, expected)                                                                                  \
    do {                                                                                                               \
        QByteArray why;                                                                                                \
        QVERIFY2(sameText((actual), (expected), &why), why.constData());                                               \
    } while (false)

// Rows of a collection file, read with nothing of the program.
QVector<test::Row> rowsOf(const QString &path)
{
    QVector<test::Row> rows;
    test::SqliteFile db(path);
    // The cells are read by position below, so the order of the selected columns must stay number,
    // title, content.
    for (const QVariantList &row : db.rows(QStringLiteral("select 编号, 标题, 内容 from data"))) {
        // toString() turns NULL into an empty string, so the last member keeps NULL content apart
        // from content that is merely empty.
        rows.push_back({row[0].toInt(), row[1].toString(), row[2].toString(), row[2].isNull()});
    }
    return rows;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so each keyword meets a new form. The
// reference rows, their ids and the embedded bytes are read once in initTestCase() and not changed
// afterwards.
class HostileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchButton_data();
    void searchButton();
    void categoryBox_data();
    void categoryBox();
    void pastedIntoSearchBox_data();
    void pastedIntoSearchBox();
    void keywordReachesEngineWhole_data();
    void keywordReachesEngineWhole();

private:
    void keywordTable();
    void verifySearched(const QString &keyword);
    // Looked up again at each call because init() replaces the form for each row; a kept pointer
    // would dangle after cleanup().
    QLineEdit *searchBox() const { return m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword")); }

    QVector<test::Row> m_rows;
    // Ids of m_rows in ascending order. QCOMPARE on vectors is order-sensitive, so the order
    // matters as much as the contents.
    QVector<int> m_allIds;
    QByteArray m_embedded;
    // Declared before the form so that it outlives the form even when the members are destroyed
    // without cleanup().
    std::unique_ptr<test::PrivateRuntimeDir> m_runtime;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<test::BoxCloser> m_boxes;
    // Status line of the untouched form, the value it must still have when no search runs.
    QString m_statusBefore;
};

void HostileTest::initTestCase()
{
    m_rows = test::referenceRows();
    // With no reference rows, each search would be expected to find nothing and the comparisons
    // would prove little.
    QVERIFY(!m_rows.isEmpty());
    for (const test::Row &row : m_rows) {
        m_allIds.push_back(row.id);
    }
    std::sort(m_allIds.begin(), m_allIds.end());
    m_embedded = test::embeddedCollection();
    QVERIFY(!m_embedded.isEmpty());
}

void HostileTest::init()
{
    // The directory and the box collector come before the form: the form's working copy is looked
    // for in the one, and a box shown while the form is being built must be caught by the other.
    m_runtime = std::make_unique<test::PrivateRuntimeDir>();
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    // The tests click on widgets, which needs a window that is really shown. A failure here makes
    // Qt Test skip the test function for this row.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Starting up must show no box. Otherwise a leftover text would be taken for the answer to the
    // search; the texts are joined into the failure message.
    QVERIFY2(m_boxes->boxes.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    m_statusBefore = m_form->statusLine();
    QCOMPARE(m_statusBefore, lookup::countStatus(m_allIds.size()));
}

void HostileTest::cleanup()
{
    // The form goes first, since its destruction has to remove the working copy. The runtime
    // directory must still exist for the next check, which asks it for the path.
    m_form.reset();
    QVERIFY(!QFile::exists(m_runtime->workingCopy()));
    m_boxes.reset();
    m_runtime.reset();
}

// Fills the table for both *_data() slots. The column name must match the variable name in
// QFETCH(QString, keyword).
void HostileTest::keywordTable()
{
    QTest::addColumn<QString>("keyword");
    for (const Keyword &keyword : hostileKeywords()) {
        QTest::newRow(keyword.name) << keyword.text;
    }
}

// What one search must have done: the box still holds the keyword as typed; the status line
// reports it and the count; the list holds exactly the reference rows, or after a fruitless
// search the whole table with its message; the working copy is byte for byte as written.
void HostileTest::verifySearched(const QString &keyword)
{
    VERIFY_TEXT(searchBox()->text(), keyword);
    auto *status = m_form->findChild<QLabel *>(QStringLiteral("StatusPanel0"));
    // A QLabel guesses the format by default and would render a keyword such as <b>补气</b> as rich
    // text instead of showing its tags.
    QCOMPARE(status->textFormat(), Qt::PlainText);
    // std::as_const stops the range-for from detaching, and so copying, the shared container.
    for (const test::ShownBox &box : std::as_const(m_boxes->boxes)) {
        QCOMPARE(box.title, QStringLiteral("Verdanth查询 V1.0"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
    }

    const lookup::TitleList &query = m_form->titleList();
    // True for a null and for a zero-length string alike. The search must then answer with one box
    // and leave the status and the full list as they were.
    if (keyword.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList{noKeyword});
        QCOMPARE(m_form->statusLine(), m_statusBefore);
        QCOMPARE(test::listedIds(query), m_allIds);
    } else {
        // Worked out from the reference rows alone, without the program's statement or engine, so
        // a mistake in the program's search cannot hide in the expectation.
        const QVector<int> expected = test::referenceSearch(m_rows, keyword);
        VERIFY_TEXT(m_form->statusLine(), lookup::searchStatus(keyword, expected.size()));
        // A fruitless search shows the message and lists the whole table again, though the status
        // line still reports the keyword with a count of 0.
        if (expected.isEmpty()) {
            QCOMPARE(m_boxes->texts(), QStringList{noResult});
            QCOMPARE(test::listedIds(query), m_allIds);
        } else {
            QCOMPARE(m_boxes->texts(), QStringList());
            QCOMPARE(test::listedIds(query), expected);
        }
        // The rows come back as stored, whatever the keyword was, and so does the text of the one
        // clicked.
        for (int row = 0; row < query.rowCount(); ++row) {
            const qint64 id = query.idAt(row);
            const auto stored =
                std::find_if(m_rows.begin(), m_rows.end(), [id](const test::Row &r) { return r.id == id; });
            // Guards the dereference below: an id the reference does not know would give the end
            // iterator.
            QVERIFY(stored != m_rows.end());
            QCOMPARE(query.data(query.index(row, 0)).toString(), stored->title);
        }
        auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        const QModelIndex first = grid->model()->index(0, 0);
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the view. Row 0 exists even after a fruitless search, because the whole table is listed
        // then.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        const auto stored =
            std::find_if(m_rows.begin(), m_rows.end(), [&](const test::Row &r) { return r.id == query.idAt(0); });
        QVERIFY(stored != m_rows.end());
        // The memo is compared with the content as laidOut() gives it, not with the raw stored
        // text.
        VERIFY_TEXT(m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"))->toPlainText(),
                    test::laidOut(stored->content));
    }
    // Placed after both branches, so an empty keyword is covered too. QVERIFY on a plain
    // comparison keeps the bytes of the collection out of the failure output.
    QVERIFY(test::readFile(m_runtime->workingCopy()) == m_embedded);
}

void HostileTest::searchButton_data()
{
    keywordTable();
}

void HostileTest::searchButton()
{
    QFETCH(QString, keyword);
    searchBox()->setText(keyword);
    // QTest sends the click directly, so the button's handlers have run when this returns and the
    // result can be checked at once.
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    verifySearched(keyword);
}

void HostileTest::categoryBox_data()
{
    keywordTable();
}

void HostileTest::categoryBox()
{
    QFETCH(QString, keyword);
    auto *combo = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"));
    // Kept to show that text which is no category leaves the search box alone.
    const QString searchBoxBefore = searchBox()->text();
    combo->setEditText(keyword);
    // Lets queued events run before the checks, so that work put off to the event loop counts as
    // done.
    test::handlePostedEvents();
    VERIFY_TEXT(combo->currentText(), keyword);
    if (!lookup::isCategory(keyword)) {
        // Its prompt, or nothing: no search runs and nothing changes.
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(searchBox()->text(), searchBoxBefore);
        QCOMPARE(m_form->statusLine(), m_statusBefore);
        QCOMPARE(test::listedIds(m_form->titleList()), m_allIds);
        QVERIFY(test::readFile(m_runtime->workingCopy()) == m_embedded);
        // An empty keyword must not go on to verifySearched(), which expects the message box the
        // button gives; the category box has to stay silent.
        return;
    }
    // This also checks that the search box holds the keyword, so choosing a category has to copy
    // it there.
    verifySearched(keyword);
}

void HostileTest::pastedIntoSearchBox_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("CR LF") << QStringLiteral("起居有常，饮食有节。\r\n　　本段");
    QTest::newRow("LF") << QStringLiteral("饮食有节。\n　　本段");
    QTest::newRow("trailing line break") << QStringLiteral("补气\r\n");
    QTest::newRow("right-to-left marks") << ch(0x200f) + QStringLiteral("补气") + ch(0x200f);
    QTest::newRow("extension B") << ch(0x20000) + QStringLiteral("字");
}

// The way a keyword with a line break really arrives: from the clipboard, with Ctrl+V.
void HostileTest::pastedIntoSearchBox()
{
    QFETCH(QString, keyword);
    QGuiApplication::clipboard()->setText(keyword);
    QLineEdit *box = searchBox();
    box->setFocus();
    // The paste replaces the selected text; without the selection it would be added to whatever
    // the box held.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Checked before the click, so that a line break lost in pasting is told apart from a search
    // that went wrong.
    VERIFY_TEXT(box->text(), keyword);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    verifySearched(keyword);
}

void HostileTest::keywordReachesEngineWhole_data()
{
    QTest::addColumn<QString>("keyword");
    const QString nul = unit(0);
    QTest::newRow("NUL") << nul;
    QTest::newRow("NUL between letters") << QStringLiteral("a") + nul + QStringLiteral("b");
    QTest::newRow("letter then NUL") << QStringLiteral("a") + nul;
    QTest::newRow("NUL then wildcard") << nul + QStringLiteral("_");
    QTest::newRow("lone high surrogate") << unit(0xd840);
    QTest::newRow("lone low surrogate") << unit(0xdc00);
    // 0x0400 is no low surrogate, but its low ten bits are zero like those of 0xDC00. A decoder
    // that joins the two units unchecked would get U+20000, which the fifth text of the fixture
    // holds, and so find a row it should not.
    QTest::newRow("high surrogate before U+0400") << unit(0xd840) + unit(0x0400);
    QTest::newRow("replacement character") << ch(0xfffd);
    QTest::newRow("extension B") << ch(0x20000);
    QTest::newRow("one character") << QStringLiteral("_");
    QTest::newRow("over the engine's pattern limit, literal") << repeated(QStringLiteral("a"), 60000);
    QTest::newRow("over the engine's pattern limit, wildcards") << repeated(QStringLiteral("%"), 60000);
    // 20000 is exactly the length of the seventh text, "ab" ten thousand times, so a wildcard
    // reading and a literal reading of the underscores would differ there.
    QTest::newRow("over the engine's pattern limit, a text's length") << repeated(QStringLiteral("_"), 20000);
}

// Characters the sample collection lacks, in a collection made for the purpose, through the
// program's own connection and search statement: each keyword finds what holds it, nothing more.
void HostileTest::keywordReachesEngineWhole()
{
    QFETCH(QString, keyword);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.sqlite"));
    {
        // The block closes this connection before the file is opened again for reading.
        test::SqliteFile db(path);
        db.exec(QStringLiteral("create table data (编号 integer primary key, 标题 text, 内容 text)"));
        const QString nul = unit(0);
        const QStringList contents{QStringLiteral("a") + nul + QStringLiteral("b"),
                                   QStringLiteral("ab"),
                                   QStringLiteral("xa"),
                                   QStringLiteral("替换") + ch(0xfffd) + QStringLiteral("字符"),
                                   ch(0x20000) + QStringLiteral("字"),
                                   QStringLiteral("字") + ch(0x20025),
                                   repeated(QStringLiteral("ab"), 10000),
                                   QString()};
        for (int i = 0; i < contents.size(); ++i) {
            // The values are bound rather than written into the SQL, so NULs and long texts need
            // no quoting. Ids start at 1, so contents[i] is row i + 1. The last text is a null
            // QString and goes in as an empty QVariant, for an SQL NULL.
            db.rows(QStringLiteral("insert into data values (?, ?, ?)"),
                    {i + 1, QStringLiteral("标题%1").arg(i + 1),
                     contents[i].isNull() ? QVariant() : QVariant(contents[i])});
        }
    }
    const QVector<test::Row> rows = rowsOf(path);
    // Must follow the length of `contents`.
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows[0].content.size(), 3); // the NUL went in and comes back

    QVector<int> found;
    try {
        // The statement is declared after its connection and is therefore destroyed before it,
        // also when an Error is thrown between the two.
        const data::Database db(path);
        data::Statement search(db, lookup::searchStatement());
        search.bind(":keyword", lookup::searchPattern(keyword));
        while (search.step()) {
            found << static_cast<int>(search.integer(0));
        }
    } catch (const Error &error) {
        QFAIL(qPrintable(error.message()));
    }
    // Sorted because the comparison below is order-sensitive; this test is about which rows are
    // found, not about their order.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, test::referenceSearch(rows, keyword));
}

// The form consists of widgets, so this needs the main function that creates a full application
// object, unlike a test without a GUI.
QTEST_MAIN(HostileTest)
#include "test_hostile.moc"
