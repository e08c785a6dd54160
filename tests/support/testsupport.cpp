/*
 * Helpers for Qt tests of the main window: they work its widgets, stand in for its surroundings
 * and compute expected results by separate code. referenceRows writes the embedded collection to a
 * temporary file and reads it back through SqliteFile; referenceSearch filters those rows, and its
 * sorted ids can be compared with what listedIds takes from the window's list. BoxCloser answers
 * message boxes from a timer, because a modal box holds up the code that opened it. The two
 * runtime directory classes change environment variables of the whole process and put them back
 * when destroyed, so nested ones must end in reverse order.
 */
#include "tests/support/testsupport.h"

#include "data/res.h"
#include "lookup/detail.h"
#include "lookup/titlelist.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace verdanth::test {

namespace {

// Where the working copy goes: the per-user runtime directory, or on Windows the user's
// temporary directory, which Windows takes from TMP first and TEMP next.
#ifdef Q_OS_WIN
const char *const copyDirVariables[] = {"TMP", "TEMP"};
#else
const char *const copyDirVariables[] = {"XDG_RUNTIME_DIR"};
#endif

} // namespace

// Delivers what is already queued and returns; it does not wait for new events as a running event
// loop would.
void handlePostedEvents()
{
    QCoreApplication::sendPostedEvents();
}

void typeKeys(QWidget *widget, const QString &text)
{
    // Each key's posted events are handled before the next key goes out, so a widget that reacts
    // through the queue sees the text grow one character at a time.
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(widget, character.toLatin1());
        } else {
            // QTest's key table has only Latin-1; a character beyond it arrives as its text.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
        handlePostedEvents();
    }
}

// Points the working copy's directory variables at this object's own temporary directory until it
// is destroyed.
PrivateRuntimeDir::PrivateRuntimeDir()
{
    // Mode 0700 on Unix, which is what the XDG specification requires of a runtime directory.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *name : copyDirVariables) {
        // wasSet is kept beside the value because qgetenv returns an empty array for an unset
        // variable as well as for an empty one, and the two are restored differently.
        m_previous.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, QFile::encodeName(QDir::toNativeSeparators(m_dir.path())));
    }
}

// The body runs before the members are destroyed, so the variables have stopped naming the
// directory by the time m_dir goes.
PrivateRuntimeDir::~PrivateRuntimeDir()
{
    for (const Previous &previous : m_previous) {
        if (previous.wasSet) {
            qputenv(previous.name, previous.value);
        } else {
            qunsetenv(previous.name);
        }
    }
}

// Leaves the process without a usable runtime or temporary directory in its environment for as
// long as the object lives.
UnresolvableRuntimeDir::UnresolvableRuntimeDir()
{
#ifdef Q_OS_WIN
    // Windows looks at USERPROFILE after TMP and TEMP when it picks a temporary directory, so
    // unsetting the first two alone would still leave it a user directory.
    for (const char *name : {"TMP", "TEMP", "USERPROFILE"}) {
        m_previous.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qunsetenv(name);
    }
#else
    // A path that leads through a plain file cannot be created by any user, root included, whereas
    // a directory without write permission would not stop root.
    QFile plain(m_dir.filePath(QStringLiteral("plain")));
    if (!plain.open(QIODevice::WriteOnly)) {
        qFatal("cannot create a plain file");
    }
    const QByteArray through = QFile::encodeName(plain.fileName());
    // With the file at D/plain, XDG_RUNTIME_DIR becomes D/plain/runtime, which cannot exist, and
    // TMPDIR becomes D/plain, which exists but is not a directory.
    for (const auto &[name, value] :
         {std::pair{"XDG_RUNTIME_DIR", through + "/runtime"}, std::pair{"TMPDIR", through}}) {
        m_previous.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
#endif
}

UnresolvableRuntimeDir::~UnresolvableRuntimeDir()
{
    for (const Previous &previous : m_previous) {
        if (previous.wasSet) {
            qputenv(previous.name, previous.value);
        } else {
            qunsetenv(previous.name);
        }
    }
}

// The timer also fires inside the nested event loop of a modal box, which is where poll gets its
// chance to close it.
BoxCloser::BoxCloser()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxCloser::poll);
    m_timer.start();
}

QStringList BoxCloser::texts() const
{
    QStringList result;
    for (const ShownBox &box : boxes) {
        result << box.text;
    }
    return result;
}

// Handles at most one box per tick. If closing it lets another appear, a later tick finds that
// one, so boxes keeps the order in which they were shown.
void BoxCloser::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        return;
    }
    // Recorded before the box is closed, while its text, icon and buttons can still be read, and
    // before whileShown, which can therefore find this box as the last entry.
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    if (whileShown) {
        whileShown();
    }
    if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
        ok->click();
    } else {
        // A box without an OK button must be closed too, or the code waiting for its answer would
        // hang the test.
        box->reject();
    }
}

// Registration comes first because readFile reports a path it cannot open as empty data, not as an
// error.
QByteArray embeddedCollection()
{
    data::registerCollection();
    return readFile(QStringLiteral(":/MDB/_"));
}

#ifdef Q_OS_WIN

namespace {

// The TOKEN_USER of the user this process runs as; empty when it cannot be read.
std::vector<char> processUser()
{
    HANDLE token = nullptr;
    std::vector<char> user;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        // This call is expected to fail: with no buffer it just reports the size needed, and the
        // second call fills the buffer.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            user.clear();
        }
        CloseHandle(token);
    }
    return user;
}

} // namespace

// Returns "owner only" when nothing else was found, otherwise each finding, joined by semicolons.
// Callers compare the exact text, as accessListsKept does.
QString whoMayOpen(const QString &path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD error = GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                              &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return QStringLiteral("no access list read (error %1)").arg(error);
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    QStringList found;
    // A missing list and an empty one are opposites in Windows: without a list everyone has
    // access, with an empty one nobody is granted any.
    if (!dacl) {
        found << QStringLiteral("no access list: everyone");
    } else {
        if (!(control & SE_DACL_PROTECTED)) {
            found << QStringLiteral("entries inherited from the folder");
        }
        const std::vector<char> user = processUser();
        // When the user cannot be read, self stays null and no entry is taken for the owner's, so
        // the result lists them all instead of passing as "owner only".
        PSID self = user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER *>(user.data())->User.Sid;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void *entry = nullptr;
            if (!GetAce(dacl, i, &entry)) {
                continue;
            }
            const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
            // SidStart is the first part of a SID stored inside the entry itself, so its address
            // serves as the SID pointer.
            auto *sid = const_cast<PSID>(static_cast<const void *>(&allowed->SidStart));
            // Just an allowing entry for this user is passed over; a denying entry for the same
            // user is reported.
            if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && self && EqualSid(sid, self)) {
                continue;
            }
            wchar_t *text = nullptr;
            QString who = QStringLiteral("?");
            if (ConvertSidToStringSidW(sid, &text)) {
                who = QString::fromWCharArray(text);
                LocalFree(text);
            }
            found << QStringLiteral("entry of type %1 for %2").arg(allowed->Header.AceType).arg(who);
        }
        if (dacl->AceCount == 0) {
            found << QStringLiteral("an empty access list: not even the owner");
        }
    }
    // dacl points into the descriptor, so this must stay after the last use of the list.
    LocalFree(descriptor);
    return found.isEmpty() ? QStringLiteral("owner only") : found.join(QStringLiteral("; "));
}

// Creates a probe file with an owner-only list and reads the list back, as some file systems do
// not store one. The answer is worked out once per process and then reused.
bool accessListsKept()
{
    static const bool kept = [] {
        const std::vector<char> user = processUser();
        std::wstring sddl;
        wchar_t *sid = nullptr;
        if (!user.empty() &&
            ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER *>(user.data())->User.Sid, &sid)) {
            // In this notation D:P is a protected list, which takes no entries from the folder,
            // and A with FA allows full access to the SID that follows.
            sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
            LocalFree(sid);
        }
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                                  &descriptor, nullptr)) {
            qFatal("cannot make an owner-only access list");
        }
        QTemporaryDir dir;
        const QString probe = dir.filePath(QStringLiteral("probe"));
        SECURITY_ATTRIBUTES security = {static_cast<DWORD>(sizeof security), descriptor, FALSE};
        const HANDLE file = CreateFileW(QDir::toNativeSeparators(probe).toStdWString().c_str(), GENERIC_WRITE, 0,
                                        &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        LocalFree(descriptor);
        if (file == INVALID_HANDLE_VALUE) {
            qFatal("cannot create %s", qPrintable(probe));
        }
        CloseHandle(file);
        const bool result = whoMayOpen(probe) == QStringLiteral("owner only");
        if (!result) {
            qInfo("This system does not keep a file's access list (it reads back \"%s\"): the owner-only "
                  "checks are left out here.",
                  qPrintable(whoMayOpen(probe)));
        }
        return result;
    }();
    return kept;
}

#else

// The Unix counterpart reads mode bits and gives the same "owner only" text, so tests can compare
// one string on both systems.
QString whoMayOpen(const QString &path)
{
    struct stat info = {};
    // lstat does not follow a symbolic link, so a link at this path is reported as not a regular
    // file, whatever it points to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return QStringLiteral("no such file");
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("not a regular file");
    }
    // The mask keeps the set-id and sticky bits, so mode 4600 does not count as 0600. A file with
    // 0644 gives "mode 0644".
    const unsigned mode = info.st_mode & 07777;
    return mode == 0600 ? QStringLiteral("owner only") : QStringLiteral("mode %1").arg(mode, 4, 8, QLatin1Char('0'));
}

bool accessListsKept()
{
    return true;
}

#endif

// An unreadable file and an empty one both give an empty array; a caller that must tell them apart
// has to check by other means.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Computes the expected layout by plain replacements. For example, "a#【b\rc" becomes "a", a line
// break, "【b", a line break and "c".
QString laidOut(const QString &stored)
{
    QString text = stored;
    text.replace(QStringLiteral("【"), QStringLiteral("\r\n【"));
    text.remove(QLatin1Char('#'));
    // Pairs go before single carriage returns; the other way round, each CR LF would turn into two
    // line breaks. Since # is already gone, a pair that had one between its halves counts as a
    // pair here.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Checks that each laid-out character can be traced to its stored one; returns an empty string
// when all is well, otherwise the first fault. For stored "a#【b", the text "a", break, "【b" passes
// with origins 0, addedBreak, 2, 3.
QString layoutFault(const QString &stored, const lookup::DetailLayout &layout)
{
    if (layout.from.size() != layout.text.size()) {
        return QStringLiteral("%1 origins for %2 characters").arg(layout.from.size()).arg(layout.text.size());
    }
    if (layout.from.count(lookup::addedBreak) != stored.count(QChar(0x3010))) {
        return QStringLiteral("%1 added breaks for %2 【")
            .arg(layout.from.count(lookup::addedBreak))
            .arg(stored.count(QChar(0x3010)));
    }
    int last = -1;
    for (qsizetype d = 0; d < layout.text.size(); ++d) {
        const int from = layout.from[d];
        if (from == lookup::addedBreak) {
            if (d + 1 >= layout.text.size() || layout.text.at(d + 1) != QChar(0x3010)) {
                return QStringLiteral("an added break at %1, not before a 【").arg(d);
            }
            continue;
        }
        // Origins must rise strictly, so no stored character is used twice or moved. Gaps are
        // accepted, since removed characters such as # have no place in the text.
        if (from <= last || from >= stored.size()) {
            return QStringLiteral("origin %1 at %2 out of order").arg(from).arg(d);
        }
        const QChar c = stored.at(from);
        // A stored carriage return appears as a line feed, so either half of a CR LF pair is
        // accepted as the origin of the one break.
        if (layout.text.at(d) != (c == QLatin1Char('\r') ? QChar(QLatin1Char('\n')) : c)) {
            return QStringLiteral("character %1 traced to stored %2, another character").arg(d).arg(from);
        }
        last = from;
    }
    return {};
}

// Sorted, like the result of referenceSearch, so that a comparison does not depend on the list's
// own order.
QVector<int> listedIds(const lookup::TitleList &list)
{
    QVector<int> ids;
    for (int row = 0; row < list.rowCount(); ++row) {
        ids.push_back(static_cast<int>(list.idAt(row)));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The click must leave the field empty, which is checked before typing. A failed QVERIFY or
// QCOMPARE marks the test as failed but returns from this helper alone, so the calling test goes
// on.
void searchFor(QWidget &form, const QString &keyword)
{
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("searchkeyword"));
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->text().isEmpty());
    if (!keyword.isEmpty()) {
        // The whole keyword arrives as the text of one key event, so characters missing from
        // QTest's key table need no special case.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, keyword, {});
    }
    QCOMPARE(edit->text(), keyword);
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button_Search")), Qt::LeftButton);
}

int rowWithId(const lookup::TitleList &list, qint64 id)
{
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.idAt(row) == id) {
            return row;
        }
    }
    return -1;
}

// Looks the content up by id, as a list row number says nothing about the position in rows. A
// listed id that is missing there aborts the test program.
QString storedContent(const QVector<Row> &rows, const lookup::TitleList &list, int row)
{
    const qint64 id = list.idAt(row);
    for (const Row &stored : rows) {
        if (stored.id == id) {
            return stored.content;
        }
    }
    qFatal("a listed row the collection does not hold");
}

void clickRow(QTableView &grid, int row)
{
    const QModelIndex cell = grid.model()->index(row, 0);
    // Without scrolling, the rectangle of a row out of view lies outside the viewport and the
    // click would miss it.
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    QCOMPARE(grid.currentIndex().row(), row);
}

QStringList listedTitles(const lookup::TitleList &list)
{
    QStringList titles;
    for (int row = 0; row < list.rowCount(); ++row) {
        titles << list.data(list.index(row, 0)).toString();
    }
    return titles;
}

// Runs the statement directly in SQLite and returns the engine's own message, or an empty string
// if it ran to its end.
QString engineFailure(const QString &path, const QString &sql)
{
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite normally hands out a handle even when opening fails; it carries the message and still
    // has to be closed, so it gets its owner before the result is checked.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close);
    if (opened != SQLITE_OK) {
        return QString::fromUtf8(sqlite3_errmsg(raw));
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(raw, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
        return QString::fromUtf8(sqlite3_errmsg(raw));
    }
    // Declared after db and so destroyed before it: sqlite3_close refuses to close a connection
    // that still has an open statement.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owned(stmt, sqlite3_finalize);
    int step;
    // The rows are not wanted, but some errors appear only while stepping, so the statement is run
    // through to the end.
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    return step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(raw));
}

SqliteFile::SqliteFile(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        fail(QStringLiteral("cannot open ") + path);
    }
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

// The message belongs to the most recent call on this connection, so fail must come straight after
// the call that failed.
void SqliteFile::fail(const QString &what) const
{
    throw std::runtime_error((what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db))).toStdString());
}

void SqliteFile::exec(const QString &sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(sql.left(200));
    }
}

// Binds values to the parameters by position and returns every row, or throws through fail. The
// statement is finalized on either way out.
QVector<QVariantList> SqliteFile::rows(const QString &sql, const QVariantList &values)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
        fail(sql.left(200));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owned(stmt, sqlite3_finalize);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        int rc;
        if (value.isNull()) {
            // SQLite counts parameters from 1, the list from 0.
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy; bytes is gone at the end of this
            // branch, long before the statement is stepped.
            rc = sqlite3_bind_blob(stmt, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, value.toDouble());
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(stmt, i + 1, value.toLongLong());
        } else {
            // All remaining types are bound as text, so a bool true is stored as the word "true",
            // not as 1.
            const QByteArray bytes = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            fail(sql.left(200));
        }
    }
    QVector<QVariantList> result;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // SQLite types each value, not the column, so the same column may give different
            // QVariant types from row to row.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                row << QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, c)));
                break;
            }
            default: {
                const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                // The explicit length keeps text that contains a NUL character whole.
                row << QVariant(QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, c)));
            }
            }
        }
        result << row;
    }
    // The loop also ends on an error; throwing here keeps a partly read result from passing as a
    // complete one.
    if (rc != SQLITE_DONE) {
        fail(sql.left(200));
    }
    return result;
}

QVector<Row> referenceRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reference.sqlite"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            qFatal("cannot write the reference copy");
        }
        out.write(embeddedCollection());
    }
    QVector<Row> rows;
    // Declared after dir, so the database is closed before the temporary directory is removed.
    SqliteFile db(path);
    for (const QVariantList &row : db.rows(QStringLiteral("select 编号, 标题, 内容 from data order by 编号"))) {
        // toString turns NULL into an empty string, so whether the content was NULL is recorded
        // separately for referenceSearch.
        rows.push_back({row[0].toInt(), row[1].toString(), row[2].toString(), row[2].isNull()});
    }
    return rows;
}

namespace {

// Folds ASCII letters alone, as SQLite's LIKE does by default: A equals a, but É and é stay
// different. Whole code points are used so that _ matches one character even beyond the 16-bit
// range.
std::vector<char32_t> foldedCodePoints(const QString &text)
{
    std::vector<char32_t> points;
    for (const char32_t c : text.toUcs4()) {
        points.push_back(c < 0x80 ? static_cast<char32_t>(QChar::toLower(c)) : c);
    }
    return points;
}

} // namespace

// Matches as LIKE does, without backtracking, by tracking every possible position at once. For
// "a%c" and "abc" the reachable set goes from {0} to {1}, then {1, 2, 3}, then {3}, which is the
// text's length, so it matches.
bool referenceLike(const QString &pattern, const QString &text)
{
    const std::vector<char32_t> p = foldedCodePoints(pattern);
    const std::vector<char32_t> t = foldedCodePoints(text);
    // reachable[i]: the pattern read so far can have consumed exactly the first i characters.
    std::vector<char> reachable(t.size() + 1, 0);
    reachable[0] = 1;
    bool afterRun = false;
    for (const char32_t c : p) {
        if (c == U'%') {
            if (!afterRun) {
                // A % can take any number of characters, so every position from the first
                // reachable one onward becomes reachable. There is always a first one, because an
                // empty set has already returned false. A second % in a row would change nothing.
                const auto first = std::find(reachable.begin(), reachable.end(), 1);
                std::fill(first, reachable.end(), 1);
            }
            afterRun = true;
            continue;
        }
        afterRun = false;
        bool any = false;
        // Goes downward because each entry needs its left neighbour's value from before this
        // pattern character; going upward, one character could match several times over.
        for (size_t i = t.size(); i > 0; --i) {
            reachable[i] = reachable[i - 1] && (c == U'_' || t[i - 1] == c);
            any = any || reachable[i];
        }
        // Anything but % takes exactly one character, so the start of the text is no longer
        // reachable.
        reachable[0] = 0;
        if (!any) {
            return false;
        }
    }
    return reachable[t.size()] != 0;
}

QVector<int> referenceSearch(const QVector<Row> &rows, const QString &keyword)
{
    // A % or _ typed in the keyword works as a wildcard and is not escaped. Without one, a
    // non-empty keyword between two % signs is a plain substring search.
    const bool wildcards = keyword.contains(QLatin1Char('%')) || keyword.contains(QLatin1Char('_'));
    const std::vector<char32_t> needle = foldedCodePoints(keyword);
    const auto holds = [&](const QString &text) {
        if (wildcards) {
            return referenceLike(QLatin1Char('%') + keyword + QLatin1Char('%'), text);
        }
        const std::vector<char32_t> haystack = foldedCodePoints(text);
        return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
    };
    QVector<int> ids;
    for (const Row &row : rows) {
        // NULL content matches nothing, but the row is still found if its title matches.
        if (holds(row.title) || (!row.contentNull && holds(row.content))) {
            ids.push_back(row.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace verdanth::test
