// The account requests of the server object: register, login, session resume, guests and their
// upgrade, logout, password change, profiles and the leaderboard, with the sign-in rate limits and
// the lock-out. Password work runs on the worker pool; its completion finishes the request.
#include <algorithm>
#include <memory>

#include "engine/bytes.hpp"
#include "server/log.hpp"
#include "server/password.hpp"
#include "server/server.hpp"
#include "server/storage_stats.hpp"

namespace pelmora::server {

namespace msg = net::srv::msg;
using net::ServerError;

namespace {

constexpr std::uint16_t kRegister = net::srv::tagOf<msg::Register>;
constexpr std::uint16_t kLogin = net::srv::tagOf<msg::Login>;
constexpr std::uint16_t kResume = net::srv::tagOf<msg::ResumeSession>;
constexpr std::uint16_t kGuest = net::srv::tagOf<msg::GuestLogin>;
constexpr std::uint16_t kLogout = net::srv::tagOf<msg::Logout>;
constexpr std::uint16_t kUpgrade = net::srv::tagOf<msg::UpgradeGuest>;
constexpr std::uint16_t kChangePassword = net::srv::tagOf<msg::ChangePassword>;
constexpr std::uint16_t kUpdateProfile = net::srv::tagOf<msg::UpdateProfile>;
constexpr std::uint16_t kGetProfile = net::srv::tagOf<msg::GetProfile>;
constexpr std::uint16_t kGetLeaderboard = net::srv::tagOf<msg::GetLeaderboard>;
// At most one ERROR line a second about failed storage; the failures in between are counted.
constexpr double kStorageLogPeriod = 1.0;

// A username reserved for generated guest accounts: a byte comparison, so "Guest-" is not one.
bool hasGuestPrefix(const std::string& username) {
    // The dash is part of the prefix: "guest" has 5 characters and stays free, while "guest-" with
    // 6 is already reserved.
    return username.size() > 5 && username.compare(0, 6, "guest-") == 0;
}

// Five random bytes give 2^40 possible values. Uniqueness is not checked here; onGuestLogin draws
// again when createAccount reports a conflict.
std::string guestUsername() {
    std::uint8_t bytes[5];
    randomBytes(bytes, sizeof bytes);
    return "guest-" + engine::formatHexBytes(bytes);
}

}  // namespace

// On false the client has already been answered, so callers just return. The tests stop at the
// first refusal: a client with a hash running takes nothing from the limiters, and an address over
// its own limit takes nothing from the shared bucket. The queue test comes last, and its refusal
// does not give back the attempts already taken.
bool Server::checkAuthRate(Client& client, std::uint16_t tag) {
    bool admitted = !client.hashPending;
    if (admitted && perIpLimits() && !client.ip.empty()) admitted = authIpLimiter_.take(client.ip, serverClock_, 1);
    if (admitted) admitted = authBucket_.take(serverClock_, 1);
    // A negative setting counts as 0, which refuses every request; cast unchanged, -1 would become
    // the largest std::size_t and lift the limit.
    if (admitted) admitted = workers_.pending() < std::size_t(std::max(0, config_.maxPendingHashes));
    if (!admitted) sendError(client, tag, ServerError::TooManyAttempts);
    return admitted;
}

bool Server::registrationAllowed(const std::string& inviteCode) const {
    if (!config_.allowRegistration) return false;
    if (config_.inviteCode.empty()) return true;
    // Compared in constant time, so that the time taken does not tell how much of a guessed code
    // was right.
    return constantTimeEquals(std::string_view(inviteCode), std::string_view(config_.inviteCode));
}

void Server::storageFailed(Client& client, std::uint16_t tag) {
    sendError(client, tag, ServerError::Internal);
    noteStorageFailure();
}

// Called directly where the client has gone, otherwise through storageFailed. If the first
// failures come at 10.0, 10.3, 10.6 and 11.2 s, the first writes a line, the next two are only
// counted, and the fourth writes a line with "3 échecs", itself included. The message is that of
// the latest failure.
void Server::noteStorageFailure() {
    ++unloggedStorageFailures_;
    if (lastStorageLog_ >= 0 && serverClock_ - lastStorageLog_ < kStorageLogPeriod) return;
    std::string line = "base de données : " + db_.lastFailure().message;
    if (unloggedStorageFailures_ > 1) {
        line += " (" + std::to_string(unloggedStorageFailures_) + " échecs depuis la ligne précédente)";
    }
    logLine(LogError, line);
    lastStorageLog_ = serverClock_;
    unloggedStorageFailures_ = 0;
}

// Fills in the client first, then writes the session and reads the profile; a failure in any step
// takes the sign-in back. For SessionKind::Existing the caller must have the session's token and
// digest in the client already: onResumeSession puts them there just before, and onUpgrade relies
// on those from the guest's sign-in.
void Server::signIn(Client& client, const Account& row, SessionKind kind, std::uint16_t tag) {
    const std::int64_t now = clock_();
    client.signedIn = true;
    client.accountId = row.id;
    client.guest = row.guest;
    client.username = row.username;
    client.displayName = row.display_name;
    const std::int64_t days = row.guest ? config_.guestDays : config_.sessionDays;
    // Lifetimes are whole days of 86400 seconds: a setting of 30 gives now + 2592000.
    const std::int64_t expiry = now + days * 86400;
    bool stored = false;
    if (kind == SessionKind::New) {
        randomBytes(client.sessionToken.data(), client.sessionToken.size());
        // Storage gets only the digest; the token itself stays in the client object and goes out
        // in SignedIn.
        TokenDigest digest = hashToken(client.sessionToken.data(), client.sessionToken.size());
        client.tokenHash.assign(digest.begin(), digest.end());
        stored = storage::createSession(db_, client.tokenHash, row.id, now, expiry);
    } else {
        stored = storage::extendSession(db_, client.tokenHash, expiry);
    }
    bool read = false;
    net::srv::AccountProfile profile;
    // Each step runs only if the one before succeeded, and `read` stays false when buildProfile is
    // skipped, so the single test below covers them all.
    if (stored) stored = storage::recordLoginSuccess(db_, row.id, now);
    if (stored) profile = buildProfile(db_, row, &read);
    if (!stored || !read) {
        // Not signed in after all: a session the storage does not hold would not resume.
        client.signedIn = false;
        client.accountId = 0;
        client.guest = false;
        client.username.clear();
        client.displayName.clear();
        client.tokenHash.clear();
        client.sessionToken.fill(0);
        return storageFailed(client, tag);
    }
    send(client, msg::SignedIn{std::move(profile), client.sessionToken});
}

// Shared by onRegister and onUpgrade; on false the client already has its answer. The rate check
// comes last, so a request refused for an invalid name or password uses up no attempt.
bool Server::newAccountAllowed(Client& client, std::uint16_t tag, const std::string& inviteCode,
                               const std::string& username, const std::string& password) {
    if (!registrationAllowed(inviteCode)) {
        sendError(client, tag, ServerError::RegistrationClosed);
        return false;
    }
    if (!net::srv::isValidUsername(username) || hasGuestPrefix(username)) {
        sendError(client, tag, ServerError::InvalidUsername);
        return false;
    }
    if (!net::srv::isValidPassword(password)) {
        sendError(client, tag, ServerError::InvalidPassword);
        return false;
    }
    bool ok = false;
    // An early answer, not a reservation: the name can still be taken while the password is being
    // hashed, so the completions handle that case again. `ok` tells a free name from a lookup that
    // failed.
    const bool taken = storage::findAccountByName(db_, username, &ok).has_value();
    if (!ok) {
        storageFailed(client, tag);
        return false;
    }
    if (taken) {
        sendError(client, tag, ServerError::UsernameTaken);
        return false;
    }
    return checkAuthRate(client, tag);
}

void Server::onRegister(Client& client, msg::Register& message) {
    if (!newAccountAllowed(client, kRegister, message.inviteCode, message.username, message.password)) return;

    // Makes checkAuthRate refuse further password requests from this client until the completion
    // clears it.
    client.hashPending = true;
    std::string displayName = cleanDisplayName(message.displayName);
    if (displayName.empty()) displayName = message.username;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config_.passwordProfile;
    // The first function runs on the pool and touches only its own copies and `result`, not the
    // client or the database. The second finds the client again by id, because the connection may
    // have gone meanwhile and a captured reference would dangle.
    workers_.submit(
        [result, password = message.password, profile] { *result = hashPassword(password, profile); },
        [this, result, id = client.id, username = message.username, displayName] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            // An empty string means that hashing failed. Stored as it is, it would leave an
            // account that onLogin treats as unusable.
            if (result->empty()) return sendError(*client, kRegister, ServerError::Internal);
            storage::CreatedAccount created =
                storage::createAccount(db_, username, *result, displayName, false, clock_());
            if (created.conflict) return sendError(*client, kRegister, ServerError::UsernameTaken);
            if (!created.ok) return storageFailed(*client, kRegister);
            logLine(LogInfo, "compte créé : " + username);
            std::optional<Account> row = storage::findAccountById(db_, created.id);
            if (!row) return storageFailed(*client, kRegister);
            signIn(*client, *row, SessionKind::New, kRegister);
        });
}

void Server::onLogin(Client& client, msg::Login& message) {
    if (!checkAuthRate(client, kLogin)) return;
    bool ok = false;
    std::optional<Account> row = storage::findAccountByName(db_, message.username, &ok);
    if (!ok) return storageFailed(client, kLogin);
    // A locked account is refused before any hashing, and the attempt does not add to its failure
    // count. A lock that ends exactly now is already over.
    if (row && row->locked_until > clock_()) return sendError(client, kLogin, ServerError::TooManyAttempts);
    // Guests and accounts without a password hash are treated like unknown names. All of them are
    // checked against dummyHash_ below, so that a quick answer does not give them away.
    const bool usable = row && !row->guest && !row->password_hash.empty();

    client.hashPending = true;
    auto result = std::make_shared<bool>(false);
    workers_.submit(
        [result, hash = usable ? row->password_hash : dummyHash_, password = message.password, usable] {
            // An unusable account costs a full verification all the same, then fails.
            const bool verified = verifyPassword(hash, password);
            *result = usable && verified;
        },
        [this, result, id = client.id, accountId = usable ? row->id : std::int64_t(0)] {
            Client* client = findClient(id);
            if (client != nullptr) client->hashPending = false;
            // 0 stands for an unknown or unusable account: there is no failure count to raise.
            if (accountId == 0) {
                if (client != nullptr) sendError(*client, kLogin, ServerError::BadCredentials);
                return;
            }
            bool ok = false;
            // Read again because the account may have changed or gone while the hash ran. The new
            // failure count must build on the one stored now, or attempts running side by side
            // would count as one.
            std::optional<Account> current = storage::findAccountById(db_, accountId, &ok);
            if (!ok) {
                if (client != nullptr) return storageFailed(*client, kLogin);
                return noteStorageFailure();
            }
            if (*result) {
                if (client == nullptr) return;
                if (current) {
                    signIn(*client, *current, SessionKind::New, kLogin);
                } else {
                    sendError(*client, kLogin, ServerError::BadCredentials);
                }
                return;
            }
            if (current) {
                // Counted even when the client has gone, so that disconnecting does not reset the count.
                const LoginFailure failure = nextLoginFailure(current->failed_logins, clock_());
                if (!storage::recordLoginFailure(db_, current->id, failure.failedLogins, failure.lockedUntil)) {
                    // A wrong password whose count could not be kept: no answer that lets guessing go on unseen.
                    if (client != nullptr) return storageFailed(*client, kLogin);
                    return noteStorageFailure();
                }
                if (failure.lockedUntil != 0) {
                    logLine(LogWarn, "compte bloqué temporairement : " + current->username);
                }
            }
            if (client != nullptr) sendError(*client, kLogin, ServerError::BadCredentials);
        });
}

void Server::onResumeSession(Client& client, msg::ResumeSession& message) {
    // A resume costs a quarter of an attempt, so four of them take as much as one login. No
    // password is hashed, so the shared bucket and the queue limit are not consulted.
    if (perIpLimits() && !client.ip.empty() && !authIpLimiter_.take(client.ip, serverClock_, 0.25)) {
        return sendError(client, kResume, ServerError::TooManyAttempts);
    }
    TokenDigest digest = hashToken(message.token.data(), message.token.size());
    bool ok = false;
    storage::SessionLookup session = storage::findSession(db_, digest, clock_(), &ok);
    if (!ok) return storageFailed(client, kResume);
    if (!session.found) return sendError(client, kResume, ServerError::SessionExpired);
    std::optional<Account> row = storage::findAccountById(db_, session.accountId, &ok);
    if (!ok) return storageFailed(client, kResume);
    if (!row) return sendError(client, kResume, ServerError::SessionExpired);
    // Token and digest must be in place before signIn, which for an existing session extends it by
    // tokenHash and sends sessionToken back.
    client.sessionToken = message.token;
    client.tokenHash.assign(digest.begin(), digest.end());
    signIn(client, *row, SessionKind::Existing, kResume);
}

void Server::onGuestLogin(Client& client, msg::GuestLogin& message) {
    if (!config_.allowGuests) return sendError(client, kGuest, ServerError::RegistrationClosed);
    const std::string name = cleanDisplayName(message.displayName);
    if (name.empty()) return sendError(client, kGuest, ServerError::InvalidName);
    if (!checkAuthRate(client, kGuest)) return;
    storage::CreatedAccount created;
    // A generated name that is taken is drawn again; any other failure ends the attempts.
    for (int attempt = 0; attempt < 5 && !created.ok && (attempt == 0 || created.conflict); ++attempt) {
        // Until an upgrade, the empty password hash keeps onLogin from accepting this account, so
        // the guest gets back in by resuming the session. Five conflicts in a row end in
        // storageFailed.
        created = storage::createAccount(db_, guestUsername(), "", name, true, clock_());
    }
    if (!created.ok) return storageFailed(client, kGuest);
    std::optional<Account> row = storage::findAccountById(db_, created.id);
    if (!row) return storageFailed(client, kGuest);
    signIn(client, *row, SessionKind::New, kGuest);
}

void Server::onLogout(Client& client) {
    // Comes before the digest is cleared below, since the session is deleted by it. A client
    // without a digest has nothing to delete, which counts as success.
    const bool deleted = client.tokenHash.empty() || storage::deleteSession(db_, client.tokenHash);
    releaseHostedRoom(client);
    client.signedIn = false;
    client.joinedRooms.clear();
    client.tokenHash.clear();
    client.sessionToken.fill(0);
    // Signed out here either way; a session the storage still holds is no success to report.
    if (!deleted) return storageFailed(client, kLogout);
    send(client, msg::Ok{kLogout});
}

void Server::onUpgrade(Client& client, msg::UpgradeGuest& message) {
    if (!client.guest) return sendError(client, kUpgrade, ServerError::AlreadyAuthenticated);
    if (!newAccountAllowed(client, kUpgrade, message.inviteCode, message.username, message.password)) return;

    client.hashPending = true;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config_.passwordProfile;
    workers_.submit(
        [result, password = message.password, profile] { *result = hashPassword(password, profile); },
        [this, result, id = client.id, username = message.username, accountId = client.accountId] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, kUpgrade, ServerError::Internal);
            // The name may have been taken since newAccountAllowed looked it up; a status other
            // than Done or Failed is answered that way.
            const storage::WriteStatus upgraded = storage::upgradeGuest(db_, accountId, username, *result);
            if (upgraded == storage::WriteStatus::Failed) return storageFailed(*client, kUpgrade);
            if (upgraded != storage::WriteStatus::Done) return sendError(*client, kUpgrade, ServerError::UsernameTaken);
            logLine(LogInfo, "compte invité converti : " + username);
            std::optional<Account> row = storage::findAccountById(db_, accountId);
            if (!row) return storageFailed(*client, kUpgrade);
            // The guest's session lives on with the same token and digest. The row was read after
            // the upgrade, so the new expiry follows the account's present state.
            signIn(*client, *row, SessionKind::Existing, kUpgrade);
        });
}

void Server::onChangePassword(Client& client, msg::ChangePassword& message) {
    if (client.guest) return sendError(client, kChangePassword, ServerError::GuestForbidden);
    if (!net::srv::isValidPassword(message.newPassword)) {
        return sendError(client, kChangePassword, ServerError::InvalidPassword);
    }
    // No `ok` is passed here, so a missing account and a failed read both end in storageFailed.
    std::optional<Account> row = storage::findAccountById(db_, client.accountId);
    if (!row) return storageFailed(client, kChangePassword);
    if (!checkAuthRate(client, kChangePassword)) return;

    client.hashPending = true;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config_.passwordProfile;
    workers_.submit(
        [result, hash = row->password_hash, current = message.currentPassword, fresh = message.newPassword,
         profile] {
            // The new password is hashed only if the current one is right; otherwise the result
            // stays empty and the completion answers BadCredentials.
            if (verifyPassword(hash, current)) *result = hashPassword(fresh, profile);
        },
        [this, result, id = client.id, accountId = client.accountId] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, kChangePassword, ServerError::BadCredentials);
            if (!storage::setPasswordHash(db_, accountId, *result)) return storageFailed(*client, kChangePassword);
            const bool sessionsEnded = storage::deleteOtherSessions(db_, accountId, client->tokenHash);
            // Runs even if the stored sessions could not be deleted: the new password already
            // stands, and the open connections can still be ended. The storage failure is reported
            // only afterwards.
            endOtherSignIns(accountId, client->tokenHash, client->id);
            if (!sessionsEnded) return storageFailed(*client, kChangePassword);
            send(*client, msg::Ok{kChangePassword});
        });
}

void Server::endOtherSignIns(std::int64_t accountId, const std::vector<std::uint8_t>& keepDigest,
                             std::uint32_t keepClient) {
    // A session that ended with the password change must not live on in a connection that still
    // holds it: such clients are closed, as if their token had been refused.
    for (auto& entry : clients_) {
        Client& other = *entry.second;
        if (other.id == keepClient || !other.signedIn || other.accountId != accountId) continue;
        // Another connection on the same session that changed the password stays open, as that
        // session is the one being kept.
        if (other.tokenHash == keepDigest) continue;
        // The entry must not be erased from clients_ at this point, since the loop is still
        // walking the container.
        closeLater(other);
    }
}

void Server::onUpdateProfile(Client& client, msg::UpdateProfile& message) {
    const std::string name = cleanDisplayName(message.displayName);
    // Colors go up to 5 and avatars up to 11; a value beyond that gets the same InvalidName as a
    // name left empty by cleaning.
    if (name.empty() || message.color > 5 || message.avatar > 11) {
        return sendError(client, kUpdateProfile, ServerError::InvalidName);
    }
    if (!storage::updateProfile(db_, client.accountId, name, message.color, message.avatar)) {
        return storageFailed(client, kUpdateProfile);
    }
    // Changed only once the write has succeeded, so the connection does not carry a name that
    // storage does not hold.
    client.displayName = name;
    std::optional<Account> row = storage::findAccountById(db_, client.accountId);
    bool read = false;
    net::srv::AccountProfile profile;
    if (row) profile = buildProfile(db_, *row, &read);
    if (!read) return storageFailed(client, kUpdateProfile);
    send(client, msg::Profile{std::move(profile)});
}

void Server::onGetProfile(Client& client, msg::GetProfile& message) {
    bool ok = false;
    // An empty username asks for the client's own account.
    std::optional<Account> row = message.username.empty() ? storage::findAccountById(db_, client.accountId, &ok)
                                                          : storage::findAccountByName(db_, message.username, &ok);
    if (!ok) return storageFailed(client, kGetProfile);
    if (!row) return sendError(client, kGetProfile, ServerError::InvalidUsername);
    net::srv::AccountProfile profile = buildProfile(db_, *row, &ok);
    if (!ok) return storageFailed(client, kGetProfile);
    send(client, msg::Profile{std::move(profile)});
}

void Server::onGetLeaderboard(Client& client) {
    bool ok = false;
    std::vector<net::srv::LeaderboardEntry> entries = storage::leaderboard(db_, 100, &ok);
    // Tells a failed read from a leaderboard that is merely empty, which is sent as it is.
    if (!ok) return storageFailed(client, kGetLeaderboard);
    send(client, msg::Leaderboard{std::move(entries)});
}

}  // namespace pelmora::server
