// The SQLite access layer: the connection (Db), prepared statements with a sticky success
// flag, bound values and the transaction guard. Queries themselves live in storage_*.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pelmora::server {

// Alternatives in this order: null, integer, float, text, blob.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

class Db;

class Statement {
public:
    Statement() = default;
    // `owner`, when given, keeps the reason of a failed bind or step (Db::lastFailure).
    explicit Statement(sqlite3_stmt* handle, Db* owner = nullptr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    // Parameter indexes count from 1. A failed bind clears ok(); every later step() then does nothing.
    Statement& bind(int index, const SqlValue& value);
    Statement& bindBlob(int index, std::span<const std::uint8_t> bytes);

    // True when a row is ready; false at the end (ok() unchanged) or on failure (ok() cleared).
    bool step();
    void reset();
    void finalize();

    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::vector<std::uint8_t> columnBlob(int column) const;
    bool columnIsNull(int column) const;

    bool ok() const { return ok_; }
    bool valid() const { return handle_ != nullptr; }

private:
    void fail();

    sqlite3_stmt* handle_ = nullptr;
    Db* owner_ = nullptr;
    bool ok_ = false;
};

// Why the last statement, exec or prepare of a connection failed: SQLite's extended result code and
// its message, kept until the next failure. A uniqueness rule that refused a row (a name taken) is a
// conflict; anything else (a full disk, a damaged file, an I/O error) is a failure of the storage.
struct DbFailure {
    int code = 0;
    std::string message;
    bool conflict() const;
};

// Either an open connection or the reason why there is none, never both.
struct DbResult {
    std::unique_ptr<Db> db;
    std::string error;
    explicit operator bool() const { return db != nullptr; }
};

class Db {
public:
    // Opens or creates the file (":memory:" for a private in-memory database) with WAL,
    // foreign keys and a 2000 ms busy timeout.
    static DbResult open(const std::string& path);

    explicit Db(sqlite3* handle) : handle_(handle) {}
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    Db(Db&& other) noexcept;
    Db& operator=(Db&& other) noexcept;

    // Runs SQL that returns no rows; one text may hold several statements.
    bool exec(const std::string& sql);
    Statement prepare(std::string_view sql);
    std::int64_t lastInsertRowid() const;
    std::int32_t changes() const;
    std::string errorMessage() const;
    // True while an explicit transaction is open on this connection.
    bool inTransaction() const;
    const DbFailure& lastFailure() const { return lastFailure_; }
    // Records SQLite's current error of this connection as the last failure.
    void noteFailure();
    // PRAGMA quick_check: "ok", or the first problem it reports (or why it could not run).
    std::string quickCheck();
    // Closing will not write the log back into the database file (for a file found damaged).
    void keepFileOnClose();

    std::int32_t userVersion();
    bool setUserVersion(std::int32_t version);
    // Writes a complete copy of the database to a new file at path.
    bool vacuumInto(const std::string& path);
    void close();

    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
    DbFailure lastFailure_;
};

// Holds a write transaction ("BEGIN IMMEDIATE") that is rolled back unless committed.
// A BEGIN that fails leaves the guard inactive: callers test active() before they write, since
// their statements would otherwise run outside any transaction. A COMMIT that fails is rolled
// back before commit() returns false.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True while the transaction that this guard began is still open and not yet committed.
    // SQLite ends a transaction on its own after some errors (disk full, out of memory); then
    // this turns false as well.
    bool active() const;
    bool commit();
    // SQLite's reason for a failed BEGIN or COMMIT; empty otherwise.
    const std::string& errorMessage() const { return error_; }

private:
    Db* db_;
    bool committed_ = false;
    bool began_ = false;
    std::string error_;
};

}  // namespace pelmora::server
