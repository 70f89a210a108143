// The SQLite access layer: connection settings, statements, bound values and the
// transaction guard. Nothing here caches a statement or throws for an SQL error.
#include "server/database.hpp"

#include <sqlite3.h>

#include <utility>

namespace pelmora::server {

// Wraps an SQLite connection and its prepared statements in move-only owners that report errors
// through flags and stored messages. Db::open yields the connection, prepare compiles SQL into a
// Statement, and the caller then binds, steps and reads columns. A bind or step that SQLite
// refuses clears the statement's flag and calls back into its Db, which copies the current code
// and message before another SQLite call replaces them. Transaction sends its BEGIN, COMMIT and
// ROLLBACK through exec on the same connection. Statement and Transaction hold a plain pointer to
// their Db, so that object must outlive their use of it.
Statement::Statement(sqlite3_stmt* handle, Db* owner) : handle_(handle), owner_(owner), ok_(handle != nullptr) {}

void Statement::fail() {
    ok_ = false;
    if (owner_ != nullptr) owner_->noteFailure();
}

// Compares extended codes, which noteFailure() stores. A taken INTEGER PRIMARY KEY gives 1555 and
// matches; a foreign key or NOT NULL violation has another code and does not.
bool DbFailure::conflict() const {
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

Statement::~Statement() { finalize(); }

// The source is left with no handle and ok_ false, so its destructor finalizes nothing and its
// step() returns false.
Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      owner_(std::exchange(other.owner_, nullptr)),
      ok_(std::exchange(other.ok_, false)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        finalize();
        handle_ = std::exchange(other.handle_, nullptr);
        owner_ = std::exchange(other.owner_, nullptr);
        ok_ = std::exchange(other.ok_, false);
    }
    return *this;
}

Statement& Statement::bind(int index, const SqlValue& value) {
    if (value.valueless_by_exception()) return *this;
    if (handle_ == nullptr) {
        ok_ = false;
        return *this;
    }
    int rc = SQLITE_OK;
    // The case numbers are the positions of the alternatives in SqlValue; reordering that variant
    // means reordering these cases too.
    switch (value.index()) {
        case 0:
            rc = sqlite3_bind_null(handle_, index);
            break;
        case 1:
            rc = sqlite3_bind_int64(handle_, index, std::get<1>(value));
            break;
        case 2:
            rc = sqlite3_bind_double(handle_, index, std::get<2>(value));
            break;
        case 3: {
            const std::string& text = std::get<3>(value);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's value may be a
            // temporary. The explicit length keeps embedded zero bytes.
            rc = sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case 4: {
            const std::vector<std::uint8_t>& blob = std::get<4>(value);
            return bindBlob(index, blob);
        }
    }
    if (rc != SQLITE_OK) fail();
    return *this;
}

Statement& Statement::bindBlob(int index, std::span<const std::uint8_t> bytes) {
    if (handle_ == nullptr) {
        ok_ = false;
        return *this;
    }
    // A null pointer would bind NULL instead of an empty blob.
    static const std::uint8_t empty = 0;
    const void* data = bytes.empty() ? static_cast<const void*>(&empty) : bytes.data();
    if (sqlite3_bind_blob64(handle_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) fail();
    return *this;
}

bool Statement::step() {
    // Refusing to run after a failed bind keeps an INSERT from writing NULL for the parameter that
    // was not set.
    if (handle_ == nullptr || !ok_) return false;
    int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
}

void Statement::reset() {
    if (handle_ == nullptr) return;
    sqlite3_reset(handle_);
    // sqlite3_reset alone keeps the old bindings, so a parameter not bound again would carry the
    // previous row's value.
    sqlite3_clear_bindings(handle_);
    ok_ = true;
}

void Statement::finalize() {
    if (handle_ != nullptr) {
        sqlite3_finalize(handle_);
        handle_ = nullptr;
    }
}

std::int64_t Statement::columnInt(int column) const {
    return handle_ ? sqlite3_column_int64(handle_, column) : 0;
}

double Statement::columnDouble(int column) const {
    return handle_ ? sqlite3_column_double(handle_, column) : 0.0;
}

std::string Statement::columnText(int column) const {
    if (handle_ == nullptr) return {};
    const unsigned char* text = sqlite3_column_text(handle_, column);
    if (text == nullptr) return {};
    // The length is asked for after the text, because reading may convert the value: an integer 42
    // becomes the two bytes "42".
    int length = sqlite3_column_bytes(handle_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::vector<std::uint8_t> Statement::columnBlob(int column) const {
    if (handle_ == nullptr) return {};
    const void* blob = sqlite3_column_blob(handle_, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; columnIsNull()
    // tells them apart.
    if (blob == nullptr) return {};
    int length = sqlite3_column_bytes(handle_, column);
    const auto* bytes = static_cast<const std::uint8_t*>(blob);
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

bool Statement::columnIsNull(int column) const {
    return handle_ == nullptr || sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

DbResult Db::open(const std::string& path) {
    DbResult result;
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle. Its message is copied before the close frees
        // it.
        std::string message = handle ? sqlite3_errmsg(handle) : "ouverture impossible";
        if (handle) sqlite3_close_v2(handle);
        result.error = "base " + path + " : " + message;
        return result;
    }
    // From here the Db owns the handle, so the early return below closes it too.
    auto db = std::make_unique<Db>(handle);
    sqlite3_busy_timeout(handle, 2000);
    bool settings = true;
    if (path != ":memory:") settings = db->exec("PRAGMA journal_mode=WAL");
    if (settings) settings = db->exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL");
    if (!settings) {
        result.error = "base " + path + " : " + db->errorMessage();
        return result;
    }
    result.db = std::move(db);
    return result;
}

Db::~Db() { close(); }

Db::Db(Db&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), lastFailure_(std::move(other.lastFailure_)) {}

Db& Db::operator=(Db&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        lastFailure_ = std::move(other.lastFailure_);
    }
    return *this;
}

bool Db::exec(const std::string& sql) {
    if (handle_ == nullptr) return false;
    // sqlite3_exec stops at the first statement that fails; outside a transaction, the ones before
    // it stay applied.
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    noteFailure();
    return false;
}

void Db::noteFailure() {
    if (handle_ == nullptr) return;
    lastFailure_.code = sqlite3_extended_errcode(handle_);
    lastFailure_.message = sqlite3_errmsg(handle_);
}

void Db::keepFileOnClose() {
    if (handle_ != nullptr) sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

std::string Db::quickCheck() {
    Statement stmt = prepare("PRAGMA quick_check");
    if (!stmt.step()) return stmt.ok() ? "quick_check : aucun résultat" : errorMessage();
    return stmt.columnText(0);
}

Statement Db::prepare(std::string_view sql) {
    if (handle_ == nullptr) return Statement();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || stmt == nullptr) {
        // An empty text compiles to no statement; it is no usable statement either.
        if (stmt) sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) noteFailure();
        return Statement();
    }
    return Statement(stmt, this);
}

std::int64_t Db::lastInsertRowid() const { return handle_ ? sqlite3_last_insert_rowid(handle_) : 0; }

std::int32_t Db::changes() const { return handle_ ? sqlite3_changes(handle_) : 0; }

std::string Db::errorMessage() const { return handle_ ? sqlite3_errmsg(handle_) : "base fermée"; }

bool Db::inTransaction() const { return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0; }

std::int32_t Db::userVersion() {
    Statement stmt = prepare("PRAGMA user_version");
    if (!stmt.step()) return 0;
    return static_cast<std::int32_t>(stmt.columnInt(0));
}

bool Db::setUserVersion(std::int32_t version) {
    return exec("PRAGMA user_version=" + std::to_string(version));
}

bool Db::vacuumInto(const std::string& path) {
    Statement stmt = prepare("VACUUM INTO ?");
    stmt.bind(1, path);
    stmt.step();
    return stmt.ok();
}

void Db::close() {
    if (handle_ != nullptr) {
        // With statements still open, sqlite3_close_v2 defers the real release until the last one
        // is finalized.
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
}

Transaction::Transaction(Db& db) : db_(&db) {
    // Inside another transaction BEGIN fails; the guard then owns nothing and must not roll
    // back the outer one.
    began_ = db_->exec("BEGIN IMMEDIATE");
    if (!began_) error_ = db_->errorMessage();
}

Transaction::~Transaction() {
    if (began_ && !committed_ && db_->inTransaction()) db_->exec("ROLLBACK");
}

bool Transaction::active() const { return began_ && !committed_ && db_->inTransaction(); }

bool Transaction::commit() {
    if (!began_) return false;
    if (committed_) return false;
    // Set before the attempt, whatever its outcome: a second commit() returns false and the
    // destructor sends no ROLLBACK.
    committed_ = true;
    if (!db_->inTransaction()) {
        // SQLite already rolled the transaction back after an error of one of its statements.
        error_ = "transaction annulée";
        return false;
    }
    if (db_->exec("COMMIT")) return true;
    // Copied before the ROLLBACK, whose own result would replace SQLite's message.
    error_ = db_->errorMessage();
    if (db_->inTransaction()) db_->exec("ROLLBACK");
    return false;
}

}  // namespace pelmora::server
