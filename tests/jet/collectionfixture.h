#pragma once

// The collection as the test Jet files hold it: table `data` with 编号, 标题, 内容, and
// rows chosen to put every way Jet 4 stores text in front of a reader.

#include "tests/jet/jetwriter.h"

#include <QList>
#include <QString>

#include <optional>

struct CollectionRow
{
    qint32 id = 0;
    std::optional<QString> title;
    std::optional<QString> body;
};

// The standard columns: 编号 Long Integer autonumber, 标题 Text (255), 内容 Memo.
QList<jet::Column> collectionColumns();

// A database with table `data` holding collectionRows(), each stored as its comment in
// collectionfixture.cpp says, over two data pages and several LVAL pages.
jet::Database collectionDatabase();
QList<CollectionRow> collectionRows();

// A collection the size of the real one, which takes a type 1 usage map: rowCount rows
// with titles and memo texts of many lengths, some kept in the row, some on LVAL pages.
jet::Database largeCollectionDatabase(int rowCount);
QList<CollectionRow> largeCollectionRows(int rowCount);

// Table `data` as Access leaves it after deleting two rows (编号 1, an earlier version of the
// live 编号 1, and 编号 2) and moving two rows that grew to another page (编号 3 and 5), and the
// rows it holds: 1, 3, 4, 5, in this order.
jet::Database deletedAndMovedDatabase();
QList<CollectionRow> deletedAndMovedRows();

// Builds a database with one table of the given name and columns; rows are given as
// values in column order.
jet::Database singleTable(const QString &name, const QList<jet::Column> &columns, const QList<QList<jet::Value>> &rows);

// Writes bytes to path; false when that fails.
bool writeFile(const QString &path, const QByteArray &bytes);
