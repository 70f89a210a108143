// The account requests of the server object: register, login, session resume, guests and their
// upgrade, logout, password change, profiles and the leaderboard, with the sign-in rate limits and
// the lock-out. Password work runs on the worker pool; its completion finishes the request.
#include <algorithm>
#include <memory>

#include "server/log.hpp"
#include "server/password.hpp"
#include "server/server.hpp"
#include "server/storage_stats.hpp"

namespace pelmora::server {

namespace msg = net::srv::msg;
using net::ServerError;

namespace {

// A username reserved for generated guest accounts: a byte comparison, so "Guest-" is not one.
bool hasGuestPrefix(const std::string& username) {
    return username.size() > 5 && username.compare(0, 6, "guest-") == 0;
}

std::string guestUsername() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint8_t bytes[5];
    randomBytes(bytes, sizeof bytes);
    std::string name = "guest-";
    for (std::uint8_t byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 0x0F];
    }
    return name;
}

}  // namespace

bool Server::checkAuthRate(Client& client, std::uint16_t tag) {
    bool admitted = !client.hashPending;
    if (admitted && perIpLimits() && !client.ip.empty()) admitted = authIpLimiter.take(client.ip, serverClock, 1);
    if (admitted) admitted = authBucket.take(serverClock, 1);
    if (admitted) admitted = workers.pending() < std::size_t(std::max(0, config.maxPendingHashes));
    if (!admitted) sendError(client, tag, ServerError::TooManyAttempts);
    return admitted;
}

bool Server::registrationAllowed(const std::string& inviteCode) const {
    if (!config.allowRegistration) return false;
    if (config.inviteCode.empty()) return true;
    return constantTimeEquals(std::string_view(inviteCode), std::string_view(config.inviteCode));
}

void Server::signIn(Client& client, const Account& row, SessionKind kind) {
    const std::int64_t now = clock();
    client.signedIn = true;
    client.accountId = row.id;
    client.guest = row.guest;
    client.username = row.username;
    client.displayName = row.display_name;
    const std::int64_t days = row.guest ? config.guestDays : config.sessionDays;
    const std::int64_t expiry = now + days * 86400;
    if (kind == SessionKind::New) {
        randomBytes(client.sessionToken.data(), client.sessionToken.size());
        TokenDigest digest = hashToken(client.sessionToken.data(), client.sessionToken.size());
        client.tokenHash.assign(digest.begin(), digest.end());
        storage::createSession(db, client.tokenHash, row.id, now, expiry);
    } else {
        storage::extendSession(db, client.tokenHash, expiry);
    }
    storage::recordLoginSuccess(db, row.id, now);
    send(client, msg::SignedIn{buildProfile(db, row), client.sessionToken});
}

void Server::onRegister(Client& client, msg::Register& message) {
    if (!registrationAllowed(message.inviteCode)) return sendError(client, 1, ServerError::RegistrationClosed);
    if (!net::srv::isValidUsername(message.username) || hasGuestPrefix(message.username)) {
        return sendError(client, 1, ServerError::InvalidUsername);
    }
    if (!net::srv::isValidPassword(message.password)) return sendError(client, 1, ServerError::InvalidPassword);
    if (storage::findAccountByName(db, message.username)) return sendError(client, 1, ServerError::UsernameTaken);
    if (!checkAuthRate(client, 1)) return;

    client.hashPending = true;
    std::string displayName = cleanDisplayName(message.displayName);
    if (displayName.empty()) displayName = message.username;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config.passwordProfile;
    workers.submit(
        [result, password = message.password, profile] { *result = hashPassword(password, profile); },
        [this, result, id = client.id, username = message.username, displayName] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, 1, ServerError::Internal);
            storage::CreatedAccount created = storage::createAccount(db, username, *result, displayName, false, clock());
            if (!created.ok) return sendError(*client, 1, ServerError::UsernameTaken);
            logLine(LogInfo, "compte créé : " + username);
            if (std::optional<Account> row = storage::findAccountById(db, created.id)) {
                signIn(*client, *row, SessionKind::New);
            }
        });
}

void Server::onLogin(Client& client, msg::Login& message) {
    if (!checkAuthRate(client, 2)) return;
    std::optional<Account> row = storage::findAccountByName(db, message.username);
    if (row && row->locked_until > clock()) return sendError(client, 2, ServerError::TooManyAttempts);
    const bool usable = row && !row->guest && !row->password_hash.empty();

    client.hashPending = true;
    auto result = std::make_shared<bool>(false);
    workers.submit(
        [result, hash = usable ? row->password_hash : dummyHash, password = message.password, usable] {
            // An unusable account costs a full verification all the same, then fails.
            const bool verified = verifyPassword(hash, password);
            *result = usable && verified;
        },
        [this, result, id = client.id, accountId = usable ? row->id : std::int64_t(0)] {
            Client* client = findClient(id);
            if (client != nullptr) client->hashPending = false;
            if (accountId == 0) {
                if (client != nullptr) sendError(*client, 2, ServerError::BadCredentials);
                return;
            }
            std::optional<Account> current = storage::findAccountById(db, accountId);
            if (*result) {
                if (client == nullptr) return;
                if (current) {
                    signIn(*client, *current, SessionKind::New);
                } else {
                    sendError(*client, 2, ServerError::BadCredentials);
                }
                return;
            }
            if (current) {
                // Counted even when the client has gone, so that disconnecting does not reset the count.
                const LoginFailure failure = nextLoginFailure(current->failed_logins, clock());
                storage::recordLoginFailure(db, current->id, failure.failedLogins, failure.lockedUntil);
                if (failure.lockedUntil != 0) {
                    logLine(LogWarn, "compte bloqué temporairement : " + current->username);
                }
            }
            if (client != nullptr) sendError(*client, 2, ServerError::BadCredentials);
        });
}

void Server::onResumeSession(Client& client, msg::ResumeSession& message) {
    if (perIpLimits() && !client.ip.empty() && !authIpLimiter.take(client.ip, serverClock, 0.25)) {
        return sendError(client, 3, ServerError::TooManyAttempts);
    }
    TokenDigest digest = hashToken(message.token.data(), message.token.size());
    storage::SessionLookup session = storage::findSession(db, digest, clock());
    if (!session.found) return sendError(client, 3, ServerError::SessionExpired);
    std::optional<Account> row = storage::findAccountById(db, session.accountId);
    if (!row) return sendError(client, 3, ServerError::SessionExpired);
    client.sessionToken = message.token;
    client.tokenHash.assign(digest.begin(), digest.end());
    signIn(client, *row, SessionKind::Existing);
}

void Server::onGuestLogin(Client& client, msg::GuestLogin& message) {
    if (!config.allowGuests) return sendError(client, 4, ServerError::RegistrationClosed);
    const std::string name = cleanDisplayName(message.displayName);
    if (name.empty()) return sendError(client, 4, ServerError::InvalidName);
    if (!checkAuthRate(client, 4)) return;
    storage::CreatedAccount created;
    for (int attempt = 0; attempt < 5 && !created.ok; ++attempt) {
        created = storage::createAccount(db, guestUsername(), "", name, true, clock());
    }
    if (!created.ok) return sendError(client, 4, ServerError::Internal);
    std::optional<Account> row = storage::findAccountById(db, created.id);
    if (!row) return sendError(client, 4, ServerError::Internal);
    signIn(client, *row, SessionKind::New);
}

void Server::onLogout(Client& client) {
    if (!client.tokenHash.empty()) storage::deleteSession(db, client.tokenHash);
    releaseHostedRoom(client);
    client.signedIn = false;
    client.joinedRooms.clear();
    client.tokenHash.clear();
    client.sessionToken.fill(0);
    send(client, msg::Ok{5});
}

void Server::onUpgrade(Client& client, msg::UpgradeGuest& message) {
    if (!client.guest) return sendError(client, 6, ServerError::AlreadyAuthenticated);
    if (!registrationAllowed(message.inviteCode)) return sendError(client, 6, ServerError::RegistrationClosed);
    if (!net::srv::isValidUsername(message.username) || hasGuestPrefix(message.username)) {
        return sendError(client, 6, ServerError::InvalidUsername);
    }
    if (!net::srv::isValidPassword(message.password)) return sendError(client, 6, ServerError::InvalidPassword);
    if (storage::findAccountByName(db, message.username)) return sendError(client, 6, ServerError::UsernameTaken);
    if (!checkAuthRate(client, 6)) return;

    client.hashPending = true;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config.passwordProfile;
    workers.submit(
        [result, password = message.password, profile] { *result = hashPassword(password, profile); },
        [this, result, id = client.id, username = message.username, accountId = client.accountId] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, 6, ServerError::Internal);
            if (!storage::upgradeGuest(db, accountId, username, *result)) {
                return sendError(*client, 6, ServerError::UsernameTaken);
            }
            logLine(LogInfo, "compte invité converti : " + username);
            if (std::optional<Account> row = storage::findAccountById(db, accountId)) {
                signIn(*client, *row, SessionKind::Existing);
            }
        });
}

void Server::onChangePassword(Client& client, msg::ChangePassword& message) {
    if (client.guest) return sendError(client, 7, ServerError::GuestForbidden);
    if (!net::srv::isValidPassword(message.newPassword)) return sendError(client, 7, ServerError::InvalidPassword);
    std::optional<Account> row = storage::findAccountById(db, client.accountId);
    if (!row) return sendError(client, 7, ServerError::Internal);
    if (!checkAuthRate(client, 7)) return;

    client.hashPending = true;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config.passwordProfile;
    workers.submit(
        [result, hash = row->password_hash, current = message.currentPassword, fresh = message.newPassword,
         profile] {
            if (verifyPassword(hash, current)) *result = hashPassword(fresh, profile);
        },
        [this, result, id = client.id, accountId = client.accountId] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, 7, ServerError::BadCredentials);
            storage::setPasswordHash(db, accountId, *result);
            storage::deleteOtherSessions(db, accountId, client->tokenHash);
            endOtherSignIns(accountId, client->tokenHash, client->id);
            send(*client, msg::Ok{7});
        });
}

void Server::endOtherSignIns(std::int64_t accountId, const std::vector<std::uint8_t>& keepDigest,
                             std::uint32_t keepClient) {
    // A session that ended with the password change must not live on in a connection that still
    // holds it: such clients are closed, as if their token had been refused.
    for (auto& entry : clients) {
        Client& other = *entry.second;
        if (other.id == keepClient || !other.signedIn || other.accountId != accountId) continue;
        if (other.tokenHash == keepDigest) continue;
        closeLater(other);
    }
}

void Server::onUpdateProfile(Client& client, msg::UpdateProfile& message) {
    const std::string name = cleanDisplayName(message.displayName);
    if (name.empty() || message.color > 5 || message.avatar > 11) {
        return sendError(client, 8, ServerError::InvalidName);
    }
    storage::updateProfile(db, client.accountId, name, message.color, message.avatar);
    client.displayName = name;
    if (std::optional<Account> row = storage::findAccountById(db, client.accountId)) {
        send(client, msg::Profile{buildProfile(db, *row)});
    }
}

void Server::onGetProfile(Client& client, msg::GetProfile& message) {
    std::optional<Account> row = message.username.empty() ? storage::findAccountById(db, client.accountId)
                                                          : storage::findAccountByName(db, message.username);
    if (!row) return sendError(client, 9, ServerError::InvalidUsername);
    send(client, msg::Profile{buildProfile(db, *row)});
}

void Server::onGetLeaderboard(Client& client) {
    send(client, msg::Leaderboard{storage::leaderboard(db, 100)});
}

}  // namespace pelmora::server
