#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mdb2sqlite {

// A fault in the input, worded for the person who supplied the file.
class ImportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Record
{
    std::int64_t id = 0;
    std::optional<std::string> title; // UTF-8; empty optional for NULL
    std::optional<std::string> body;
};

// Reads the collection table `data` (编号, 标题, 内容) of a Jet 4.0 database.
class JetReader
{
public:
    // Loads the file into memory and opens it; throws ImportError when it is not a Jet 4.0
    // database.
    explicit JetReader(const std::string &path);
    ~JetReader();
    JetReader(const JetReader &) = delete;
    JetReader &operator=(const JetReader &) = delete;

    // Checks that table `data` has the three columns in order, then passes each row to
    // sink in the order the file holds them. Returns the number of rows.
    std::size_t readData(const std::function<void(const Record &)> &sink);

    // Remarks worth showing, such as columns left out of the import.
    const std::vector<std::string> &notes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace mdb2sqlite
