// Fuzz target: the detail layout. Any text of 内容 is laid out exactly by the rule (a line break
// before every 【, every # dropped, nothing else changed), each laid-out character traced to the
// stored one it came from, and shown in a real detail box, marked for a keyword taken from the
// text itself, without a crash and without a character lost.
#include "app/detailview.h"
#include "lookup/detail.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/testsupport.h"

#include <QApplication>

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

app::DetailView *box = nullptr;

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
    box = new app::DetailView;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString content = fuzz::textOf(data, size);

    const lookup::DetailLayout layout = lookup::layOutDetail(content);
    if (layout.text != test::laidOut(content)) {
        fuzz::fail("layOutDetail's text", content);
    }
    const QString fault = test::layoutFault(content, layout);
    if (!fault.isEmpty()) {
        fuzz::fail(qPrintable(QStringLiteral("layOutDetail's origins: ") + fault), content);
    }

    const QString keyword = content.left(2);
    box->showPrescription({{}, content, keyword});
    if (box->toPlainText() != asShown(layout.text)) {
        fuzz::fail("detail box", content);
    }
    int end = 0;
    for (const QTextEdit::ExtraSelection &mark : box->extraSelections()) {
        if (mark.cursor.selectionStart() < end || mark.cursor.selectionEnd() <= mark.cursor.selectionStart() ||
            mark.cursor.selectionEnd() > layout.text.size()) {
            fuzz::fail("marks out of order or outside the text", content);
        }
        end = mark.cursor.selectionEnd();
    }
    return 0;
}
