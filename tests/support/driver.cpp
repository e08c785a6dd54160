// verdanth_test_driver: the real main window in a process of its own, run as main() runs it,
// and driven line by line through stdin, for tests that need a second process, a signal, a
// resource limit or a mount namespace. Text goes both ways percent-encoded UTF-8.
//
// Commands:  search <keyword> | refresh | click <row> | wheel <+1|-1> | files <dir> | close
//            size <+1|-1|0>        Ctrl+=, Ctrl+- or Ctrl+0 in the detail box
//            reader <row>          the row in a reader window, from the list's menu by the keyboard
//            readersize <+1|-1|0>  the same keys in the newest reader window
//            readerclose           Esc in the newest reader window
// Replies:   BOX <icon> <text>      each message box shown, closed with its OK button
//            READY <visible>        once, after the start-up
//            STATUS <text>          after every command
//            ROWS <count> <ids>     the list query's rows (-1 when it is not open)
//            FILES <name:size> ...  a directory's entries (files)
//            READERS <count> <titles>  after a reader command: the reader windows open, their
//                                   captions and text sizes (title:percent, comma-separated)
//            DONE                   ends every reply
// End of input closes the window as the exit button would.
#include "app/Unit1.h"
#include "app/detailview.h"
#include "app/messages.h"
#include "app/readerwindow.h"
#include "app/signals.h"
#include "lookup/titlelist.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>
#include <unistd.h>

using namespace verdanth;

namespace {

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QString decoded(const QByteArray &text)
{
    return QUrl::fromPercentEncoding(text);
}

// The key for a size command's argument.
int sizeKey(const QByteArray &argument)
{
    return argument == "0" ? Qt::Key_0 : argument.toInt() > 0 ? Qt::Key_Equal : Qt::Key_Minus;
}

QVector<app::ReaderWindow *> readerWindows()
{
    QVector<app::ReaderWindow *> open;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *reader = qobject_cast<app::ReaderWindow *>(widget); reader != nullptr && reader->isVisible()) {
            open << reader;
        }
    }
    return open;
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Driver : public QObject
{
public:
    Driver() : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        reportBoxes();
        say("READY " + QByteArray::number(m_form->isVisible() ? 1 : 0));
        report();
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

private:
    void readInput()
    {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_notifier.setEnabled(false);
            run("close");
            return;
        }
        m_pending.append(buffer, n);
        // One command at a time, as one user action at a time: a message box's event loop
        // must not pick up the next line while the action that showed it is still running.
        m_notifier.setEnabled(false);
        qsizetype end;
        while (m_form && (end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            run(line);
        }
        m_notifier.setEnabled(m_form != nullptr);
    }

    void run(const QByteArray &line)
    {
        if (!m_form) {
            return;
        }
        const qsizetype space = line.indexOf(' ');
        const QByteArray command = space < 0 ? line : line.left(space);
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
        if (command == "search") {
            m_form->findChild<QLineEdit *>(QStringLiteral("searchkeyword"))->setText(decoded(argument));
            m_form->findChild<QPushButton *>(QStringLiteral("Button_Search"))->click();
        } else if (command == "refresh") {
            m_form->findChild<QPushButton *>(QStringLiteral("Button_Refresh"))->click();
        } else if (command == "click") {
            auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
            const QModelIndex cell = grid->model()->index(argument.toInt(), 1);
            grid->setCurrentIndex(cell);
            Q_EMIT grid->clicked(cell);
        } else if (command == "wheel") {
            auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
            const QPoint at = grid->viewport()->rect().center();
            QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), {}, {0, argument.toInt() > 0 ? -120 : 120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &wheel);
        } else if (command == "size") {
            QTest::keyClick(m_form->findChild<app::DetailView *>(QStringLiteral("Memo_Info")),
                            static_cast<Qt::Key>(sizeKey(argument)), Qt::ControlModifier);
        } else if (command == "reader") {
            openReader(argument.toInt());
            reportReaders();
        } else if (command == "readersize" || command == "readerclose") {
            if (app::ReaderWindow *reader = newestReader()) {
                if (command == "readersize") {
                    QTest::keyClick(&reader->text(), static_cast<Qt::Key>(sizeKey(argument)), Qt::ControlModifier);
                } else {
                    QTest::keyClick(&reader->text(), Qt::Key_Escape);
                }
            }
            reportReaders();
        } else if (command == "files") {
            QByteArray entries = "FILES";
            const QDir dir(decoded(argument));
            for (const QFileInfo &entry :
                 dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                entries += ' ' + encoded(entry.fileName()) + ':' + QByteArray::number(entry.size());
            }
            say(entries);
        } else if (command == "close") {
            m_form->findChild<QPushButton *>(QStringLiteral("Button_Close"))->click();
            reportBoxes();
            say("CLOSED " + QByteArray::number(m_form->isVisible() ? 0 : 1));
            m_form.reset();
            say("DONE");
            QCoreApplication::quit();
            return;
        }
        report();
    }

    // As a keyboard user does it: the row made current, the list's menu opened by the Menu key,
    // and Enter on the item it opens on.
    void openReader(int row)
    {
        auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(grid, &menu);
        const QVector<app::ReaderWindow *> before = readerWindows();
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QTest::keyClick(popup, Qt::Key_Return);
            QApplication::processEvents();
        }
        for (app::ReaderWindow *reader : readerWindows()) {
            if (!before.contains(reader)) {
                m_readers.push_back(reader);
            }
        }
    }

    app::ReaderWindow *newestReader()
    {
        while (!m_readers.isEmpty() && (m_readers.last().isNull() || !m_readers.last()->isVisible())) {
            m_readers.removeLast();
        }
        return m_readers.isEmpty() ? nullptr : m_readers.last().data();
    }

    void reportReaders()
    {
        const QVector<app::ReaderWindow *> open = readerWindows();
        QByteArray line = "READERS " + QByteArray::number(open.size()) + ' ';
        for (int i = 0; i < open.size(); ++i) {
            line +=
                (i ? "," : "") + encoded(open[i]->windowTitle()) + ':' + QByteArray::number(open[i]->text().textSize());
        }
        say(line);
    }

    void reportBoxes()
    {
        for (; m_reported < m_boxes.boxes.size(); ++m_reported) {
            const test::ShownBox &box = m_boxes.boxes[m_reported];
            say("BOX " + QByteArray::number(static_cast<int>(box.icon)) + ' ' + encoded(box.text));
        }
    }

    void report()
    {
        reportBoxes();
        say("STATUS " + encoded(m_form->statusLine()));
        const lookup::TitleList &list = m_form->titleList();
        QByteArray rows = "ROWS " + QByteArray::number(list.rowCount()) + ' ';
        for (int row = 0; row < list.rowCount(); ++row) {
            rows += (row ? "," : "") + QByteArray::number(list.idAt(row));
        }
        say(rows);
        say("DONE");
    }

    test::BoxCloser m_boxes;
    qsizetype m_reported = 0;
    std::unique_ptr<TForm1> m_form;
    // The reader windows in the order they opened.
    QVector<QPointer<app::ReaderWindow>> m_readers;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char *argv[])
{
    app::prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(app::applicationTitle());
    Driver driver;
    return QApplication::exec();
}
