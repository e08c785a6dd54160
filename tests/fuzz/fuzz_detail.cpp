// Fuzz target: the detail layout. Any text of 内容 is laid out exactly by the rule (a CR LF
// before every 【, every # dropped, nothing else changed), turned into the box's lines, and
// shown in a real detail box without a crash and without a character lost.
#include "lookup/detail.h"
#include "lookup/texts.h"
#include "tests/fuzz/fuzzinput.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace verdanth;

namespace {

// The box's own reading of its text: frame marks and Unicode line and paragraph separators
// come back as line feeds, a no-break space as a space.
QString asShown(const QString &lines)
{
    QString shown = lines;
    for (QChar &c : shown) {
        switch (c.unicode()) {
        case 0xfdd0:
        case 0xfdd1:
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return shown;
}

QPlainTextEdit *box = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_detail";
    static char *argv[] = {name, nullptr};
    // Never destroyed: at exit it would outlive the SQL module's own statics.
    static auto *application = new QApplication(argc, argv);
    Q_UNUSED(application)
    box = new QPlainTextEdit;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString content = fuzz::textOf(data, size);

    QString laidOut;
    for (const QChar c : content) {
        if (c == QLatin1Char('#')) {
            continue;
        }
        if (c == QChar(u'【')) {
            laidOut += QLatin1String("\r\n");
        }
        laidOut += c;
    }
    if (lookup::detailText(content) != laidOut) {
        fuzz::fail("detailText", content);
    }

    QString lines;
    for (qsizetype i = 0; i < laidOut.size(); ++i) {
        if (laidOut.at(i) == QLatin1Char('\r')) {
            lines += QLatin1Char('\n');
            if (i + 1 < laidOut.size() && laidOut.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
        } else {
            lines += laidOut.at(i);
        }
    }
    if (lookup::forTextBox(laidOut) != lines) {
        fuzz::fail("forTextBox", content);
    }

    lookup::showDetail(*box, content);
    if (box->toPlainText() != asShown(lines)) {
        fuzz::fail("detail box", content);
    }
    return 0;
}
