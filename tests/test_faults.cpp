// The working copy against everything the disk and other processes can do to it: a runtime
// directory that cannot be used, things planted at "_.dll", copies left behind or changed
// under a running window, a second instance, a kill, a file-size limit, a full or read-only
// file system. Whatever happens, the program shows at most its one start-up message, which says
// where and why under its fixed first line, opens its window, never crashes, and leaves no file of
// its own behind, nor a runtime directory it had to make.
//
// CI runs as root, which no permission stops: the failures here are ones root cannot override
// (a path through a regular file, a directory in the way, a resource limit, a read-only or full
// mount in a private namespace, which a user namespace gives a normal user too), or are run as an
// unprivileged user.
#include "app/Unit1.h"
#include "app/messages.h"
#include "app/signals.h"
#include "data/error.h"
#include "data/res.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace verdanth;

namespace {

const QString startupMessage = QStringLiteral("程序发生未知错误,请联系客服！");
const QString copyName = QStringLiteral("_.dll");
constexpr rlim_t smallFileLimit = 8192; // well below the collection's size

// The start-up's box: its fixed line, and under it the failure's where and why.
QString startupBox(const QString &detail)
{
    return startupMessage + QLatin1Char('\n') + detail;
}

QString cannotCreate(const QString &path, const QString &why)
{
    return QStringLiteral("无法创建文件“%1”：%2").arg(path, why);
}

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(path, why);
}

// No runtime directory: each place tried (XDG_RUNTIME_DIR, then Qt's fallback), each with why not.
QString noDirectory(const QStringList &refused)
{
    return QStringLiteral("找不到可用的运行时目录：") + refused.join(QStringLiteral("；"));
}

QString userName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name), m_previous(qgetenv(name)), m_hadPrevious(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (m_hadPrevious) {
            qputenv(m_name, m_previous);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_hadPrevious;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        info.st_mode = 0;
    }
    return info;
}

// Every "_.dll" anywhere below `root`, and whatever else the program might have left.
QStringList copiesBelow(const QString &root)
{
    QStringList found;
    QDirIterator it(root, {copyName + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

// A valid database with a table data of other rows, as a stale copy of another build might be.
QByteArray otherDatabase(const QString &dir)
{
    const QString path = dir + QStringLiteral("/other.sqlite");
    {
        test::SqliteFile db(path);
        db.exec(QStringLiteral("create table data (编号 integer primary key, 标题 text, 内容 text);"
                               "insert into data values (1, '别的方', '别的方【来源】另一份数据')"));
    }
    return test::readFile(path);
}

QVector<int> allIds()
{
    QVector<int> ids;
    for (const test::Row &row : test::referenceRows()) {
        ids.push_back(row.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// One verdanth_test_driver process: the real window, driven through its stdin.
class Instance
{
public:
    struct Reply
    {
        QStringList boxes;
        QList<int> icons;
        QString status;
        int rows = -2;
        QStringList files;
        bool ready = false;
        bool visible = false;
        bool closed = false;
        bool complete = false;
    };

    explicit Instance(const QString &runtimeDir, const QString &tmpDir = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        if (!tmpDir.isEmpty()) {
            env.insert(QStringLiteral("TMPDIR"), tmpDir);
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    QProcess &process() { return m_process; }

    // Starts `program arguments...` (the driver unless told otherwise) and reads the start-up.
    Reply start(const QStringList &command = {QStringLiteral(VERDANTH_DRIVER)})
    {
        m_process.start(command.first(), command.mid(1));
        if (!m_process.waitForStarted(30000)) {
            return {};
        }
        return readReply();
    }

    Reply send(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return readReply();
    }

    Reply search(const QString &keyword) { return send("search " + QUrl::toPercentEncoding(keyword)); }

    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    Reply readReply()
    {
        Reply reply;
        for (;;) {
            while (!m_process.canReadLine()) {
                if (!m_process.waitForReadyRead(60000) && !m_process.canReadLine()) {
                    return reply; // ended, or silent for a minute
                }
            }
            const QByteArray line = m_process.readLine().chopped(1);
            const QList<QByteArray> words = line.split(' ');
            const QByteArray &kind = words.first();
            if (kind == "DONE") {
                reply.complete = true;
                return reply;
            } else if (kind == "BOX") {
                reply.icons << words.value(1).toInt();
                reply.boxes << QUrl::fromPercentEncoding(words.value(2));
            } else if (kind == "READY") {
                reply.ready = true;
                reply.visible = words.value(1) == "1";
            } else if (kind == "STATUS") {
                reply.status = QUrl::fromPercentEncoding(words.value(1));
            } else if (kind == "ROWS") {
                reply.rows = words.value(1).toInt();
            } else if (kind == "FILES") {
                for (const QByteArray &entry : words.mid(1)) {
                    reply.files << QUrl::fromPercentEncoding(entry);
                }
            } else if (kind == "CLOSED") {
                reply.closed = words.value(1) == "1";
            }
        }
    }

    QProcess m_process;
};

// Runs a helper program with its output discarded; whether it ran and succeeded.
bool quietly(const QString &program, const QStringList &arguments)
{
    QProcess helper;
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(program, arguments);
    return helper.waitForFinished(30000) && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

// How to start a program in a mount namespace of its own, where a tmpfs can be mounted: as root
// (CI) a plain one; as a normal user inside a user namespace of its own too, where the user is
// root of what it mounts and of nothing else. Empty where the machine allows neither.
QStringList privateMounts()
{
    const QStringList command =
        ::geteuid() == 0 ? QStringList{QStringLiteral("unshare"), QStringLiteral("-m")}
                         : QStringList{QStringLiteral("unshare"), QStringLiteral("-r"), QStringLiteral("-m")};
    const QStringList probe = command + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                    QStringLiteral("mount -t tmpfs -o size=4k probe \"$1\""),
                                                    QStringLiteral("sh"), QDir::tempPath()};
    return quietly(probe.first(), probe.mid(1)) ? command : QStringList();
}

} // namespace

class FaultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void unusableRuntimeDirectory_data();
    void unusableRuntimeDirectory();
    void unusableRuntimeDirectoryFallsBack();
    void missingRuntimeDirectoryIsCreated_data();
    void missingRuntimeDirectoryIsCreated();
    void missingRuntimeDirectoryIsRemovedByTheProgram();
    void immutableRuntimeDirectory();
    void plantedAtCopy_data();
    void plantedAtCopy();
    void directoryPlantedAtCopy();
    void leftBehind_data();
    void leftBehind();
    void changedWhileRunning_data();
    void changedWhileRunning();
    void openCopyIsReplacedNotOverwritten();
    void shortWriteLeavesNoPartialFile();
    void unfinishedWrites_data();
    void unfinishedWrites();

    void fileSizeLimit();
    void programIgnoresFileSizeSignal();
    void fullFileSystem_data();
    void fullFileSystem();
    void unprivilegedUser_data();
    void unprivilegedUser();
    void secondInstance_data();
    void secondInstance();
    void killedRunIsReplaced();

private:
    QString runtimeDir() const { return m_root->filePath(QStringLiteral("run")); }
    QString copyPath() const { return runtimeDir() + QLatin1Char('/') + copyName; }
    // A TMPDIR in which Qt's own fallback for an unusable runtime directory is blocked too: a
    // regular file holds its name.
    QString blockedTmpDir() const;
    void startWindow();
    void verifyStartedNormally();
    // `detail` is what the box says under its fixed line.
    void verifyFailedStartup(const QString &detail);
    void click(const char *button);

    QByteArray m_embedded;
    QVector<int> m_allIds;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ScopedEnv> m_runtimeEnv;
    std::unique_ptr<ScopedEnv> m_tmpEnv;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
};

void FaultTest::initTestCase()
{
    m_embedded = test::embeddedCollection();
    QVERIFY(m_embedded.size() > qsizetype(2 * smallFileLimit));
    m_allIds = allIds();
    QVERIFY(!m_allIds.isEmpty());
}

void FaultTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkdir(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_runtimeEnv = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtimeDir());
    m_boxes = std::make_unique<test::BoxCloser>();
}

void FaultTest::cleanup()
{
    m_form.reset();
    m_boxes.reset();
    m_tmpEnv.reset();
    m_runtimeEnv.reset();
    if (m_root) {
        // Whatever a case made immutable or read-only must not stop the clean-up.
        quietly(QStringLiteral("chattr"), {QStringLiteral("-i"), runtimeDir()});
        quietly(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_root->path()});
    }
    m_root.reset();
}

QString FaultTest::blockedTmpDir() const
{
    const QString dir = m_root->filePath(QStringLiteral("tmp"));
    QDir().mkpath(dir);
    writeFile(dir + QStringLiteral("/runtime-") + userName(), "not a directory");
    return dir;
}

void FaultTest::startWindow()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void FaultTest::click(const char *button)
{
    QTest::mouseClick(m_form->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
}

void FaultTest::verifyStartedNormally()
{
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(m_form->statusLine(), lookup::countStatus(m_allIds.size()));
    QCOMPARE(test::listedIds(m_form->titleList()), m_allIds);
    const struct stat info = statOf(copyPath());
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QVERIFY(test::readFile(copyPath()) == m_embedded);
}

// The start-up message once, saying where and why; the window opens with its caption, the status
// line's design text and no list; each later action ends in the failure box, a search's saying that
// there is no connection, and the window goes on with the design text on the status line.
void FaultTest::verifyFailedStartup(const QString &detail)
{
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_boxes->texts(), QStringList{startupBox(detail)});
    QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::NoIcon);
    const QString version = m_form->findChild<QLineEdit *>(QStringLiteral("Edit_SoftVer"))->text();
    QVERIFY(m_form->windowTitle().endsWith(QLatin1Char(' ') + version));
    QCOMPARE(m_form->statusLine(), lookup::welcomeStatus());
    QCOMPARE(m_form->titleList().rowCount(), 0);

    m_boxes->boxes.clear();
    // The wheel over the empty list moves nothing and asks nothing.
    auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QWheelEvent wheel(grid->viewport()->rect().center(),
                      grid->viewport()->mapToGlobal(grid->viewport()->rect().center()), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    QVERIFY(!grid->currentIndex().isValid());
    QCOMPARE(m_boxes->boxes.size(), 0);
    m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->setText(QStringLiteral("补气"));
    click("Button_Search");
    click("Button_Refresh");
    QCOMPARE(m_boxes->boxes.size(), 2);
    for (const test::ShownBox &box : std::as_const(m_boxes->boxes)) {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QStringLiteral("数据库连接尚未设置."));
    }
    QCOMPARE(m_form->statusLine(), lookup::welcomeStatus());
    QVERIFY(m_form->isVisible());
    m_form->close();
}

void FaultTest::unusableRuntimeDirectory_data()
{
    QTest::addColumn<QString>("setup");
    // Why the box says XDG_RUNTIME_DIR will not do, after its quoted path.
    QTest::addColumn<QString>("why");
    // Qt's fallback, runtime-USER in TMPDIR: a regular file, or another user's directory.
    QTest::addColumn<bool>("foreignFallback");
    QTest::newRow("missing, and its parent too")
        << QStringLiteral("missing") << QStringLiteral("的上级文件夹不存在") << false;
    QTest::newRow("a regular file") << QStringLiteral("file") << QStringLiteral("不是文件夹") << false;
    QTest::newRow("a path through a regular file")
        << QStringLiteral("through-file") << QStringLiteral("无法创建：路径中有一项不是文件夹") << false;
    QTest::newRow("open to others (0755)") << QStringLiteral("wide") << QStringLiteral("的权限是755，应为700") << false;
    QTest::newRow("owned by another user") << QStringLiteral("foreign") << QStringLiteral("属于另一个用户") << false;
    QTest::newRow("a link to a directory")
        << QStringLiteral("link") << QStringLiteral("是一个链接，不是文件夹") << false;
    QTest::newRow("a regular file, the fallback another user's")
        << QStringLiteral("file") << QStringLiteral("不是文件夹") << true;
}

// No usable runtime directory and no fallback: nothing can be written, and nothing is. The box
// names both places and says why each will not do.
void FaultTest::unusableRuntimeDirectory()
{
    QFETCH(QString, setup);
    QFETCH(QString, why);
    QFETCH(bool, foreignFallback);
    QString dir = m_root->filePath(QStringLiteral("bad"));
    if (setup == QLatin1String("missing")) {
        dir = m_root->filePath(QStringLiteral("no/such/dir"));
    } else if (setup == QLatin1String("file")) {
        QVERIFY(writeFile(dir, "a file"));
    } else if (setup == QLatin1String("through-file")) {
        QVERIFY(writeFile(dir, "a file"));
        dir += QStringLiteral("/run");
    } else if (setup == QLatin1String("wide")) {
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
    } else if (setup == QLatin1String("foreign")) {
        if (::geteuid() != 0) {
            QSKIP("needs root to give the directory away");
        }
        QVERIFY(QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(::chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
    } else if (setup == QLatin1String("link")) {
        QVERIFY(QFile::link(runtimeDir(), dir));
    }
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
    QString tmp = blockedTmpDir();
    const QString fallback = tmp + QStringLiteral("/runtime-") + userName();
    QString fallbackWhy = QStringLiteral("不是文件夹");
    if (foreignFallback) {
        if (::geteuid() != 0) {
            QSKIP("needs root to give the directory away");
        }
        QVERIFY(QFile::remove(fallback));
        QVERIFY(QDir().mkdir(fallback, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(::chown(QFile::encodeName(fallback).constData(), 65534, 65534) == 0);
        fallbackWhy = QStringLiteral("属于另一个用户");
    }
    m_tmpEnv = std::make_unique<ScopedEnv>("TMPDIR", tmp);

    startWindow();
    verifyFailedStartup(
        noDirectory({QStringLiteral("“%1”").arg(dir) + why, QStringLiteral("“%1”").arg(fallback) + fallbackWhy}));
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
    if (setup == QLatin1String("missing")) {
        QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("no"))));
    }
}

// Qt's answer to an unusable runtime directory: a private one of its own under TMPDIR, made for
// the run. The program works from there and cleans up after itself, the directory too.
void FaultTest::unusableRuntimeDirectoryFallsBack()
{
    const QString bad = m_root->filePath(QStringLiteral("bad"));
    QVERIFY(writeFile(bad, "a file"));
    const QString tmp = m_root->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(tmp));
    const ScopedEnv runtime("XDG_RUNTIME_DIR", bad);
    m_tmpEnv = std::make_unique<ScopedEnv>("TMPDIR", tmp);
    startWindow();
    QCOMPARE(m_boxes->texts(), QStringList());
    const QString fallbackCopy =
        QDir(tmp).canonicalPath() + QStringLiteral("/runtime-") + userName() + QLatin1Char('/') + copyName;
    QVERIFY(test::readFile(fallbackCopy) == m_embedded);
    m_form->close();
    m_form.reset();
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
    QVERIFY(test::readFile(bad) == "a file");
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void FaultTest::missingRuntimeDirectoryIsCreated_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("existed");
    QTest::newRow("missing, left empty") << QString() << false;
    QTest::newRow("missing, another file put in it") << QStringLiteral("socket") << false;
    QTest::newRow("there already") << QString() << true;
}

// A missing XDG_RUNTIME_DIR is made for the run, private to the user, and goes again at the close
// with the copy, unless something else has been put in it meanwhile; one that was there stays.
void FaultTest::missingRuntimeDirectoryIsCreated()
{
    QFETCH(QString, other);
    QFETCH(bool, existed);
    const QString dir = m_root->filePath(QStringLiteral("new"));
    if (existed) {
        QVERIFY(QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
    startWindow();
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(statOf(dir).st_mode & 07777, mode_t(0700));
    QVERIFY(test::readFile(dir + QLatin1Char('/') + copyName) == m_embedded);
    if (!other.isEmpty()) {
        QVERIFY(writeFile(dir + QLatin1Char('/') + other, "another program's"));
    }
    m_form->close();
    m_form.reset();
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
    QCOMPARE(QFileInfo(dir).isDir(), existed || !other.isEmpty());
    if (!other.isEmpty()) {
        QCOMPARE(test::readFile(dir + QLatin1Char('/') + other), QByteArray("another program's"));
    }
}

// The same in a process of its own, started as main() starts it: Qt's application object finds
// the runtime directory missing and makes it before the start-up runs, and it still goes.
void FaultTest::missingRuntimeDirectoryIsRemovedByTheProgram()
{
    const QString dir = m_root->filePath(QStringLiteral("new"));
    Instance instance(dir);
    const Instance::Reply started = instance.start();
    QVERIFY(started.ready);
    QCOMPARE(started.boxes, QStringList());
    QVERIFY(test::readFile(dir + QLatin1Char('/') + copyName) == m_embedded);
    QVERIFY(instance.send("close").closed);
    QVERIFY(instance.finish());
    QVERIFY(!QFileInfo::exists(dir));
}

// An immutable directory stops root as well.
void FaultTest::immutableRuntimeDirectory()
{
    if (!quietly(QStringLiteral("chattr"), {QStringLiteral("+i"), runtimeDir()})) {
        QSKIP("this file system has no immutable attribute");
    }
    startWindow();
    verifyFailedStartup(cannotCreate(copyPath(), QStringLiteral("没有权限")));
    QCOMPARE(QDir(runtimeDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void FaultTest::plantedAtCopy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file") << QStringLiteral("link");
    QTest::newRow("link to nowhere") << QStringLiteral("dangling");
    QTest::newRow("link to a directory") << QStringLiteral("link-dir");
    QTest::newRow("second name of a file") << QStringLiteral("hardlink");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
}

// Whatever is planted at the path is removed, never followed or written through; what it
// pointed at is untouched, and the copy is an ordinary file of the owner's.
void FaultTest::plantedAtCopy()
{
    QFETCH(QString, kind);
    const QString target = m_root->filePath(QStringLiteral("precious"));
    const QByteArray precious = "do not touch";
    QVERIFY(writeFile(target, precious));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    const QByteArray copy = QFile::encodeName(copyPath());
    if (kind == QLatin1String("link")) {
        QVERIFY(::symlink(QFile::encodeName(target).constData(), copy.constData()) == 0);
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(::symlink(QFile::encodeName(m_root->filePath(QStringLiteral("nowhere"))).constData(),
                          copy.constData()) == 0);
    } else if (kind == QLatin1String("link-dir")) {
        QVERIFY(::symlink(QFile::encodeName(m_root->path()).constData(), copy.constData()) == 0);
    } else if (kind == QLatin1String("hardlink")) {
        QVERIFY(::link(QFile::encodeName(target).constData(), copy.constData()) == 0);
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(copy.constData(), 0600) == 0);
    }

    startWindow();
    verifyStartedNormally();
    QVERIFY(test::readFile(target) == precious);
    QCOMPARE(statOf(target).st_mode & 07777, mode_t(0644));
    QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("nowhere"))));
    m_form->close();
    QVERIFY(!QFileInfo::exists(copyPath()));
    QVERIFY(test::readFile(target) == precious);
}

// A directory cannot be deleted as a file: the start-up fails, and the directory with all it
// holds is still there after the close.
void FaultTest::directoryPlantedAtCopy()
{
    QVERIFY(QDir().mkdir(copyPath()));
    QVERIFY(writeFile(copyPath() + QStringLiteral("/inside"), "kept"));
    startWindow();
    verifyFailedStartup(cannotCreate(copyPath(), QStringLiteral("那里已有一个同名的文件夹")));
    QVERIFY(QFileInfo(copyPath()).isDir());
    QVERIFY(test::readFile(copyPath() + QStringLiteral("/inside")) == "kept");
    QCOMPARE(QDir(copyPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("inside")});
}

void FaultTest::leftBehind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("stale copy") << QStringLiteral("stale");
    QTest::newRow("truncated copy") << QStringLiteral("truncated");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("corrupt copy") << QStringLiteral("corrupt");
    QTest::newRow("longer than the collection") << QStringLiteral("long");
    QTest::newRow("another database") << QStringLiteral("other");
    QTest::newRow("read-only copy") << QStringLiteral("readonly");
    QTest::newRow("copy open to everyone") << QStringLiteral("wide");
    QTest::newRow("rollback journal beside it") << QStringLiteral("journal");
    QTest::newRow("write-ahead log beside it") << QStringLiteral("wal");
}

// Whatever a run that ended badly left at the path, the next start replaces it with the
// embedded collection, byte for byte, readable by its owner only.
void FaultTest::leftBehind()
{
    QFETCH(QString, kind);
    QByteArray left = m_embedded;
    mode_t mode = 0600;
    if (kind == QLatin1String("stale")) {
        left[left.size() / 2] = char(~left[left.size() / 2]);
    } else if (kind == QLatin1String("truncated")) {
        left.truncate(left.size() / 3);
    } else if (kind == QLatin1String("empty")) {
        left.clear();
    } else if (kind == QLatin1String("corrupt")) {
        left = QByteArray(m_embedded.size(), '\xa5');
    } else if (kind == QLatin1String("long")) {
        left += QByteArray(1 << 20, 'x');
    } else if (kind == QLatin1String("other")) {
        left = otherDatabase(m_root->path());
        QVERIFY(!left.isEmpty());
    } else if (kind == QLatin1String("readonly")) {
        mode = 0400;
    } else if (kind == QLatin1String("wide")) {
        mode = 0666;
    }
    QVERIFY(writeFile(copyPath(), left));
    QVERIFY(::chmod(QFile::encodeName(copyPath()).constData(), mode) == 0);
    if (kind == QLatin1String("journal")) {
        QVERIFY(writeFile(copyPath() + QStringLiteral("-journal"), QByteArray(4096, '\x5a')));
    } else if (kind == QLatin1String("wal")) {
        QVERIFY(writeFile(copyPath() + QStringLiteral("-wal"), QByteArray(4096, '\x5a')));
    }

    startWindow();
    verifyStartedNormally();
    m_form->close();
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
}

void FaultTest::changedWhileRunning_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("keepsWorking");
    QTest::addColumn<bool>("staysAfterClose");
    QTest::newRow("deleted") << QStringLiteral("delete") << true << false;
    QTest::newRow("replaced by garbage") << QStringLiteral("replace-garbage") << true << true;
    QTest::newRow("replaced by another database") << QStringLiteral("replace-other") << true << true;
    QTest::newRow("deleted, a directory in its place") << QStringLiteral("directory") << true << true;
    QTest::newRow("truncated in place") << QStringLiteral("truncate") << false << false;
    QTest::newRow("overwritten in place") << QStringLiteral("overwrite") << false << false;
    QTest::newRow("another database written over it") << QStringLiteral("overwrite-other") << false << false;
}

// A copy changed under the running window: the open file keeps serving while its name goes
// elsewhere; a file changed in place makes later actions fail in the failure box or read what
// is there now. Never a crash; the close deletes only the file this run wrote.
void FaultTest::changedWhileRunning()
{
    QFETCH(QString, change);
    QFETCH(bool, keepsWorking);
    QFETCH(bool, staysAfterClose);
    startWindow();
    verifyStartedNormally();

    const QString elsewhere = m_root->filePath(QStringLiteral("replacement"));
    const QByteArray other = otherDatabase(m_root->path());
    const QByteArray garbage(m_embedded.size(), '\x5a');
    QByteArray planted;
    if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(copyPath()));
    } else if (change.startsWith(QLatin1String("replace"))) {
        planted = change.endsWith(QLatin1String("other")) ? other : garbage;
        QVERIFY(writeFile(elsewhere, planted));
        QVERIFY(::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(copyPath()).constData()) == 0);
    } else if (change == QLatin1String("directory")) {
        QVERIFY(QFile::remove(copyPath()));
        QVERIFY(QDir().mkdir(copyPath()));
    } else {
        QFile file(copyPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == QLatin1String("truncate")) {
            QVERIFY(file.resize(0));
        } else {
            QVERIFY(file.resize(0));
            QCOMPARE(file.write(change == QLatin1String("overwrite") ? garbage : other),
                     change == QLatin1String("overwrite") ? garbage.size() : other.size());
        }
    }

    m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->setText(QStringLiteral("补气"));
    click("Button_Search");
    const QVector<int> found = test::listedIds(m_form->titleList());
    click("Button_Refresh");
    const QVector<int> listed = test::listedIds(m_form->titleList());
    auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    if (m_form->titleList().rowCount() > 0) {
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QWheelEvent wheel(grid->viewport()->rect().center(),
                      grid->viewport()->mapToGlobal(grid->viewport()->rect().center()), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    click("Button_Copy");

    for (const test::ShownBox &box : std::as_const(m_boxes->boxes)) {
        // The failure box, or one of the program's own messages about what it found.
        QVERIFY2(box.icon == QMessageBox::Critical || box.text == QStringLiteral("该信息已经拷贝到剪切板.") ||
                     box.text == QStringLiteral("请选择一条信息再复制！") ||
                     box.text == QStringLiteral("对不起没有找到相关信息！请重新输入关键词"),
                 qPrintable(box.text));
    }
    if (keepsWorking) {
        QCOMPARE(listed, m_allIds);
        QCOMPARE(found, test::referenceSearch(test::referenceRows(), QStringLiteral("补气")));
        for (const test::ShownBox &box : std::as_const(m_boxes->boxes)) {
            QVERIFY2(box.icon != QMessageBox::Critical, qPrintable(box.text));
        }
    }
    QVERIFY(m_form->isVisible());
    m_form->close();
    QCOMPARE(QFileInfo::exists(copyPath()), staysAfterClose);
    if (!planted.isEmpty()) {
        QVERIFY(test::readFile(copyPath()) == planted);
    }
}

// A copy that another process has open, as a running instance's connection has, keeps its bytes
// while a new copy takes the path: it is replaced whole, never emptied or written over in place.
// Nor is a copy that another run is still writing, under a name of its own, touched.
void FaultTest::openCopyIsReplacedNotOverwritten()
{
    QVERIFY(writeFile(copyPath(), "held open elsewhere"));
    const QString otherRun = copyPath() + QStringLiteral(".0badf00d");
    QVERIFY(writeFile(otherRun, "being written"));
    QFile held(copyPath());
    QVERIFY(held.open(QIODevice::ReadOnly));
    const ino_t before = statOf(copyPath()).st_ino;
    data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), copyPath());
    QVERIFY(test::readFile(copyPath()) == m_embedded);
    QVERIFY(statOf(copyPath()).st_ino != before);
    QCOMPARE(held.readAll(), QByteArray("held open elsewhere"));
    QCOMPARE(test::readFile(otherRun), QByteArray("being written"));
    QCOMPARE(QDir(runtimeDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{copyName, copyName + QStringLiteral(".0badf00d")}));
}

void FaultTest::unfinishedWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    const QString ours = copyName + QStringLiteral(".0c4f9a7e");
    QTest::newRow("own file") << ours << QStringLiteral("file") << true;
    QTest::newRow("own empty file of an hour ago") << ours << QStringLiteral("old-empty") << true;
    QTest::newRow("own empty file of a moment ago") << ours << QStringLiteral("empty") << false;
    QTest::newRow("link to a file") << ours << QStringLiteral("link") << false;
    QTest::newRow("dangling link") << ours << QStringLiteral("dangling") << false;
    QTest::newRow("directory") << ours << QStringLiteral("directory") << false;
    QTest::newRow("FIFO") << ours << QStringLiteral("fifo") << false;
    QTest::newRow("another user's file") << ours << QStringLiteral("foreign") << false;
    QTest::newRow("still being written") << ours << QStringLiteral("locked") << false;
    QTest::newRow("seven digits") << copyName + QStringLiteral(".0c4f9a7") << QStringLiteral("file") << false;
    QTest::newRow("nine digits") << copyName + QStringLiteral(".0c4f9a7e1") << QStringLiteral("file") << false;
    QTest::newRow("capital digits") << copyName + QStringLiteral(".0C4F9A7E") << QStringLiteral("file") << false;
    QTest::newRow("not hexadecimal") << copyName + QStringLiteral(".0c4f9a7g") << QStringLiteral("file") << false;
    QTest::newRow("another name") << QStringLiteral("_.db.0c4f9a7e") << QStringLiteral("file") << false;
    QTest::newRow("in a folder below") << QStringLiteral("sub/") + ours << QStringLiteral("file") << false;
}

// What a run ended during its write left ("_.dll.<8 hex digits>") goes at the next start, and
// only that: nothing is followed, and nothing of another user's or another live run's is touched.
void FaultTest::unfinishedWrites()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const QString path = runtimeDir() + QLatin1Char('/') + name;
    const QByteArray bytes(4096, 'u');
    const QString target = m_root->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    int held = -1;
    if (kind == QLatin1String("file") || kind == QLatin1String("foreign") || kind == QLatin1String("locked")) {
        QVERIFY(writeFile(path, bytes));
    } else if (kind.endsWith(QLatin1String("empty"))) {
        QVERIFY(writeFile(path, {}));
        if (kind == QLatin1String("old-empty")) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        }
    } else if (kind == QLatin1String("link")) {
        QVERIFY(writeFile(target, bytes));
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(m_root->filePath(QStringLiteral("nothing")), path));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(writeFile(path + QStringLiteral("/inside"), bytes));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    if (kind == QLatin1String("foreign")) {
        if (::geteuid() != 0) {
            QSKIP("needs root to give a file to another user");
        }
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    }
    if (kind == QLatin1String("locked")) {
        // As another run holds the file it is writing.
        held = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QVERIFY(::flock(held, LOCK_EX) == 0);
    }
    const struct stat before = statOf(path);

    startWindow();
    verifyStartedNormally();
    const struct stat after = statOf(path);
    if (held >= 0) {
        ::close(held);
    }
    if (removed) {
        QCOMPARE(after.st_mode, mode_t(0));
    } else {
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
    }
    if (kind == QLatin1String("link")) {
        QVERIFY(test::readFile(target) == bytes);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(test::readFile(path + QStringLiteral("/inside")) == bytes);
    } else if (!removed && S_ISREG(before.st_mode)) {
        QVERIFY(test::readFile(path) == bytes.left(before.st_size));
    }
    m_form->close();
    QVERIFY(!QFileInfo::exists(copyPath()));
}

// Past the file-size limit the write fails (SIGXFSZ ignored), and what was written goes.
void FaultTest::shortWriteLeavesNoPartialFile()
{
    app::prepareProcess();
    rlimit previous = {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
    rlimit small = previous;
    small.rlim_cur = smallFileLimit;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString message;
    try {
        data::ExtractRes(QStringLiteral("_"), QStringLiteral("mdb"), copyPath());
    } catch (const Error &error) {
        message = error.message();
    }
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &previous) == 0);
    QVERIFY(!message.isEmpty());
    QVERIFY(!QFileInfo::exists(copyPath()));
}

// The whole program under a file-size limit below the collection's size: the start-up
// message, an open window, no partial copy, and a normal end instead of death by SIGXFSZ.
void FaultTest::fileSizeLimit()
{
    Instance instance(runtimeDir());
    instance.process().setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small = {smallFileLimit, smallFileLimit};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    const Instance::Reply started = instance.start();
    QVERIFY(started.ready);
    QVERIFY(started.visible);
    QCOMPARE(started.boxes, QStringList{startupBox(cannotWrite(copyPath(), QStringLiteral("文件超出了允许的大小")))});
    QCOMPARE(started.rows, 0);
    const Instance::Reply searched = instance.search(QStringLiteral("补气"));
    QCOMPARE(searched.boxes, QStringList{QStringLiteral("数据库连接尚未设置.")});
    QCOMPARE(searched.icons.first(), int(QMessageBox::Critical));
    QVERIFY(instance.send("close").closed);
    QVERIFY(instance.finish());
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
}

// main() itself must ignore SIGXFSZ: the real program, under the same limit, writes its copy,
// fails, removes what it wrote, and is still running (waiting on its start-up message).
void FaultTest::programIgnoresFileSizeSignal()
{
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(runtimeDir()).constData(), IN_CREATE | IN_DELETE) >= 0);
    Instance instance(runtimeDir());
    instance.process().setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small = {smallFileLimit, smallFileLimit};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    instance.process().start(QStringLiteral(VERDANTH_PROGRAM), QStringList());
    QVERIFY(instance.process().waitForStarted(30000));

    bool created = false, deleted = false;
    while (!deleted) {
        pollfd ready = {watch, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) {
            break;
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The copy takes its name only once whole; until then it has a name of its own beside it.
            if (event->len && QFile::decodeName(event->name).startsWith(copyName)) {
                created = created || (event->mask & IN_CREATE);
                deleted = deleted || (event->mask & IN_DELETE);
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    QVERIFY(created);
    QVERIFY(deleted);
    QVERIFY(!QFileInfo::exists(copyPath()));
    QCOMPARE(instance.process().state(), QProcess::Running);
    instance.process().kill();
    QVERIFY(instance.process().waitForFinished(30000));
}

void FaultTest::fullFileSystem_data()
{
    QTest::addColumn<QString>("options");
    // Fills the file system with a file of the user's first, which must stay as it is.
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("why");
    QTest::newRow("full") << QStringLiteral("size=64k,mode=0700") << true << true << QStringLiteral("磁盘空间不足");
    QTest::newRow("too small for the copy")
        << QStringLiteral("size=8k,mode=0700") << false << true << QStringLiteral("磁盘空间不足");
    QTest::newRow("read-only") << QStringLiteral("ro,mode=0700") << false << false
                               << QStringLiteral("磁盘或文件是只读的");
}

// A small tmpfs mounted over the runtime directory, in a mount namespace of the program's own. The
// box says which file could not be written or made, and why; what else the folder holds is kept.
void FaultTest::fullFileSystem()
{
    QFETCH(QString, options);
    QFETCH(bool, filled);
    QFETCH(bool, created);
    QFETCH(QString, why);
    const QStringList mounts = privateMounts();
    if (mounts.isEmpty()) {
        QSKIP("this machine lets no process mount a tmpfs of its own (unshare -m, or unshare -r -m as a normal "
              "user): the full, too small and read-only folders are not tried");
    }
    Instance instance(runtimeDir());
    // The other file's size before the program runs and after it, compared inside the namespace,
    // where the mount is: the script fails where they differ.
    const QString script =
        QStringLiteral("mount -t tmpfs -o %1 verdanth-test \"$1\" || exit 3\n"
                       "if [ %2 = 1 ]; then head -c 1048576 /dev/zero >\"$1/theirs\" 2>/dev/null; fi\n"
                       "before=$(cat \"$1/theirs\" 2>/dev/null | md5sum)\n"
                       "dir=$1; shift; \"$@\" || exit\n"
                       "[ \"$(cat \"$dir/theirs\" 2>/dev/null | md5sum)\" = \"$before\" ] || exit 4")
            .arg(options, filled ? QStringLiteral("1") : QStringLiteral("0"));
    const Instance::Reply started =
        instance.start(mounts + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                                            runtimeDir(), QStringLiteral(VERDANTH_DRIVER)});
    QVERIFY(started.ready);
    QVERIFY(started.visible);
    QCOMPARE(started.boxes,
             QStringList{startupBox(created ? cannotWrite(copyPath(), why) : cannotCreate(copyPath(), why))});
    const Instance::Reply searched = instance.search(QStringLiteral("补气"));
    QCOMPARE(searched.boxes, QStringList{QStringLiteral("数据库连接尚未设置.")});
    QCOMPARE(searched.status, lookup::welcomeStatus());
    const Instance::Reply listed = instance.send("files " + QUrl::toPercentEncoding(runtimeDir()));
    QCOMPARE(listed.files, filled ? QStringList{QStringLiteral("theirs:65536")} : QStringList());
    QVERIFY(instance.send("close").closed);
    QVERIFY(instance.finish());
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
}

void FaultTest::unprivilegedUser_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("works");
    QTest::newRow("own runtime directory") << QStringLiteral("own") << true;
    QTest::newRow("runtime directory of root") << QStringLiteral("root") << false;
    QTest::newRow("own runtime directory, read-only") << QStringLiteral("own-readonly") << false;
}

// Permission cases, run as "nobody": root would override them.
void FaultTest::unprivilegedUser()
{
    QFETCH(QString, runtime);
    QFETCH(bool, works);
    if (::geteuid() != 0) {
        QSKIP("needs root to become another user");
    }
    // Everything nobody needs is copied where nobody can reach it.
    QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 0755) == 0);
    const QString driver = m_root->filePath(QStringLiteral("driver"));
    QVERIFY(QFile::copy(QStringLiteral(VERDANTH_DRIVER), driver));
    QVERIFY(::chmod(QFile::encodeName(driver).constData(), 0755) == 0);
    const QString home = m_root->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    QVERIFY(::chown(QFile::encodeName(home).constData(), 65534, 65534) == 0);
    const QString dir = m_root->filePath(QStringLiteral("nobody-run"));
    QVERIFY(QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (runtime.startsWith(QLatin1String("own"))) {
        QVERIFY(::chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
    }
    if (runtime == QLatin1String("own-readonly")) {
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0500) == 0);
    }
    // A TMPDIR nobody cannot write in: Qt's fallback directory cannot be made there.
    const QString tmp = m_root->filePath(QStringLiteral("root-tmp"));
    QVERIFY(QDir().mkdir(tmp));
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 0755) == 0);

    Instance instance(dir, tmp);
    QProcessEnvironment env = instance.process().processEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    instance.process().setProcessEnvironment(env);
    const Instance::Reply started =
        instance.start({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), driver});
    QVERIFY(started.ready);
    QVERIFY(started.visible);
    if (works) {
        QCOMPARE(started.boxes, QStringList());
        QCOMPARE(started.rows, m_allIds.size());
        const struct stat info = statOf(dir + QLatin1Char('/') + copyName);
        QCOMPARE(info.st_uid, uid_t(65534));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    } else {
        // Qt's fallback cannot be made in a TMPDIR that is root's.
        const QString why = runtime == QLatin1String("root") ? QStringLiteral("属于另一个用户")
                                                             : QStringLiteral("的权限是500，应为700");
        QCOMPARE(started.boxes, QStringList{startupBox(
                                    noDirectory({QStringLiteral("“%1”").arg(dir) + why,
                                                 QStringLiteral("“%1/runtime-nobody”无法创建：没有权限").arg(tmp)}))});
        QCOMPARE(started.rows, 0);
    }
    QVERIFY(instance.send("close").closed);
    QVERIFY(instance.finish());
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
}

void FaultTest::secondInstance_data()
{
    QTest::addColumn<bool>("firstClosesFirst");
    QTest::newRow("first closes first") << true;
    QTest::newRow("second closes first") << false;
}

// Two instances on one runtime directory: the second replaces the first's copy, the first
// goes on from the file it has open, and each close deletes only its own copy.
void FaultTest::secondInstance()
{
    QFETCH(bool, firstClosesFirst);
    const QVector<int> expected = test::referenceSearch(test::referenceRows(), QStringLiteral("补气"));
    Instance first(runtimeDir());
    const Instance::Reply firstStarted = first.start();
    QVERIFY(firstStarted.ready);
    QCOMPARE(firstStarted.boxes, QStringList());
    const ino_t firstCopy = statOf(copyPath()).st_ino;

    Instance second(runtimeDir());
    const Instance::Reply secondStarted = second.start();
    QVERIFY(secondStarted.ready);
    QCOMPARE(secondStarted.boxes, QStringList());
    QCOMPARE(secondStarted.rows, m_allIds.size());
    QVERIFY(statOf(copyPath()).st_ino != firstCopy);
    QVERIFY(test::readFile(copyPath()) == m_embedded);

    for (Instance *instance : {&first, &second}) {
        const Instance::Reply searched = instance->search(QStringLiteral("补气"));
        QCOMPARE(searched.boxes, QStringList());
        QCOMPARE(searched.rows, expected.size());
    }
    Instance &closing = firstClosesFirst ? first : second;
    Instance &staying = firstClosesFirst ? second : first;
    QVERIFY(closing.send("close").closed);
    QVERIFY(closing.finish());
    // The first leaves the second's copy alone; the second deletes its own.
    QCOMPARE(QFileInfo::exists(copyPath()), firstClosesFirst);
    const Instance::Reply stillWorking = staying.send("refresh");
    QCOMPARE(stillWorking.boxes, QStringList());
    QCOMPARE(stillWorking.rows, m_allIds.size());
    QCOMPARE(staying.search(QStringLiteral("补气")).rows, expected.size());
    QVERIFY(staying.send("close").closed);
    QVERIFY(staying.finish());
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
}

// A run killed outright leaves its copy; the next start replaces it and works.
void FaultTest::killedRunIsReplaced()
{
    Instance killed(runtimeDir());
    QVERIFY(killed.start().ready);
    ::kill(static_cast<pid_t>(killed.process().processId()), SIGKILL);
    QVERIFY(killed.process().waitForFinished(30000));
    QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    QVERIFY(test::readFile(copyPath()) == m_embedded);

    Instance next(runtimeDir());
    const Instance::Reply started = next.start();
    QVERIFY(started.ready);
    QCOMPARE(started.boxes, QStringList());
    QCOMPARE(started.rows, m_allIds.size());
    QVERIFY(test::readFile(copyPath()) == m_embedded);
    QCOMPARE(next.search(QStringLiteral("补气")).boxes, QStringList());
    QVERIFY(next.send("close").closed);
    QVERIFY(next.finish());
    QCOMPARE(copiesBelow(m_root->path()), QStringList());
}

QTEST_MAIN(FaultTest)
#include "test_faults.moc"
