// The common start-up (crypto library, database), the serving start-up and its log lines, the event
// loop (certificate watch and reload, accept, server turn, periodic backup, the wait on the socket
// watch) and the stop.
#include "server/event_loop.hpp"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "net/clock.hpp"
#include "platform/sockets.hpp"
#include "server/accept.hpp"
#include "server/admin.hpp"
#include "server/backup.hpp"
#include "server/file_modes.hpp"
#include "server/log.hpp"
#include "server/password.hpp"
#include "server/schema.hpp"
#include "server/server.hpp"
#include "server/storage_accounts.hpp"
#include "server/worker_pool.hpp"
#include "net/tls_context.hpp"

namespace pelmora::server {

std::atomic<std::uint8_t> reloadRequested{0};
std::atomic<std::uint8_t> stopRequested{0};

namespace {

constexpr double kCertCheckPeriod = 60.0;

void installSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal ends the loop's poll early
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

void onSignal(int signal) {
    if (signal == SIGHUP) {
        reloadRequested.store(1);
    } else {
        stopRequested.store(1);
    }
}

std::int64_t wallClock() { return std::int64_t(std::time(nullptr)); }

std::int64_t certificateTime(const ServerConfig& config) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(config.certFile, error);
    if (error) return 0;
    return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

std::shared_ptr<net::TlsContext> loadServerTls(const ServerConfig& config) {
    std::string error;
    std::shared_ptr<net::TlsContext> context = net::makeServerTlsContext(config.certFile, config.keyFile, &error);
    if (!context) logLine(LogError, "TLS : " + error);
    return context;
}

int startUp(const CommandLine& line, ServerConfig config) {
    if (!initCrypto()) {
        logLine(LogError, "libsodium : initialisation impossible");
        return kExitFailure;
    }
    // Everything the server creates (database, its -wal and -shm, backups, their folders) holds accounts
    // and is the owner's alone.
    ::umask(077);
    const std::filesystem::path parent = std::filesystem::path(config.databasePath).parent_path();
    if (!parent.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(parent, ignored);
    }
    // Files made before (or by another program) that others may read are closed to them before SQLite
    // opens them, so that the -wal and -shm it makes take the database's mode.
    for (const LooserFile& file : restrictToOwner(databaseFiles(config.databasePath, config.backupDir))) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(file.mode));
        logLine(LogWarn,
                "fichier lisible par d'autres (droits " + std::string(mode) + "), ramené à 0600 : " + file.path);
    }
    DbResult opened = Db::open(config.databasePath);
    if (!opened) {
        logLine(LogError, opened.error);
        return kExitFailure;
    }
    // A damaged file is left as it is, for the operator to restore a backup.
    const std::string check = opened.db->quickCheck();
    if (check != "ok") {
        opened.db->keepFileOnClose();
        logLine(LogError, "base " + config.databasePath + " endommagée (quick_check : " + check + ")");
        return kExitFailure;
    }
    DbResult migrated = openDatabase(std::move(opened.db));
    if (!migrated) {
        logLine(LogError, migrated.error);
        return kExitFailure;
    }
    Db& db = *migrated.db;
    if (line.action == "--backup-now") return backupNow(config, db);
    if (line.action == "--reset-password") return resetPassword(config, db, line.accountName);
    return serve(config, db);
}

int serve(const ServerConfig& config, Db& db) {
    logLine(LogInfo, "Pelmora serveur " + std::string(kVersionText) + " : " +
                         std::to_string(storage::countAccounts(db)) + " comptes");
    if (!config.proxyEnabled && !config.perIpWithoutProxy) {
        logLine(LogWarn,
                "PROXY protocol désactivé : limites par adresse IP désactivées (derrière un relais, toutes les "
                "connexions semblent venir de la même adresse). Limites globales actives.");
    }
    if (config.proxyEnabled && config.trustedRelays.empty()) {
        // An empty relay list would otherwise let any peer announce any address.
        logLine(LogWarn,
                "PROXY protocol : aucun relais de confiance configuré (proxy.trusted) ; seul un relais local "
                "(127.0.0.0/8) est cru, les autres connexions gardent leur propre adresse.");
    }
    if (!config.tls) logLine(LogWarn, "TLS désactivé : à réserver à un relais qui chiffre lui-même (mode a).");
    std::shared_ptr<net::TlsContext> tls;
    if (config.tls) {
        tls = loadServerTls(config);
        if (!tls) return kExitFailure;
    }

    // Declared first: the server and the acceptor take their sockets out of it until the end.
    platform::SocketWatch watch;
    std::optional<WorkerPool> workers(std::in_place, config.hashThreads);
    std::optional<Server> server(std::in_place, config, db, *workers, wallClock, std::string(kVersionText));
    server->watchWith(&watch);
    std::optional<Acceptor> acceptor(std::in_place);
    acceptor->watchWith(&watch);
    acceptor->configure(config, &*server);
    acceptor->tlsContext = tls;
    std::string listenError;
    if (!acceptor->listen(listenError)) {
        logLine(LogError, listenError);
        return kExitFailure;
    }
    // Handlers go in before the listening line, so that whoever waits for that line may signal at once.
    installSignals();
    logLine(LogInfo, "écoute sur le port " + std::to_string(acceptor->port()) +
                         (config.tls ? " (TLS)" : " (sans TLS)"));

    double lastCertCheck = net::nowSeconds();
    double lastBackup = lastCertCheck;
    double previousTurn = lastCertCheck;
    std::int64_t certTime = certificateTime(config);

    while (stopRequested.load() == 0) {
        if (config.tls) {
            const double now = net::nowSeconds();
            if (now - lastCertCheck > kCertCheckPeriod) {
                lastCertCheck = now;
                const std::int64_t time = certificateTime(config);
                if (time != certTime) reloadRequested.store(1);
                certTime = time;
            }
        }
        if (reloadRequested.exchange(0) != 0 && config.tls) {
            if (std::shared_ptr<net::TlsContext> fresh = loadServerTls(config)) {
                acceptor->tlsContext = fresh;
                tls = fresh;
                logLine(LogInfo, "certificat TLS rechargé");
            }
        }

        const double turn = net::nowSeconds();
        acceptor->update();
        server->tick(turn - previousTurn);

        if (config.backupIntervalHours > 0 && turn - lastBackup > config.backupIntervalHours * 3600.0) {
            BackupResult backup = backupDatabase(db, config.backupDir, config.backupKeep, wallClock());
            if (backup.ok) {
                logLine(LogInfo, "sauvegarde : " + backup.path);
            } else {
                logLine(LogError, backup.error);
            }
            lastBackup = turn;
        }

        watch.wait(server->waitMilliseconds(acceptor->waitMilliseconds(1000)));
        previousTurn = turn;
    }

    logLine(LogInfo, "arrêt du serveur");
    server->closeAll();
    workers->waitIdle();
    acceptor.reset();
    server.reset();
    workers.reset();
    tls.reset();
    return kExitSuccess;
}

}  // namespace pelmora::server
