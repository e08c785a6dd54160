#include "tests/support/testsupport.h"

#include "data/collection.h"
#include "data/listquery.h"
#include "lookup/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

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

PrivateRuntimeDir::PrivateRuntimeDir()
{
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *name : copyDirVariables) {
        m_previous.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, QFile::encodeName(QDir::toNativeSeparators(m_dir.path())));
    }
}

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

UnresolvableRuntimeDir::UnresolvableRuntimeDir() : m_runtime(qgetenv("XDG_RUNTIME_DIR")), m_temp(qgetenv("TMPDIR"))
{
    QFile plain(m_dir.filePath(QStringLiteral("plain")));
    if (!plain.open(QIODevice::WriteOnly)) {
        qFatal("cannot create a plain file");
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(plain.fileName() + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(plain.fileName()));
}

UnresolvableRuntimeDir::~UnresolvableRuntimeDir()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime);
    if (m_temp.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", m_temp);
    }
}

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

void BoxCloser::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        return;
    }
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
        ok->click();
    } else {
        box->reject();
    }
}

QByteArray embeddedCollection()
{
    data::registerCollection();
    return readFile(QStringLiteral(":/MDB/_"));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString laidOut(const QString &stored)
{
    QString text = stored;
    text.replace(QStringLiteral("【"), QStringLiteral("\r\n【"));
    text.remove(QLatin1Char('#'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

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
        if (from <= last || from >= stored.size()) {
            return QStringLiteral("origin %1 at %2 out of order").arg(from).arg(d);
        }
        const QChar c = stored.at(from);
        if (layout.text.at(d) != (c == QLatin1Char('\r') ? QChar(QLatin1Char('\n')) : c)) {
            return QStringLiteral("character %1 traced to stored %2, another character").arg(d).arg(from);
        }
        last = from;
    }
    return {};
}

QVector<int> listedIds(const data::ListQuery &query)
{
    QVector<int> ids;
    for (int row = 0; row < query.rowCount(); ++row) {
        ids.push_back(query.data(query.index(row, 0)).toInt());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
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
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
        db.setDatabaseName(path);
        if (!db.open()) {
            qFatal("cannot open the reference copy");
        }
        QSqlQuery query(db);
        query.exec(QStringLiteral("select 编号, 标题, 内容 from data order by 编号"));
        while (query.next()) {
            rows.push_back({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                            query.value(2).isNull()});
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
    return rows;
}

namespace {

std::vector<char32_t> foldedCodePoints(const QString &text)
{
    std::vector<char32_t> points;
    for (const char32_t c : text.toUcs4()) {
        points.push_back(c < 0x80 ? static_cast<char32_t>(QChar::toLower(c)) : c);
    }
    return points;
}

} // namespace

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
                const auto first = std::find(reachable.begin(), reachable.end(), 1);
                std::fill(first, reachable.end(), 1);
            }
            afterRun = true;
            continue;
        }
        afterRun = false;
        bool any = false;
        for (size_t i = t.size(); i > 0; --i) {
            reachable[i] = reachable[i - 1] && (c == U'_' || t[i - 1] == c);
            any = any || reachable[i];
        }
        reachable[0] = 0;
        if (!any) {
            return false;
        }
    }
    return reachable[t.size()] != 0;
}

QVector<int> referenceSearch(const QVector<Row> &rows, const QString &keyword)
{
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
        if (holds(row.title) || (!row.contentNull && holds(row.content))) {
            ids.push_back(row.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace verdanth::test
