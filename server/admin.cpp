// --backup-now and --reset-password: one backup at once, or a new random password for an account
// with all of its sessions closed.
#include "server/admin.hpp"

#include <cstdio>
#include <ctime>

#include "server/backup.hpp"
#include "server/event_loop.hpp"
#include "server/log.hpp"
#include "server/password.hpp"
#include "server/storage_accounts.hpp"

namespace pelmora::server {

// Runs one-shot maintenance on a database the caller has already opened and returns a process exit
// code. backupNow hands the configured folder and number of copies to backupDatabase, with the
// current time that names the file. resetPassword takes a password from randomPassword, stores its
// hash, deletes the account's session rows and only then prints the clear text.
int backupNow(const ServerConfig& config, Db& db) {
    BackupResult result = backupDatabase(db, config.backupDir, config.backupKeep, std::int64_t(std::time(nullptr)));
    if (!result.ok) {
        logLine(LogError, result.error);
        return kExitFailure;
    }
    logLine(LogInfo, "sauvegarde : " + result.path);
    return kExitSuccess;
}

std::string randomPassword() {
    static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
    // sizeof counts the closing zero byte, hence the minus one. The divisor in the loop must equal
    // this count, or an index could pass the last character.
    static_assert(sizeof kAlphabet - 1 == 54);
    std::uint8_t bytes[14];
    randomBytes(bytes, sizeof bytes);
    std::string password;
    for (std::uint8_t byte : bytes) password += kAlphabet[byte % 54];
    return password;
}

int resetPassword(const ServerConfig& config, Db& db, const std::string& username) {
    std::optional<Account> account = storage::findAccountByName(db, username);
    // A guest account gets the same answer as an unknown name.
    if (!account || account->guest) {
        logLine(LogError, "compte introuvable : " + username);
        return kExitFailure;
    }
    const std::string password = randomPassword();
    const std::string hash = hashPassword(password, config.passwordProfile);
    // A password that was not stored must not be printed as the account's new one.
    if (hash.empty() || !storage::setPasswordHash(db, account->id, hash)) {
        logLine(LogError, "réinitialisation impossible : " + account->username);
        return kExitFailure;
    }
    Statement stmt = db.prepare("DELETE FROM sessions WHERE account_id = ?");
    stmt.bind(1, account->id);
    stmt.step();
    const bool sessionsClosed = stmt.ok();
    stmt.finalize();
    storage::recordLoginSuccess(db, account->id, wallClock());
    std::printf("Nouveau mot de passe de %s : %s\n", account->username.c_str(), password.c_str());
    std::fflush(stdout);
    // The new hash is already stored here, so the password was printed even if the sessions stayed
    // open; the exit code reports that part alone.
    if (!sessionsClosed) {
        logLine(LogError, "sessions non fermées : " + account->username);
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace pelmora::server
