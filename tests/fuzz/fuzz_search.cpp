// Fuzz target: keyword -> search -> rows, on an in-memory copy of the collection. Whatever the
// keyword, the real search finds exactly the rows an independent reading finds, reports them
// in the status line, and where the engine's own LIKE can take the pattern (no NUL, no
// unpaired surrogate, at most 50,000 bytes), agrees with that too.
#include "data/collection.h"
#include "data/connection.h"
#include "data/error.h"
#include "data/listquery.h"
#include "lookup/datagrid.h"
#include "lookup/lister.h"
#include "lookup/statusline.h"
#include "lookup/texts.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QSqlDriver>

#include <algorithm>
#include <sqlite3.h>

using namespace verdanth;

namespace {

const QString noKeyword = QStringLiteral("请输入搜索关键词！");
const QString noResult = QStringLiteral("对不起没有找到相关信息！请重新输入关键词");

// Puts the collection's bytes in place of the (empty, in-memory) main database of `db`.
void load(sqlite3 *db, QByteArray &image)
{
    if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char *>(image.data()), image.size(), image.size(),
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        fuzz::fail("cannot load the collection into memory", QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

struct World
{
    QByteArray image = test::embeddedCollection();
    QByteArray plainImage = image;
    QVector<test::Row> rows = test::referenceRows();
    data::Connection connection;
    data::ListQuery query{connection};
    lookup::DataGrid grid;
    lookup::StatusLine status;
    QStringList messages;
    QVector<int> idsAtMessage;
    lookup::Lister lister{query, grid, status, [this](const QString &text) {
                              messages << text;
                              idsAtMessage = test::listedIds(query);
                          }};
    sqlite3 *plain = nullptr;

    World()
    {
        grid.setDataSet(&query);
        connection.setDatabaseFile(QStringLiteral(":memory:"));
        connection.ensureOpen();
        load(*static_cast<sqlite3 *const *>(connection.database().driver()->handle().constData()), image);
        if (sqlite3_open_v2(":memory:", &plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            fuzz::fail("cannot open a plain connection", {});
        }
        load(plain, plainImage);
    }

    // The engine's own LIKE, on a connection of its own.
    QVector<int> plainSearch(const QString &keyword)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(plain, "select 编号 from data where 标题 like ?1 or 内容 like ?1", -1, &statement, nullptr);
        const QByteArray pattern = lookup::searchPattern(keyword).toUtf8();
        sqlite3_bind_text(statement, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        QVector<int> ids;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int(statement, 0));
        }
        sqlite3_finalize(statement);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

World *world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_search";
    static char *argv[] = {name, nullptr};
    // Never destroyed: at exit it would outlive the SQL module's own statics.
    static auto *application = new QApplication(argc, argv);
    Q_UNUSED(application)
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString keyword = fuzz::textOf(data, size);
    world->messages.clear();
    try {
        world->lister.search(keyword);
    } catch (const Error &error) {
        fuzz::fail(qPrintable(QStringLiteral("the search failed: ") + error.message()), keyword);
    }
    if (keyword.isEmpty()) {
        if (world->messages != QStringList{noKeyword}) {
            fuzz::fail("no message for an empty keyword", keyword);
        }
        return 0;
    }

    const QVector<int> expected = test::referenceSearch(world->rows, keyword);
    QVector<int> found = test::listedIds(world->query);
    if (!world->messages.isEmpty()) {
        if (world->messages != QStringList{noResult}) {
            fuzz::fail("unexpected message", world->messages.join(QLatin1Char('|')));
        }
        found = world->idsAtMessage;
    }
    if (found != expected) {
        fuzz::fail("rows differ from the reference", keyword);
    }
    if (world->status.text() != lookup::searchStatus(keyword, expected.size())) {
        fuzz::fail("status line", world->status.text());
    }
    const QString pattern = lookup::searchPattern(keyword);
    if (!keyword.contains(QChar(0)) && keyword.isValidUtf16() && pattern.toUtf8().size() <= 50000 &&
        world->plainSearch(keyword) != expected) {
        fuzz::fail("the engine's own LIKE disagrees", keyword);
    }
    return 0;
}
