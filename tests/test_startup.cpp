// The start-up and shut-down of the real window: the working copy written, listed and removed,
// and a start-up that fails shown once while the window still opens.
#include "app/Unit1.h"
#include "tests/support/testsupport.h"

#include <QPushButton>
#include <QTableView>
#include <QWindow>
#include <QtTest>

using namespace verdanth;

// Builds the real main window against a runtime directory private to each test, then checks what
// its constructor and its closing leave on disk and on screen. The helpers a test uses are
// declared before the form, so they are in force while its constructor runs and are destroyed
// after it. `m_rows`, set once by initTestCase(), is the row count that the status line and the
// grid are compared with. Where a test has a _data() function, Qt runs it once for each row, each
// time with a new directory and form.
class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsListedWithItsCopy();
    void everyWayOfClosingRemovesTheCopy_data();
    void everyWayOfClosingRemovesTheCopy();
    void staleCopyIsReplaced();
    void plantedLinkIsNotFollowed();
    void failedStartup_data();
    void failedStartup();

private:
    int m_rows = 0;
};

void StartupTest::initTestCase()
{
    // With zero rows an empty grid would pass the later comparisons, so the check below stops the
    // whole run: Qt skips the tests when initTestCase() fails.
    m_rows = test::referenceRows().size();
    QVERIFY(m_rows > 0);
}

void StartupTest::startsListedWithItsCopy()
{
    test::PrivateRuntimeDir runtime;
    test::BoxCloser boxes;
    TForm1 form;
    QCOMPARE(Form1, &form);
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(form.windowTitle(), QStringLiteral("Verdanth大全2013 1.3.20130108"));
    QCOMPARE(form.statusLine(), QStringLiteral("共%1条信息").arg(m_rows));
    QCOMPARE(test::readFile(runtime.workingCopy()), test::embeddedCollection());
    if (test::accessListsKept()) {
        QCOMPARE(test::whoMayOpen(runtime.workingCopy()), QStringLiteral("owner only"));
    }
    // The list action ran last: every row, only 标题 on show, 300 pixels wide.
    auto *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QCOMPARE(grid->model()->rowCount(), m_rows);
    QCOMPARE(grid->model()->columnCount(), 1);
    QVERIFY(!grid->isColumnHidden(0));
    QCOMPARE(grid->columnWidth(0), 300);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题"));
    QCOMPARE(grid->currentIndex().row(), 0);
    form.close();
}

void StartupTest::everyWayOfClosingRemovesTheCopy_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("exit button") << QStringLiteral("button");
    QTest::newRow("window manager's close (system menu, Alt+F4)") << QStringLiteral("window");
    QTest::newRow("close()") << QStringLiteral("widget");
}

void StartupTest::everyWayOfClosingRemovesTheCopy()
{
    QFETCH(QString, how);
    test::PrivateRuntimeDir runtime;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Seen here first, so that its absence after the close means it was removed, not that it was
    // never written.
    QVERIFY(QFile::exists(runtime.workingCopy()));
    if (how == QStringLiteral("button")) {
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button_Close")), Qt::LeftButton);
    } else if (how == QStringLiteral("window")) {
        // windowHandle() is null until the native window exists, which show() has seen to by now.
        // This route goes through the window system's side, while close() below calls the widget
        // directly.
        form.windowHandle()->close();
    } else {
        form.close();
    }
    QVERIFY(!form.isVisible());
    QVERIFY(!QFile::exists(runtime.workingCopy()));
    // The form is still in scope, so the closing alone must have emptied the directory, without
    // its destructor. Hidden entries count too, so a side file left next to the copy fails the
    // row.
    QVERIFY(QDir(runtime.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

void StartupTest::staleCopyIsReplaced()
{
    test::PrivateRuntimeDir runtime;
    QFile stale(runtime.workingCopy());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // 10 MiB of one byte: a shorter copy written over it without truncating would keep a tail of
    // 0x5a and fail the comparison below.
    stale.write(QByteArray(10 * 1024 * 1024, '\x5a'));
    stale.close();
    test::BoxCloser boxes;
    TForm1 form;
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(test::readFile(runtime.workingCopy()), test::embeddedCollection());
    QCOMPARE(form.statusLine(), QStringLiteral("共%1条信息").arg(m_rows));
}

void StartupTest::plantedLinkIsNotFollowed()
{
    test::PrivateRuntimeDir runtime;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("victim"));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("someone else's file");
    victim.close();
    // The file pointed to comes first, the link's own path second. Writing through the copy's path
    // with the link still there would change `target`.
    QVERIFY(QFile::link(target, runtime.workingCopy()));

    TForm1 form;
    // The link itself was removed and a file of our own written in its place.
    QVERIFY(!QFileInfo(runtime.workingCopy()).isSymLink());
    QCOMPARE(test::readFile(runtime.workingCopy()), test::embeddedCollection());
    QCOMPARE(test::readFile(target), QByteArray("someone else's file"));
    form.close();
    // Read again after the close, because removing the copy must not reach the linked file either.
    QCOMPARE(test::readFile(target), QByteArray("someone else's file"));
}

void StartupTest::failedStartup_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("runtime directory cannot be resolved") << QStringLiteral("unresolvable");
    QTest::newRow("a directory stands at the copy's path") << QStringLiteral("directory");
}

// The start-up's one box: its fixed first line, and under it where and why.

void StartupTest::failedStartup()
{
    QFETCH(QString, cause);
    test::PrivateRuntimeDir runtime;
    // Held by pointer because only one row needs it; it stays in force until the test ends, so
    // through the form's closing too.
    std::unique_ptr<test::UnresolvableRuntimeDir> broken;
    if (cause == QStringLiteral("unresolvable")) {
        broken = std::make_unique<test::UnresolvableRuntimeDir>();
    } else {
        // This makes the copy's path itself a directory, and `keep` stops it from being empty, so
        // a plain rmdir cannot clear it away. The test's last check looks for `keep` again.
        QVERIFY(QDir().mkpath(runtime.workingCopy() + QStringLiteral("/keep")));
    }

    test::BoxCloser boxes;
    TForm1 form;
    // QCOMPARE leaves the test on a mismatch, so this check and the one on `lines` keep the
    // indexes below in range.
    QCOMPARE(boxes.boxes.size(), 1);
    const QStringList lines = boxes.boxes[0].text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("程序发生未知错误,请联系客服！"));
    if (cause == QStringLiteral("directory")) {
        QCOMPARE(lines[1], QStringLiteral("无法创建文件“%1”：那里已有一个同名的文件夹")
                               .arg(QDir::toNativeSeparators(runtime.workingCopy())));
    } else {
        QVERIFY2(lines[1].startsWith(QStringLiteral("找不到可用的运行时目录：")), qPrintable(lines[1]));
#ifdef Q_OS_WIN
        QVERIFY2(lines[1].endsWith(QStringLiteral("是 Windows 目录，所有用户都能写入")), qPrintable(lines[1]));
#else
        // XDG_RUNTIME_DIR, then Qt's fallback in the temporary directory, both through a file.
        QCOMPARE(lines[1].count(QStringLiteral("无法创建：路径中有一项不是文件夹")), 2);
#endif
    }
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Verdanth查询 V1.0"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.boxes[0].buttons, 1);
    QCOMPARE(form.windowTitle(), QStringLiteral("Verdanth大全2013 1.3.20130108"));
    // The welcome text still stands, where a start-up that succeeds shows the row count.
    QCOMPARE(form.statusLine(), QStringLiteral("欢迎使用Verdanth查询，数据仅供参考"));
    auto *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(grid->model()->columnCount(), 1);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.close();
    // Still the one box from the constructor: showing and closing the window after the failure
    // must add none.
    QCOMPARE(boxes.boxes.size(), 1);
    if (cause == QStringLiteral("directory")) {
        QVERIFY(QFileInfo(runtime.workingCopy() + QStringLiteral("/keep")).isDir());
    }
}

// Supplies a main() with a QApplication, which must exist before a widget is made.
QTEST_MAIN(StartupTest)
#include "test_startup.moc"
