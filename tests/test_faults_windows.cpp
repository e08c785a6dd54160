// The working copy on Windows against what the disk and other programs can do to it there: a
// read-only file or a directory in its place, the file held open by another process, a second
// window, a stale or damaged copy left by a run that ended badly. Whatever happens, the program
// shows at most its one start-up message, which says under its fixed line which file and why,
// opens its window, never deletes a file it did not write, and leaves no file of its own behind.
#include "app/Unit1.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <cstdio>
#include <windows.h>

using namespace verdanth;

namespace {

const QString startupMessage = QStringLiteral("程序发生未知错误,请联系客服！");
const QString designStatus = QStringLiteral("欢迎使用Verdanth查询，数据仅供参考");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// This test program, started again as another process that opens `path` with no sharing, as an
// editor or a virus scanner may, and holds it until its input ends.
int holdFile(const wchar_t *path)
{
    const HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("failed %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(file);
    return 0;
}

} // namespace

class FaultWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void plantedAtCopy_data();
    void plantedAtCopy();
    void heldOpenByAnotherProcess();
    void leftBehind_data();
    void leftBehind();
    void secondWindow();

private:
    QString copyPath() const { return m_dir->workingCopy(); }
    std::unique_ptr<TForm1> startWindow();
    QString statusOf(TForm1 &form) const;
    int rowsOf(TForm1 &form) const;
    void verifyStartedNormally(TForm1 &form);
    // `why` is the reason the box gives for the copy's path.
    void verifyFailedStartup(TForm1 &form, const QString &why);

    QByteArray m_embedded;
    int m_records = 0;
    std::unique_ptr<test::PrivateRuntimeDir> m_dir;
    std::unique_ptr<test::BoxCloser> m_boxes;
};

void FaultWindowsTest::initTestCase()
{
    m_embedded = test::embeddedCollection();
    QVERIFY(!m_embedded.isEmpty());
    m_records = test::referenceRows().size();
    QVERIFY(m_records > 0);
}

void FaultWindowsTest::init()
{
    m_dir = std::make_unique<test::PrivateRuntimeDir>();
    // The copy goes where Windows says the user's temporary files go.
    QCOMPARE(QDir::cleanPath(QDir::tempPath()), QDir::cleanPath(m_dir->path()));
    m_boxes = std::make_unique<test::BoxCloser>();
}

void FaultWindowsTest::cleanup()
{
    m_boxes.reset();
    // Nothing may stay read-only, or the temporary directory could not be removed.
    QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner);
    }
    m_dir.reset();
}

std::unique_ptr<TForm1> FaultWindowsTest::startWindow()
{
    auto form = std::make_unique<TForm1>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        return nullptr;
    }
    return form;
}

QString FaultWindowsTest::statusOf(TForm1 &form) const
{
    return form.findChild<QLabel *>(QStringLiteral("StatusPanel0"))->text();
}

int FaultWindowsTest::rowsOf(TForm1 &form) const
{
    const QAbstractItemModel *model = form.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
    return model ? model->rowCount() : 0;
}

void FaultWindowsTest::verifyStartedNormally(TForm1 &form)
{
    QVERIFY(form.isVisible());
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(statusOf(form), QStringLiteral("共%1条信息").arg(m_records));
    QCOMPARE(rowsOf(form), m_records);
    QVERIFY(QFileInfo(copyPath()).isFile());
    QVERIFY(test::readFile(copyPath()) == m_embedded);
}

// The start-up message once, with the copy's path and why under it; the window opens with the
// status line's design text and no list, and a search says there is no connection.
void FaultWindowsTest::verifyFailedStartup(TForm1 &form, const QString &why)
{
    QVERIFY(form.isVisible());
    QCOMPARE(m_boxes->texts(),
             QStringList{startupMessage +
                         QStringLiteral("\n无法创建文件“%1”：%2").arg(QDir::toNativeSeparators(copyPath()), why)});
    QCOMPARE(statusOf(form), designStatus);
    QCOMPARE(rowsOf(form), 0);
    m_boxes->boxes.clear();
    form.findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->setText(QStringLiteral("补气"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("数据库连接尚未设置.")});
    QCOMPARE(statusOf(form), designStatus);
    m_boxes->boxes.clear();
}

void FaultWindowsTest::plantedAtCopy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only file") << QStringLiteral("readonly") << QStringLiteral("磁盘或文件是只读的");
    QTest::newRow("directory") << QStringLiteral("directory") << QStringLiteral("那里已有一个同名的文件夹");
}

// What someone put at the path on purpose is not the program's: it stays as it was, and the
// start-up says it could not go on.
void FaultWindowsTest::plantedAtCopy()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const QString inside = copyPath() + QStringLiteral("/inside");
    if (kind == QLatin1String("readonly")) {
        QVERIFY(writeFile(copyPath(), "theirs"));
        QVERIFY(QFile::setPermissions(copyPath(), QFile::ReadOwner | QFile::ReadUser));
        QVERIFY(!QFileInfo(copyPath()).isWritable());
    } else {
        QVERIFY(QDir().mkdir(copyPath()));
        QVERIFY(writeFile(inside, "kept"));
    }

    auto form = startWindow();
    QVERIFY(form);
    verifyFailedStartup(*form, why);
    form->close();
    form.reset();

    if (kind == QLatin1String("readonly")) {
        QVERIFY(test::readFile(copyPath()) == "theirs");
    } else {
        QVERIFY(QFileInfo(copyPath()).isDir());
        QVERIFY(test::readFile(inside) == "kept");
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("_.dll")});
}

// Another program has the file open with no sharing: the start-up can neither delete nor write
// it, says so once, and the other program's file is the same when it lets go.
void FaultWindowsTest::heldOpenByAnotherProcess()
{
    QVERIFY(writeFile(copyPath(), "another program's"));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold"), QDir::toNativeSeparators(copyPath())});
    QVERIFY(holder.waitForStarted(30000));
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    auto form = startWindow();
    QVERIFY(form);
    verifyFailedStartup(*form, QStringLiteral("文件正在被使用"));
    form->close();
    form.reset();

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
    QVERIFY(test::readFile(copyPath()) == "another program's");
}

void FaultWindowsTest::leftBehind_data()
{
    QTest::addColumn<QByteArray>("left");
    const QByteArray embedded = test::embeddedCollection();
    QByteArray stale = embedded;
    stale[stale.size() / 2] = char(~stale[stale.size() / 2]);
    QTest::newRow("stale copy") << stale;
    QTest::newRow("truncated copy") << embedded.left(embedded.size() / 3);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("damaged copy") << QByteArray(embedded.size(), '\xa5');
    QTest::newRow("longer than the collection") << embedded + QByteArray(1 << 20, 'x');
}

// A copy left by a run that ended without its shut-down is replaced with the embedded
// collection, byte for byte, and removed at close.
void FaultWindowsTest::leftBehind()
{
    QFETCH(QByteArray, left);
    QVERIFY(writeFile(copyPath(), left));

    auto form = startWindow();
    QVERIFY(form);
    verifyStartedNormally(*form);
    form->close();
    form.reset();
    QVERIFY(!QFileInfo::exists(copyPath()));
}

// A second window while the first runs: the first has its copy open, so the second cannot
// replace it and says so once; the first goes on with its copy, and removes it at its close.
void FaultWindowsTest::secondWindow()
{
    auto first = startWindow();
    QVERIFY(first);
    verifyStartedNormally(*first);

    auto second = startWindow();
    QVERIFY(second);
    verifyFailedStartup(*second, QStringLiteral("文件正在被使用"));
    second->close();
    second.reset();
    QVERIFY(test::readFile(copyPath()) == m_embedded);

    m_boxes->boxes.clear();
    first->findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->setText(QStringLiteral("%"));
    QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(rowsOf(*first), m_records);
    first->close();
    first.reset();
    QVERIFY(!QFileInfo::exists(copyPath()));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        return holdFile(reinterpret_cast<const wchar_t *>(QString::fromLocal8Bit(argv[2]).utf16()));
    }
    QApplication application(argc, argv);
    FaultWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults_windows.moc"
