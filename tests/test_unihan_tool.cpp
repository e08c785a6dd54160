// The build-time tool that makes the name suggestions' pinyin table from Unihan: every reading of
// the four reading fields, toneless, ü as v; the simplified forms; the hand-kept corrections,
// each refused without its reason; and the table the program compiles is the tool's own output.
#include "tests/jet/toolrun.h"
#include "tests/support/testsupport.h"
#include "tools/unihan/unihan.h"

#include <QTemporaryDir>
#include <QtTest>

using verdanth::unihan::Table;

// Checks the table maker from two sides: readTable() is called directly on small files to look
// into the resulting Table, and the built tool is run as a process to check its exit code, its
// error output and the file it writes. init() gives each test, and each row of a data-driven one,
// a fresh temporary directory; write() and table() put their input there, so they depend on m_dir
// being set.
class UnihanToolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void theEmbeddedTableIsUnihans();
    void everyReadingWithoutTones_data();
    void everyReadingWithoutTones();
    void simplifiedForms();
    void corrections();
    void refuses_data();
    void refuses();

private:
    static ToolRun run(const QStringList &arguments) { return runTool(QStringLiteral(UNIHAN_TOOL), arguments); }
    QString write(const QString &name, const QString &text);
    // The table read from small Unihan files and corrections of this test's own.
    Table table(const QString &corrections = {});

    // Owns the directory the current test works in. Replacing it deletes the previous directory
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Fields are separated by tabs, and the value's form depends on the field: plain, or places and
// readings joined by a colon. A comma can part readings (bǎi,bó,bò) or places
// (0828.010*,0828.011), so its side of the colon matters. The kDefinition and kCantonese lines
// must be ignored: 人 may yield ren but not jan.
const char *const readings = "# Unihan_Readings.txt\n"
                             "U+4EBA\tkMandarin\trén\n"
                             "U+53C2\tkMandarin\tcān\n"
                             "U+53C2\tkTGHZ2013\t031.060:cān 033.070:cēn 330.080:shēn\n"
                             "U+67CF\tkHanyuPinyin\t21185.030:bǎi,bó,bò\n"
                             "U+67CF\tkXHC1983\t0025.020:bǎi 0084.070:bó 0085.060:bò\n"
                             "U+5973\tkMandarin\tnǚ\n"
                             "U+5973\tkXHC1983\t0828.010*,0828.011:rǔ\n"
                             "U+6B38\tkXHC1983\t0264.080:ê̄ 0264.080:ế 0264.080:ê̌ 0264.080:ề\n"
                             "U+5463\tkHanyuPinyin\t10663.060:m̀\n"
                             "U+55EF\tkMandarin\tǹg\n"
                             "U+4EBA\tkDefinition\tman; people; mankind\n"
                             "U+4EBA\tkCantonese\tjan4\n";
// 乾 (U+4E7E) lists itself and 干, and only 干 may remain. 干 (U+5E72) lists just itself, so it ends
// with no form. The line for 黄 (U+9EC4) is of another field and points back to 黃; it must not
// count as a simplification.
const char *const variants = "U+4E7E\tkSimplifiedVariant\tU+4E7E U+5E72\n"
                             "U+9EC3\tkSimplifiedVariant\tU+9EC4\n"
                             "U+9EC4\tkTraditionalVariant\tU+9EC3\n"
                             "U+5E72\tkSimplifiedVariant\tU+5E72\n";

// Returns the syllables in the order the table holds them, which the expected lists rely on. A
// character without readings gives an empty list.
QStringList syllables(const Table &table, char32_t c)
{
    QStringList out;
    const auto found = table.readings.find(c);
    if (found != table.readings.end()) {
        for (const std::string &syllable : found->second) {
            out << QString::fromStdString(syllable);
        }
    }
    return out;
}

// Scans the whole list because one character may be paired with several forms; they come back in
// table order.
std::vector<char32_t> simplified(const Table &table, char32_t c)
{
    std::vector<char32_t> forms;
    for (const auto &[from, to] : table.simplified) {
        if (from == c) {
            forms.push_back(to);
        }
    }
    return forms;
}

} // namespace

void UnihanToolTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString UnihanToolTest::write(const QString &name, const QString &text)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // qFatal stops the run, since QVERIFY returns without a value and so cannot be used in a
    // function that returns a QString.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Writes all three inputs anew and reads them in the order readings, variants, corrections.
// Without an argument the corrections file is there but empty.
Table UnihanToolTest::table(const QString &corrections)
{
    return verdanth::unihan::readTable(
        write(QStringLiteral("Unihan_Readings.txt"), QString::fromUtf8(readings)).toStdString(),
        write(QStringLiteral("Unihan_Variants.txt"), QString::fromUtf8(variants)).toStdString(),
        write(QStringLiteral("corrections.txt"), corrections).toStdString());
}

void UnihanToolTest::theEmbeddedTableIsUnihans()
{
    // Debian's compressed files and the corrections give the very source the program compiles.
    const QString out = m_dir->filePath(QStringLiteral("table.cpp"));
    const ToolRun result =
        run({QStringLiteral(UNIHAN_READINGS), QStringLiteral(UNIHAN_VARIANTS), QStringLiteral(NAME_CORRECTIONS), out});
    // The error output is compared first, so that a failing run shows the tool's own words and not
    // just an exit code.
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The whole files must match. After a change to the corrections or the tool's output format,
    // the compiled table has to be generated again or this fails.
    QCOMPARE(verdanth::test::readFile(out), verdanth::test::readFile(QStringLiteral(PINYIN_TABLE)));
}

void UnihanToolTest::everyReadingWithoutTones_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<QStringList>("syllables");
    QTest::newRow("one field") << uint(U'人') << QStringList{QStringLiteral("ren")};
    QTest::newRow("kMandarin and kTGHZ2013")
        << uint(U'参') << QStringList{QStringLiteral("can"), QStringLiteral("cen"), QStringLiteral("shen")};
    // Without tones bó and bò are both bo, and the two fields repeat each other, so six readings
    // shrink to two syllables.
    QTest::newRow("kHanyuPinyin's commas and kXHC1983 alike")
        << uint(U'柏') << QStringList{QStringLiteral("bai"), QStringLiteral("bo")};
    QTest::newRow("ü as v, starred places") << uint(U'女') << QStringList{QStringLiteral("nv"), QStringLiteral("ru")};
    QTest::newRow("ê with a combining tone") << uint(U'欸') << QStringList{QStringLiteral("e")};
    QTest::newRow("syllabic m") << uint(U'呣') << QStringList{QStringLiteral("m")};
    QTest::newRow("syllabic ng") << uint(U'嗯') << QStringList{QStringLiteral("ng")};
    QTest::newRow("no reading") << uint(U'乾') << QStringList{};
}

void UnihanToolTest::everyReadingWithoutTones()
{
    QFETCH(uint, character);
    QFETCH(QStringList, syllables);
    // The leading :: is needed because QFETCH has just declared a local variable of the same name,
    // which hides the helper function.
    QCOMPARE(::syllables(table(), character), syllables);
}

void UnihanToolTest::simplifiedForms()
{
    const Table made = table();
    QCOMPARE(simplified(made, U'乾'), std::vector<char32_t>{U'干'});
    QCOMPARE(simplified(made, U'黃'), std::vector<char32_t>{U'黄'});
    // A simplified character, or one that is its own simplified form, has none.
    QVERIFY(simplified(made, U'黄').empty());
    QVERIFY(simplified(made, U'干').empty());
}

// A reading line adds to what Unihan gives, so 人 keeps ren and gains shen. A variant pairs whole
// words and lands in variants, apart from the single-character simplified list. The comment and
// the blank line leave no entry.
void UnihanToolTest::corrections()
{
    const Table made = table(QStringLiteral("# a comment\n\n"
                                            "variant\t黃耆\t黄芪\tthe old name\n"
                                            "reading\t人\tshen\tnot so, but a test\n"));
    QCOMPARE(syllables(made, U'人'), (QStringList{QStringLiteral("ren"), QStringLiteral("shen")}));
    QCOMPARE(made.variants.size(), std::size_t(1));
    QCOMPARE(made.variants.front().first, std::u32string(U"黃耆"));
    QCOMPARE(made.variants.front().second, std::u32string(U"黄芪"));
}

void UnihanToolTest::refuses_data()
{
    QTest::addColumn<QString>("corrections");
    QTest::addColumn<QString>("message");
    QTest::newRow("no reason") << QStringLiteral("variant\t蔘\t参\n")
                               << QStringLiteral("corrections.txt:1: needs four fields");
    QTest::newRow("empty reason") << QStringLiteral("# x\nreading\t参\tshen\t\n")
                                  << QStringLiteral("corrections.txt:2: needs four fields");
    QTest::newRow("unknown kind") << QStringLiteral("varaint\t蔘\t参\twhy\n")
                                  << QStringLiteral("corrections.txt:1: unknown kind 'varaint'");
    QTest::newRow("lengths differ") << QStringLiteral("variant\t栝樓\t瓜蒌子\twhy\n")
                                    << QStringLiteral("corrections.txt:1: a variant and the form it stands for");
    QTest::newRow("reading with a tone") << QStringLiteral("reading\t参\tshēn\twhy\n")
                                         << QStringLiteral("corrections.txt:1: a reading is one character");
    QTest::newRow("reading of two characters") << QStringLiteral("reading\t人参\tshen\twhy\n")
                                               << QStringLiteral("corrections.txt:1: a reading is one character");
}

void UnihanToolTest::refuses()
{
    QFETCH(QString, corrections);
    QFETCH(QString, message);
    const QString out = m_dir->filePath(QStringLiteral("table"));
    const ToolRun result = run({write(QStringLiteral("Unihan_Readings.txt"), QString::fromUtf8(readings)),
                                write(QStringLiteral("Unihan_Variants.txt"), QString::fromUtf8(variants)),
                                write(QStringLiteral("corrections.txt"), corrections), out});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    // The directory is new for this row, so a file here could only come from the refused run: a
    // refusal must leave no output behind.
    QVERIFY(!QFile::exists(out));
}

// Files and a child process need no more than QCoreApplication, so this test runs without a
// display.
QTEST_GUILESS_MAIN(UnihanToolTest)
#include "test_unihan_tool.moc"
