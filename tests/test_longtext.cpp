// Very long text put into the search box and the category box, every way a user puts it there:
// a text that would make the keyword longer than app::keywordLimit is refused whole with one
// message saying the limit, and the box keeps what it had; a shorter one goes in as it is. Either
// way the window answers the next key within a second.
//
// The second is what a user waits before taking a window for frozen; a box that lays out its
// whole text on every paint took about three seconds per megabyte, and more than ten minutes for
// two megabytes of paste. Up to the limit a paste and the next key take a few hundredths of a
// second here, a sanitizer build four to five times that, which its bound allows for. A watchdog ends
// the test where a row hangs, naming it, instead of leaving it to the suite's timeout.
#include "app/Unit1.h"
#include "app/longtext.h"
#include "app/messages.h"
#include "tests/support/testsupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace verdanth;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers slow every layout, and the category box's search for a keyword at the limit,
// four to five times over.
constexpr qint64 nativeAnswerMs = 6000;
#else
constexpr qint64 nativeAnswerMs = 1000;
#endif

// The 32-bit suite may run through qemu-i386 (scripts/windows-test says so in this variable),
// where every instruction of the program, Wine's and the layout's costs several of the machine's.
qint64 answerMs()
{
    return qEnvironmentVariableIsSet("VERDANTH_QEMU_I386") ? 4 * nativeAnswerMs : nativeAnswerMs;
}

// What the boxes hold before each row: a keyword of the collection in the search box and the
// category box's prompt, neither of which may be lost.
const QString searchBefore = QStringLiteral("补气");

const QString noResult = QStringLiteral("对不起没有找到相关信息！请重新输入关键词");

constexpr qsizetype atTheLimit = -1;
constexpr qsizetype pastTheLimit = -2;

// A text of `length` characters as pasted from a document: names, section marks, Latin letters,
// digits and blanks.
QString longText(qsizetype length)
{
    const QString unit = QStringLiteral("补气养血汤【来源】Bu qi 1号 ");
    return unit.repeated(length / unit.size() + 1).left(length);
}

// Ends the process, naming the row, when the window does not come back in time.
class Watchdog
{
public:
    explicit Watchdog(const char *row)
        : m_thread([this, row] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; })) {
                  std::fprintf(stderr, "FAIL: the window did not answer within 60 s (%s)\n", row);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace

class LongTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void insert_data();
    void insert();
    void typedAtTheLimit();

private:
    QLineEdit *box(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<test::BoxCloser> m_boxes;
    std::unique_ptr<TForm1> m_form;
};

void LongTextTest::initTestCase()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_boxes = std::make_unique<test::BoxCloser>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_boxes->texts(), QStringList());
}

void LongTextTest::init()
{
    box(QStringLiteral("searchkeyword"))->setText(searchBefore);
    m_form->findChild<QComboBox *>(QStringLiteral("ComboBox_Class"))->setEditText(QStringLiteral("分类查看"));
    test::handlePostedEvents();
    m_boxes->boxes.clear();
    QGuiApplication::clipboard()->clear();
}

void LongTextTest::cleanupTestCase()
{
    m_form.reset();
    m_boxes.reset();
}

QLineEdit *LongTextTest::box(const QString &name) const
{
    if (name == QLatin1String("searchkeyword")) {
        return m_form->findChild<QLineEdit *>(name);
    }
    return m_form->findChild<QComboBox *>(name)->lineEdit();
}

void LongTextTest::insert_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("way");
    QTest::addColumn<qsizetype>("length");
    // Below zero, counted from the limit: the keyword with the box's own text just at it, and one
    // past it.
    const QList<QPair<const char *, qsizetype>> sizes = {
        {"tens of thousands", 30000}, {"up to the limit", atTheLimit}, {"one past the limit", pastTheLimit},
        {"1 MB", qsizetype(1) << 20}, {"2 MB", qsizetype(2) << 20},    {"50 MB", qsizetype(50) << 20},
    };
    for (const char *boxName : {"searchkeyword", "ComboBox_Class"}) {
        for (const char *way : {"Ctrl+V", "Shift+Insert", "context menu", "drop", "input method"}) {
            for (const auto &[size, length] : sizes) {
                QTest::addRow("%s, %s, %s", boxName, way, size)
                    << QString::fromLatin1(boxName) << QString::fromLatin1(way) << length;
            }
        }
    }
}

void LongTextTest::insert()
{
    QFETCH(QString, boxName);
    QFETCH(QString, way);
    QFETCH(qsizetype, length);
    QLineEdit *edit = box(boxName);
    const QString before = edit->text();
    if (length < 0) {
        length = app::keywordLimit - before.size() + (length == pastTheLimit ? 1 : 0);
    }
    const QString text = longText(length);
    edit->setFocus();
    edit->end(false);
    if (way != QLatin1String("drop") && way != QLatin1String("input method")) {
        QGuiApplication::clipboard()->setText(text);
    }
    auto *dropped = new QMimeData;
    dropped->setText(text);

    QElapsedTimer answer;
    {
        const Watchdog watchdog(QTest::currentDataTag());
        answer.start();
        if (way == QLatin1String("Ctrl+V")) {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("Shift+Insert")) {
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QLatin1String("context menu")) {
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, edit->rect().center(),
                                        edit->mapToGlobal(edit->rect().center()));
            QApplication::sendEvent(edit, &menuEvent);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            QAction *paste = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text().startsWith(QLatin1String("&Paste"))) {
                    paste = action;
                }
            }
            QVERIFY(paste != nullptr);
            QVERIFY(paste->isEnabled());
            paste->trigger();
            menu->close();
        } else if (way == QLatin1String("drop")) {
            const QPoint at = edit->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &move);
            QDropEvent drop(at, Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(edit, &commit);
        }
        // The message, if any, comes once the event is over; the key after it.
        test::handlePostedEvents();
        QTest::keyClick(edit, Qt::Key_Home);
        m_form->repaint();
    }
    const qint64 elapsed = answer.elapsed();
    delete dropped;

    const qsizetype keyword = before.size() + length;
    if (keyword <= app::keywordLimit) {
        // A category box's text is searched at once: none of the collection holds such a text.
        QCOMPARE(m_boxes->texts(), boxName == QLatin1String("searchkeyword") ? QStringList() : QStringList{noResult});
        QCOMPARE(edit->text().size(), keyword);
        // The drop lands where it is let go, anywhere in the short text before it.
        QVERIFY(edit->text() == before + text || way == QLatin1String("drop"));
        QVERIFY(edit->text().contains(text));
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{app::tooLongMessage(keyword)});
        QVERIFY(m_boxes->texts().first().contains(QString::number(app::keywordLimit)));
        QCOMPARE(m_boxes->boxes.first().title, app::applicationTitle());
        QCOMPARE(edit->text(), before);
    }
    QVERIFY2(
        elapsed <= answerMs(),
        qPrintable(
            QStringLiteral("the window took %1 ms to answer a key, more than %2 ms").arg(elapsed).arg(answerMs())));
}

// Typing goes on up to the limit, and the key past it is refused with the message.
void LongTextTest::typedAtTheLimit()
{
    QLineEdit *edit = box(QStringLiteral("searchkeyword"));
    edit->setText(longText(app::keywordLimit - 1));
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_A);
    test::handlePostedEvents();
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(edit->text().size(), app::keywordLimit);
    QTest::keyClick(edit, Qt::Key_B);
    test::handlePostedEvents();
    QCOMPARE(m_boxes->texts(), QStringList{app::tooLongMessage(app::keywordLimit + 1)});
    QCOMPARE(edit->text().size(), app::keywordLimit);
    QVERIFY(edit->text().endsWith(QLatin1Char('a')));
}

QTEST_MAIN(LongTextTest)
#include "test_longtext.moc"
