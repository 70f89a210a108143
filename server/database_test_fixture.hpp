// Test support for the storage tests: a fresh database migrated to the current schema, and
// single-value queries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "server/database.hpp"
#include "server/schema.hpp"
#include "testing/temp_dir_fixture.hpp"

namespace pelmora::server::testing {

// The shared test helpers are found through this namespace as well.
using namespace pelmora::testing;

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
