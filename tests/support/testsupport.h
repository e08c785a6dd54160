#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

class QTableView;
class QWidget;
struct sqlite3;

namespace verdanth::lookup {
struct DetailLayout;
class TitleList;
} // namespace verdanth::lookup

namespace verdanth::test {

// Points the directory the working copy goes to (XDG_RUNTIME_DIR; on Windows TMP and TEMP) at a
// private, empty 0700 directory for the lifetime of the object, so every window under test
// writes its working copy where nothing else does.
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();
    PrivateRuntimeDir(const PrivateRuntimeDir &) = delete;
    PrivateRuntimeDir &operator=(const PrivateRuntimeDir &) = delete;

    QString path() const { return m_dir.path(); }
    QString workingCopy() const { return m_dir.path() + QStringLiteral("/_.dll"); }

private:
    struct Previous
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir m_dir;
    QVector<Previous> m_previous;
};

// Makes the per-user runtime directory impossible to resolve, for the lifetime of the object:
// XDG_RUNTIME_DIR and the temporary directory Qt falls back to both run through a regular file,
// which no privilege can get past. On Windows TMP, TEMP and USERPROFILE are unset, so that the
// system names its own Windows directory as the temporary one.
class UnresolvableRuntimeDir
{
public:
    UnresolvableRuntimeDir();
    ~UnresolvableRuntimeDir();
    UnresolvableRuntimeDir(const UnresolvableRuntimeDir &) = delete;
    UnresolvableRuntimeDir &operator=(const UnresolvableRuntimeDir &) = delete;

private:
    struct Previous
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir m_dir;
    QVector<Previous> m_previous;
};

struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int buttons;
};

// Closes every modal message box as soon as it shows, recording what it said. Closing goes
// through the box's own OK button, as a user would.
class BoxCloser : public QObject
{
    Q_OBJECT

public:
    BoxCloser();
    QVector<ShownBox> boxes;
    QStringList texts() const;
    // Runs while a box is up, before it is closed: what the window shows behind it.
    std::function<void()> whileShown;

private:
    void poll();
    QTimer m_timer;
};

// Returns once the events posted so far have been handled, as the event loop handles them between
// two of a user's keystrokes: the category box's action runs after the event that changed its text.
void handlePostedEvents();

// Types `text` into `widget` one key at a time, the event loop turning between the keys as it
// does between a user's keystrokes (QTest::keyClicks sends them all at once).
void typeKeys(QWidget *widget, const QString &text);

// The embedded collection's bytes, as the program would write them.
QByteArray embeddedCollection();

struct Row
{
    int id;
    QString title;
    QString content;
    bool contentNull;
};
// Every row of the embedded collection, read from a private copy with no code of the program.
QVector<Row> referenceRows();

QByteArray readFile(const QString &path);

// Who besides its owner may open the file at `path`: "owner only" when no one may, else what the
// file allows, in words for a failure message. POSIX: a regular file of mode 0600. Windows: a
// protected access list (nothing inherited) with one entry, full access for this process's user.
QString whoMayOpen(const QString &path);
// Whether this system keeps what whoMayOpen reads: always on POSIX; on Windows found by a file of
// its own with an owner-only access list. Wine keeps no access lists (it maps them to a mode and
// back) and says so in the log once.
bool accessListsKept();

// The detail box's text for a stored 内容, by the rule's own steps and apart from the program's
// code: a CR LF before every 【, every # removed; then one line feed for each CR LF and each CR.
QString laidOut(const QString &stored);
// What is wrong with the origins layOutDetail gave for `stored`, or an empty text: one origin a
// character, ascending, each the stored character laid out (a line feed for a CR), and the
// breaks added only before a 【, one for each.
QString layoutFault(const QString &stored, const lookup::DetailLayout &layout);

// The window `form`'s list searched for `keyword` as a user searches: a click into the search box,
// which empties it, the keyword typed and 搜索 clicked.
void searchFor(QWidget &form, const QString &keyword);
// The row the list holds with 编号 `id`, or -1.
int rowWithId(const lookup::TitleList &list, qint64 id);
// The stored 内容 of the row listed at `row`, found in `rows`.
QString storedContent(const QVector<Row> &rows, const lookup::TitleList &list, int row);
// A click on the grid's row as a user clicks it, the row scrolled into view first; it is current
// afterwards.
void clickRow(QTableView &grid, int row);

// The 编号 of every row the list holds, in ascending order.
QVector<int> listedIds(const lookup::TitleList &list);
// The 标题 of every row the list holds, in the order listed.
QStringList listedTitles(const lookup::TitleList &list);

// An SQLite file opened read-write through the engine's own API and none of the program's code,
// for fixtures and for reading what a file holds. Every failure throws std::runtime_error with
// the engine's message, which QTest reports as the test's failure.
// What the engine itself says running `sql` to its end on `path` opened read-only, through its
// own API alone; empty when the statement runs through.
QString engineFailure(const QString &path, const QString &sql);

class SqliteFile
{
public:
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // Runs one or more statements.
    void exec(const QString &sql);
    // Every row of a statement, each cell as the engine holds it: a null QVariant, a qint64, a
    // double, a QString or a QByteArray (a blob). `values` are bound to ?1, ?2, ... in order.
    QVector<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    sqlite3 *handle() const { return m_db; }

private:
    [[noreturn]] void fail(const QString &what) const;
    sqlite3 *m_db = nullptr;
};

// LIKE as the engine documents it, written apart from the program's: % any run of characters,
// _ exactly one character, ASCII letters regardless of case and nothing else folded. Works on
// code points (Qt's reading, in which an unpaired surrogate is U+FFFD) by tracking every text
// position the pattern so far can end at.
bool referenceLike(const QString &pattern, const QString &text);

// The 编号, ascending, of the rows a search for `keyword` finds: those whose 标题 or 内容
// holds it. A keyword without % or _ is a plain substring test (ASCII letters regardless of
// case); one with them goes through referenceLike, wrapped in %.
QVector<int> referenceSearch(const QVector<Row> &rows, const QString &keyword);

} // namespace verdanth::test
