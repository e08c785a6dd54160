// Back and forward with the keys and buttons as Windows delivers them: Alt+Left and Alt+Right, and
// the mouse's XBUTTON1 and XBUTTON2, put into the system's own input queue by SendInput, and so
// reaching the window as the messages a keyboard and a mouse send (WM_SYSKEYDOWN, WM_XBUTTONDOWN).
//
// Runs on the windows platform, not the offscreen one: only there do they come through Windows.
#include "app/Unit1.h"
#include "tests/support/testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <windows.h>

using namespace verdanth;

namespace {

enum class Way
{
    Keys,
    Buttons
};

struct Shown
{
    QString status;
    QString searchBox;
    int currentRow;
    QString detail;

    friend bool operator==(const Shown &a, const Shown &b)
    {
        return a.status == b.status && a.searchBox == b.searchBox && a.currentRow == b.currentRow &&
               a.detail == b.detail;
    }
};

char *toString(const Shown &shown)
{
    return QTest::toString(QStringLiteral("status %1, search box %2, row %3, detail %4")
                               .arg(shown.status, shown.searchBox)
                               .arg(shown.currentRow)
                               .arg(shown.detail.left(20)));
}

void sendKeys(int direction)
{
    const WORD arrow = direction < 0 ? VK_LEFT : VK_RIGHT;
    INPUT input[4] = {};
    for (INPUT &key : input) {
        key.type = INPUT_KEYBOARD;
    }
    input[0].ki.wVk = VK_MENU;
    input[1].ki.wVk = arrow;
    input[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    input[2].ki.wVk = arrow;
    input[2].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
    input[3].ki.wVk = VK_MENU;
    input[3].ki.dwFlags = KEYEVENTF_KEYUP;
    QCOMPARE(SendInput(4, input, sizeof(INPUT)), UINT(4));
}

void sendButton(int direction, QPoint screen)
{
    QVERIFY(SetCursorPos(screen.x(), screen.y()));
    const DWORD button = direction < 0 ? XBUTTON1 : XBUTTON2;
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_XDOWN;
    input[0].mi.mouseData = button;
    input[1].mi.dwFlags = MOUSEEVENTF_XUP;
    input[1].mi.mouseData = button;
    QCOMPARE(SendInput(2, input, sizeof(INPUT)), UINT(2));
}

} // namespace

Q_DECLARE_METATYPE(Way)

class WindowsHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void backAndForward_data();
    void backAndForward();

private:
    Shown shown() const;
    void go(int direction, Way way);

    std::unique_ptr<test::PrivateRuntimeDir> m_dir;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
    QTableView *m_grid = nullptr;
    QLineEdit *m_keyword = nullptr;
    QPlainTextEdit *m_detail = nullptr;
};

void WindowsHistoryTest::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    m_dir = std::make_unique<test::PrivateRuntimeDir>();
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Keys go to the foreground window, as the user's own would.
    SetForegroundWindow(reinterpret_cast<HWND>(m_form->winId()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    m_keyword = m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    m_detail = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Info"));
    QVERIFY(m_grid && m_keyword && m_detail);
}

void WindowsHistoryTest::cleanup()
{
    m_form.reset();
    m_boxes.reset();
    m_dir.reset();
}

Shown WindowsHistoryTest::shown() const
{
    return {m_form->statusLine(), m_keyword->text(), m_grid->currentIndex().row(), m_detail->toPlainText()};
}

void WindowsHistoryTest::go(int direction, Way way)
{
    if (way == Way::Keys) {
        sendKeys(direction);
    } else {
        // Over a row of the list that is no step's: the button makes no row current itself.
        const QRect row = m_grid->visualRect(m_grid->model()->index(5, 0));
        sendButton(direction, m_grid->viewport()->mapToGlobal(row.center()) * m_form->devicePixelRatio());
    }
}

void WindowsHistoryTest::backAndForward_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("Alt+Left and Alt+Right") << Way::Keys;
    QTest::newRow("XBUTTON1 and XBUTTON2") << Way::Buttons;
}

void WindowsHistoryTest::backAndForward()
{
    QFETCH(Way, way);
    m_keyword->setText(QStringLiteral("补"));
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    test::clickRow(*m_grid, 1);
    const Shown first = shown();
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("Button_Refresh")), Qt::LeftButton);
    m_keyword->setText(QStringLiteral("typed since"));
    test::clickRow(*m_grid, 3);
    const Shown second = shown();
    QVERIFY(!(first == second));
    m_keyword->setFocus();

    go(-1, way);
    QTRY_COMPARE(shown(), first);
    QCOMPARE(QApplication::focusWidget(), m_keyword);
    // At the first step: nothing, as long as a step would take.
    go(-1, way);
    QTest::qWait(500);
    QCOMPARE(shown(), first);
    go(+1, way);
    // 刷新 left the search box as it was; so does its step.
    QTRY_COMPARE(shown(), (Shown{second.status, first.searchBox, second.currentRow, second.detail}));
    go(+1, way);
    QTest::qWait(500);
    QCOMPARE(shown().currentRow, second.currentRow);
    QCOMPARE(m_boxes->texts(), QStringList());
    QVERIFY(m_form->isVisible());
}

QTEST_MAIN(WindowsHistoryTest)
#include "test_windows_history.moc"
