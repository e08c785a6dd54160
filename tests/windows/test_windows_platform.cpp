// What Windows itself does with the window: the text the copy button puts on the Windows
// clipboard has CR LF line breaks, as Windows programs expect of pasted text, the Chinese
// texts are drawn with a face that has their glyphs even where "宋体" is missing (Wine), and a
// reader window opens framed by the system beside the main window, sizes its text and closes
// with it.
//
// Runs on the windows platform, not the offscreen one: only there does a copy reach the
// system's clipboard and a font come from the system's font database.
#include "app/Unit1.h"
#include "app/detailview.h"
#include "app/readermenus.h"
#include "app/readerwindow.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTableView>
#include <QTextLayout>
#include <QtTest>

#include <windows.h>

using namespace verdanth;

namespace {

// The text on the Windows clipboard, as another program pasting it gets it.
QString systemClipboardText()
{
    QString text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = QString::fromWCharArray(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace

class WindowsPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void copyPutsCrLfOnTheClipboard();
    void chineseIsDrawn_data();
    void chineseIsDrawn();
    void songFaceUnderEitherName_data();
    void songFaceUnderEitherName();
    void readerWindowBesideTheMainOne();

private:
    std::unique_ptr<test::PrivateRuntimeDir> m_dir;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
};

void WindowsPlatformTest::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    m_dir = std::make_unique<test::PrivateRuntimeDir>();
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_boxes->texts(), QStringList());
}

void WindowsPlatformTest::cleanup()
{
    m_form.reset();
    m_boxes.reset();
    m_dir.reset();
}

void WindowsPlatformTest::copyPutsCrLfOnTheClipboard()
{
    auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QVERIFY(grid && grid->model());
    // The first record whose text has sections, so that the copy has line breaks.
    const QVector<test::Row> rows = test::referenceRows();
    int row = 0;
    for (; row < grid->model()->rowCount(); ++row) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->currentIndex()).center());
        if (m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"))->blockCount() > 2) {
            break;
        }
    }
    const QString shown = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"))->toPlainText();
    QVERIFY2(shown.count(QLatin1Char('\n')) >= 2, qPrintable(shown));

    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Copy")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("该信息已经拷贝到剪切板.")});

    const QString pasted = systemClipboardText();
    QString expected = shown;
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QCOMPARE(pasted, expected);
    QVERIFY(!pasted.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
}

void WindowsPlatformTest::chineseIsDrawn_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("detail box") << QStringLiteral("Memo_Info");
    QTest::newRow("search button") << QStringLiteral("Button_Search");
    QTest::newRow("list") << QStringLiteral("DBGrid1");
}

// Every character of a text in the control's font is drawn from a face that has it: no empty
// boxes, whether the face is "宋体" itself or the platform's fallback for it.
void WindowsPlatformTest::chineseIsDrawn()
{
    QFETCH(QString, control);
    auto *widget = m_form->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QString text = QStringLiteral("天王补心丹【组成】生地黄、人参。");
    QTextLayout layout(text, widget->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int drawn = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        for (const quint32 glyph : run.glyphIndexes()) {
            QVERIFY2(glyph != 0, qPrintable(QStringLiteral("%1 has no glyph for a character").arg(font.familyName())));
            ++drawn;
        }
    }
    QCOMPARE(drawn, text.size());
}

void WindowsPlatformTest::songFaceUnderEitherName_data()
{
    QTest::addColumn<QString>("control");
    for (const char *name : {"Memo_Info", "Label1", "Label7", "Label8", "Button_Search", "Button_Copy", "searchkeyword",
                             "ComboBox_Class", "DBGrid1"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Windows' Song face is listed as SimSun on an English Windows and also as 宋体 on a Chinese one:
// whichever the system knows, every control is drawn in it.
void WindowsPlatformTest::songFaceUnderEitherName()
{
    if (qEnvironmentVariableIsEmpty("VERDANTH_EXPECT_SONG")) {
        QSKIP("this prefix has no face named as Windows' 宋体 (test_windows_platform_song_* runs with one)");
    }
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    QCOMPARE(QString::fromWCharArray(locale), qEnvironmentVariable("VERDANTH_EXPECT_LOCALE"));
    const QStringList families = QFontDatabase::families();
    QVERIFY2(families.contains(QStringLiteral("SimSun")) || families.contains(QStringLiteral("宋体")),
             "the system lists no face as SimSun or 宋体");
    QFETCH(QString, control);
    auto *widget = m_form->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QString family = QFontInfo(widget->font()).family();
    QVERIFY2(family == QStringLiteral("SimSun") || family == QStringLiteral("宋体"),
             qPrintable(QStringLiteral("%1 is drawn in %2; the system lists the Song face as %3")
                            .arg(control, family,
                                 families.contains(QStringLiteral("宋体")) ? QStringLiteral("宋体 and SimSun")
                                                                           : QStringLiteral("SimSun only"))));
    QCOMPARE(QFontInfo(widget->font()).pixelSize(), 13);
}

void WindowsPlatformTest::readerWindowBesideTheMainOne()
{
    auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    // What Windows makes of the Menu key and of Shift+F10: a context menu from the keyboard.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->activeAction()->text(), app::openInNewWindowText());
    QTest::keyClick(menu, Qt::Key_Return);
    app::ReaderWindow *reader = nullptr;
    QTRY_VERIFY((reader = qobject_cast<app::ReaderWindow *>(QApplication::activeWindow())) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QCOMPARE(reader->windowTitle(), m_form->titleList().titleAt(1));
    // Framed by the system, inside the work area; beside the main window where there is room.
    const QRect available = m_form->screen()->availableGeometry();
    const QRect frame = reader->frameGeometry();
    QVERIFY(frame.size() != reader->size());
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())
                                                       .arg(available.width())
                                                       .arg(available.height())));
    if (frame.width() + m_form->frameGeometry().width() <= available.width()) {
        QVERIFY(!frame.intersects(m_form->frameGeometry()));
    }
    // Its text enlarged by the keys, the detail box's left as it was.
    QTest::keyClick(&reader->text(), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(&reader->text(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(reader->text().textSize(), 130);
    QCOMPARE(reader->text().textPixels(), 17);
    QCOMPARE(m_form->findChild<app::DetailView *>(QStringLiteral("Memo_Info"))->textSize(), 100);

    const QPointer<app::ReaderWindow> open(reader);
    m_form->close();
    QVERIFY(!reader->isVisible());
    QTRY_VERIFY(open.isNull());
}

QTEST_MAIN(WindowsPlatformTest)
#include "test_windows_platform.moc"
