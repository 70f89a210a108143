// Test support for the storage tests: a temporary directory removed at the end of the test,
// and a fresh database migrated to the current schema.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/database.hpp"
#include "server/schema.hpp"

namespace pelmora::server::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A migrated database in a file of its own (WAL needs a real file).
inline std::unique_ptr<Db> openMigrated(const std::string& path) {
    DbResult opened = Db::open(path);
    EXPECT_TRUE(opened) << opened.error;
    if (!opened) return nullptr;
    DbResult migrated = openDatabase(std::move(opened.db));
    EXPECT_TRUE(migrated) << migrated.error;
    return std::move(migrated.db);
}

// Column 0 of the first row of a query, or -1 when there is none.
inline std::int64_t queryInt(Db& db, const std::string& sql) {
    Statement stmt = db.prepare(sql);
    return stmt.step() ? stmt.columnInt(0) : -1;
}

}  // namespace pelmora::server::testing
