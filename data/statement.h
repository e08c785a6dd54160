#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace verdanth::data {

class TextBlock;

// One statement compiled on the engine's connection, finalized when it goes. Every failure is
// raised as verdanth::Error; where the engine failed, with the engine's own message.
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Q_DISABLE_COPY_MOVE(Statement)

    // Binds each named parameter (:name) to the last value given for its name; a null string
    // binds NULL, and a parameter given no value stays NULL, as with the driver. A value for no
    // parameter is left unused. Raises for a parameter without a name (?), which no name binds.
    void bind(const std::vector<std::pair<QString, QString>> &values);

    // Moves to the next row; false when there is none.
    bool step();

    int columnCount() const;
    QString columnName(int column) const;
    // Appends column `column` of the current row as text, as the SQL driver's value would read
    // as a string: nothing for a null, an integer or a real in decimal, a blob's bytes.
    void appendText(int column, TextBlock &to) const;

private:
    [[noreturn]] void fail() const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace verdanth::data
