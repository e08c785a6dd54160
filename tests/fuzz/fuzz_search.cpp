// Fuzz target: keyword -> search -> rows, through the window's lookup on the working copy it
// writes. Whatever the keyword, the real search finds exactly the rows an independent reading
// finds and counts them, and where the engine's own LIKE can take the pattern
// (no NUL, no unpaired surrogate, at most 50,000 bytes), agrees with that too.
#include "data/error.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <sqlite3.h>

using namespace verdanth;

namespace {

struct World
{
    // Before the lookup: its working copy goes where nothing else writes one.
    test::PrivateRuntimeDir runtime;
    QByteArray plainImage = test::embeddedCollection();
    QVector<test::Row> rows = test::referenceRows();
    lookup::Lookup lookup;
    sqlite3 *plain = nullptr;

    World()
    {
        try {
            lookup.start();
        } catch (const Error &error) {
            fuzz::fail("the start-up failed", error.message());
        }
        // The engine's own LIKE, on a connection of its own to an in-memory copy of the
        // collection, which no code of the program reads or writes.
        if (sqlite3_open_v2(":memory:", &plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_deserialize(plain, "main", reinterpret_cast<unsigned char *>(plainImage.data()), plainImage.size(),
                                plainImage.size(), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
            fuzz::fail("cannot load the collection into memory", QString::fromUtf8(sqlite3_errmsg(plain)));
        }
    }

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

// The world is never destroyed (its widgets would go after Qt's own statics at exit), but the
// files it wrote are: the working copy as the program's shut-down deletes it, then its directory.
void removeFiles()
{
    world->lookup.close();
    QDir(world->runtime.path()).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_search";
    static char *argv[] = {name, nullptr};
    static auto *application = new QApplication(argc, argv);
    Q_UNUSED(application)
    world = new World;
    std::atexit(removeFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString keyword = fuzz::textOf(data, size);
    // The window asks for a keyword instead of searching for none.
    if (keyword.isEmpty()) {
        return 0;
    }
    int count = -1;
    try {
        count = world->lookup.search(keyword);
    } catch (const Error &error) {
        fuzz::fail(qPrintable(QStringLiteral("the search failed: ") + error.message()), keyword);
    }
    const QVector<int> expected = test::referenceSearch(world->rows, keyword);
    if (test::listedIds(*world->lookup.titles()) != expected) {
        fuzz::fail("rows differ from the reference", keyword);
    }
    if (count != expected.size()) {
        fuzz::fail("count", QString::number(count));
    }
    const QString pattern = lookup::searchPattern(keyword);
    if (!keyword.contains(QChar(0)) && keyword.isValidUtf16() && pattern.toUtf8().size() <= 50000 &&
        world->plainSearch(keyword) != expected) {
        fuzz::fail("the engine's own LIKE disagrees", keyword);
    }
    return 0;
}
