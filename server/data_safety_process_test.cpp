// The server process and its files: empty database and backup paths refused at start-up, a damaged
// database refused and left as it was, owner-only modes for the database and its backups, and a
// full disk that costs nothing already answered.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "server/database_test_fixture.hpp"
#include "testing/server_process_fixture.hpp"

namespace pelmora::server {
namespace {

namespace fs = std::filesystem;
namespace msg = net::srv::msg;
using testing::ProtocolClient;
using testing::ServerProcess;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string bytesOf(const fs::path& path) { return testing::readFile(path.string()); }

class DataSafety : public testing::ServerOnLoopback {
protected:
    fs::path database() const { return dir.path() / "data" / "pelmora.db"; }
    fs::path backups() const { return dir.path() / "backups"; }

    // Starts a server that must refuse to serve; its exit code.
    int refusedStart(const std::string& extra, const std::vector<std::string>& environment = {}) {
        server = std::make_unique<ServerProcess>(PELMORA_SERVER_BINARY, dir.path());
        server->writeConfig(testing::loopbackConfig(testing::freeLoopbackPort(), dir.path(), extra));
        EXPECT_FALSE(server->start(0, environment));
        return server->waitExit(10);
    }

    std::optional<msg::SignedIn> registerAs(const std::string& name) {
        ProtocolClient client = ProtocolClient::connect(port);
        if (!client.hello()) return std::nullopt;
        client.send(msg::Register{name, "secret-password", name, ""});
        return client.expect<msg::SignedIn>();
    }
};

// An empty database path would give SQLite a temporary database, gone at the next start: refused
// like any bad value, from the file and from the environment, and so is an empty backup folder while
// backups are on.
TEST_F(DataSafety, EmptyPathsAreRefusedAtStartUp) {
    struct Case {
        std::string extra;
        std::vector<std::string> environment;
        std::string error;
    };
    const Case cases[] = {
        {"[database]\npath =\n", {}, "valeur invalide pour database.path"},
        {"[database]\npath =   \n", {}, "valeur invalide pour database.path"},
        {"", {"PELMORA_DATABASE_PATH="}, "variable PELMORA_DATABASE_PATH : valeur invalide"},
        {"", {"PELMORA_DATABASE_PATH=  "}, "variable PELMORA_DATABASE_PATH : valeur invalide"},
        {"[database]\nbackup_dir =\n", {}, "valeur invalide pour database.backup_dir"},
        {"", {"PELMORA_DATABASE_BACKUP_DIR="}, "variable PELMORA_DATABASE_BACKUP_DIR : valeur invalide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra + (c.environment.empty() ? "" : c.environment[0]));
        EXPECT_EQ(refusedStart(c.extra, c.environment), 2);
        const std::string log = server->log();
        EXPECT_NE(log.find(" ERROR configuration : "), std::string::npos) << log;
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(dir.path() / "data"));
    }
    // Without periodic backups an empty backup folder is allowed.
    startServer("[database]\nbackup_dir =\nbackup_interval_hours = 0\n");
    EXPECT_TRUE(registerAs("alice"));
}

// A damaged database is found at start-up: an ERROR line naming the file, exit 1, and the file
// untouched for the operator to restore a backup.
TEST_F(DataSafety, ADamagedDatabaseIsRefusedAndLeftAsItWas) {
    startServer();
    ASSERT_TRUE(registerAs("alice"));
    ASSERT_EQ(server->stop(), 0);
    ASSERT_FALSE(fs::exists(database().string() + "-wal"));  // written back at the clean stop
    {
        std::fstream file(database(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);  // the header of page 2, a table's root
        for (int i = 0; i < 40; ++i) file.put(char(0xA5));
    }
    const std::string damaged = bytesOf(database());
    EXPECT_EQ(refusedStart(""), 1);
    const std::string log = server->log();
    EXPECT_NE(log.find(" ERROR base " + database().string() + " endommagée (quick_check : "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("écoute sur le port"), std::string::npos);
    EXPECT_EQ(bytesOf(database()), damaged);
}

// The database, its -wal and -shm files and the backups are the owner's alone; files found readable
// by others are closed to them with a WARN line each.
TEST_F(DataSafety, DatabaseFilesAndBackupsAreOwnerOnly) {
    startServer();
    ASSERT_TRUE(registerAs("alice"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(modeOf(database().string() + suffix), 0600u) << suffix;
    }
    EXPECT_EQ(modeOf(database().parent_path()), 0700u);
    ASSERT_EQ(server->stop(), 0);

    testing::ProgramRun backup = testing::runProgram(PELMORA_SERVER_BINARY, {"--config", server->configPath(),
                                                                             "--backup-now"}, dir.path());
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(modeOf(backups()), 0700u);
    std::vector<fs::path> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(backups())) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(modeOf(copies[0]), 0600u);

    // Opened up by someone else: closed again at the next start.
    fs::permissions(database(), fs::perms(0644));
    fs::permissions(copies[0], fs::perms(0640));
    startServer();
    EXPECT_EQ(modeOf(database()), 0600u);
    EXPECT_EQ(modeOf(copies[0]), 0600u);
    const std::string log = server->log();
    EXPECT_NE(log.find(" WARN  fichier lisible par d'autres (droits 0644), ramené à 0600 : " + database().string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("(droits 0640), ramené à 0600 : " + copies[0].string()), std::string::npos) << log;
    EXPECT_TRUE(registerAs("bob"));
}

// With the disk full the server keeps serving what does not write, answers what would write
// `internal` (never username_taken) with an ERROR line, and loses no account it acknowledged. The data
// folder is a 512 KiB tmpfs in a mount namespace of the server's own.
TEST_F(DataSafety, AFullDiskLosesNothingThatWasAnswered) {
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    const std::string mountTmpfs = "mount -t tmpfs -o size=512k,mode=0700 tmpfs \"$0\" && exec \"$@\"";
    const std::vector<std::string> launcher{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                            mountTmpfs, data.string()};
    {
        std::vector<std::string> probe(launcher.begin() + 1, launcher.end());
        probe.push_back("/bin/true");
        if (!fs::exists(launcher[0]) || testing::runProgram(launcher[0], probe, dir.path()).exitCode != 0) {
            GTEST_SKIP() << "no mount namespace with a tmpfs here (needs unshare and the right to mount)";
        }
    }
    port = testing::freeLoopbackPort();
    server = std::make_unique<ServerProcess>(PELMORA_SERVER_BINARY, dir.path());
    server->launchThrough(launcher);
    server->writeConfig(testing::loopbackConfig(port, dir.path(),
                                                "[server]\nidle_timeout = 60\n[limits]\nauth_per_minute = 100000\n"
                                                "[database]\nbackup_interval_hours = 0\n"));
    ASSERT_TRUE(server->start()) << server->log();

    // The first account stays signed in to read with afterwards.
    ProtocolClient reader = ProtocolClient::connect(port);
    ASSERT_TRUE(reader.hello());
    reader.send(msg::Register{"reader", "secret-password", "reader", ""});
    ASSERT_TRUE(reader.expect<msg::SignedIn>());

    std::vector<std::string> acknowledged;
    int internal = 0;
    for (int i = 0; i < 2000 && internal < 3; ++i) {
        ProtocolClient client = ProtocolClient::connect(port);
        ASSERT_TRUE(client.hello());
        const std::string name = "user" + std::to_string(i);
        client.send(msg::Register{name, "secret-password", name, ""});
        std::optional<net::srv::Message> answer = client.next();
        ASSERT_TRUE(answer);
        if (std::holds_alternative<msg::SignedIn>(*answer)) {
            acknowledged.push_back(name);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<msg::Error>(*answer));
        const msg::Error error = std::get<msg::Error>(*answer);
        ASSERT_EQ(error.code, std::uint8_t(net::ServerError::Internal)) << name << ": " << net::srv::errorName(error.code);
        ++internal;
    }
    ASSERT_EQ(internal, 3) << "the disk never filled";
    ASSERT_FALSE(acknowledged.empty());
    EXPECT_TRUE(server->waitForLog(" ERROR base de données : database or disk is full", 5)) << server->log();

    // Reads, pings and rooms still work; every acknowledged account is there.
    reader.send(msg::Ping{3});
    EXPECT_EQ(reader.expect<msg::Pong>(), (msg::Pong{3}));
    reader.send(msg::CreateRoom{"", false, "", 2, 4});
    EXPECT_TRUE(reader.expect<msg::RoomCreated>());
    for (const std::string& name : acknowledged) {
        reader.send(msg::GetProfile{name});
        std::optional<msg::Profile> profile = reader.expect<msg::Profile>();
        ASSERT_TRUE(profile) << name;
        EXPECT_EQ(profile->profile.username, name);
    }
    // A registration that would not fit is refused without a name taken.
    ProtocolClient late = ProtocolClient::connect(port);
    ASSERT_TRUE(late.hello());
    late.send(msg::Register{acknowledged.front(), "secret-password", "", ""});
    EXPECT_EQ(late.expectError().code, std::uint8_t(net::ServerError::UsernameTaken));  // still told apart
    EXPECT_EQ(server->stop(), 0);
}

}  // namespace
}  // namespace pelmora::server
