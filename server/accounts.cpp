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
    if (admitted && perIpLimits() && !client.ip.empty()) admitted = authIpLimiter_.take(client.ip, serverClock_, 1);
    if (admitted) admitted = authBucket_.take(serverClock_, 1);
    if (admitted) admitted = workers_.pending() < std::size_t(std::max(0, config_.maxPendingHashes));
    if (!admitted) sendError(client, tag, ServerError::TooManyAttempts);
    return admitted;
}

bool Server::registrationAllowed(const std::string& inviteCode) const {
    if (!config_.allowRegistration) return false;
    if (config_.inviteCode.empty()) return true;
    return constantTimeEquals(std::string_view(inviteCode), std::string_view(config_.inviteCode));
}

void Server::signIn(Client& client, const Account& row, SessionKind kind) {
    const std::int64_t now = clock_();
    client.signedIn = true;
    client.accountId = row.id;
    client.guest = row.guest;
    client.username = row.username;
    client.displayName = row.display_name;
    const std::int64_t days = row.guest ? config_.guestDays : config_.sessionDays;
    const std::int64_t expiry = now + days * 86400;
    if (kind == SessionKind::New) {
        randomBytes(client.sessionToken.data(), client.sessionToken.size());
        TokenDigest digest = hashToken(client.sessionToken.data(), client.sessionToken.size());
        client.tokenHash.assign(digest.begin(), digest.end());
        storage::createSession(db_, client.tokenHash, row.id, now, expiry);
    } else {
        storage::extendSession(db_, client.tokenHash, expiry);
    }
    storage::recordLoginSuccess(db_, row.id, now);
    send(client, msg::SignedIn{buildProfile(db_, row), client.sessionToken});
}

void Server::onRegister(Client& client, msg::Register& message) {
    if (!registrationAllowed(message.inviteCode)) return sendError(client, net::srv::tagOf<msg::Register>, ServerError::RegistrationClosed);
    if (!net::srv::isValidUsername(message.username) || hasGuestPrefix(message.username)) {
        return sendError(client, net::srv::tagOf<msg::Register>, ServerError::InvalidUsername);
    }
    if (!net::srv::isValidPassword(message.password)) return sendError(client, net::srv::tagOf<msg::Register>, ServerError::InvalidPassword);
    if (storage::findAccountByName(db_, message.username)) return sendError(client, net::srv::tagOf<msg::Register>, ServerError::UsernameTaken);
    if (!checkAuthRate(client, net::srv::tagOf<msg::Register>)) return;

    client.hashPending = true;
    std::string displayName = cleanDisplayName(message.displayName);
    if (displayName.empty()) displayName = message.username;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config_.passwordProfile;
    workers_.submit(
        [result, password = message.password, profile] { *result = hashPassword(password, profile); },
        [this, result, id = client.id, username = message.username, displayName] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, net::srv::tagOf<msg::Register>, ServerError::Internal);
            storage::CreatedAccount created = storage::createAccount(db_, username, *result, displayName, false, clock_());
            if (!created.ok) return sendError(*client, net::srv::tagOf<msg::Register>, ServerError::UsernameTaken);
            logLine(LogInfo, "compte créé : " + username);
            if (std::optional<Account> row = storage::findAccountById(db_, created.id)) {
                signIn(*client, *row, SessionKind::New);
            }
        });
}

void Server::onLogin(Client& client, msg::Login& message) {
    if (!checkAuthRate(client, net::srv::tagOf<msg::Login>)) return;
    std::optional<Account> row = storage::findAccountByName(db_, message.username);
    if (row && row->locked_until > clock_()) return sendError(client, net::srv::tagOf<msg::Login>, ServerError::TooManyAttempts);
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
            if (accountId == 0) {
                if (client != nullptr) sendError(*client, net::srv::tagOf<msg::Login>, ServerError::BadCredentials);
                return;
            }
            std::optional<Account> current = storage::findAccountById(db_, accountId);
            if (*result) {
                if (client == nullptr) return;
                if (current) {
                    signIn(*client, *current, SessionKind::New);
                } else {
                    sendError(*client, net::srv::tagOf<msg::Login>, ServerError::BadCredentials);
                }
                return;
            }
            if (current) {
                // Counted even when the client has gone, so that disconnecting does not reset the count.
                const LoginFailure failure = nextLoginFailure(current->failed_logins, clock_());
                storage::recordLoginFailure(db_, current->id, failure.failedLogins, failure.lockedUntil);
                if (failure.lockedUntil != 0) {
                    logLine(LogWarn, "compte bloqué temporairement : " + current->username);
                }
            }
            if (client != nullptr) sendError(*client, net::srv::tagOf<msg::Login>, ServerError::BadCredentials);
        });
}

void Server::onResumeSession(Client& client, msg::ResumeSession& message) {
    if (perIpLimits() && !client.ip.empty() && !authIpLimiter_.take(client.ip, serverClock_, 0.25)) {
        return sendError(client, net::srv::tagOf<msg::ResumeSession>, ServerError::TooManyAttempts);
    }
    TokenDigest digest = hashToken(message.token.data(), message.token.size());
    storage::SessionLookup session = storage::findSession(db_, digest, clock_());
    if (!session.found) return sendError(client, net::srv::tagOf<msg::ResumeSession>, ServerError::SessionExpired);
    std::optional<Account> row = storage::findAccountById(db_, session.accountId);
    if (!row) return sendError(client, net::srv::tagOf<msg::ResumeSession>, ServerError::SessionExpired);
    client.sessionToken = message.token;
    client.tokenHash.assign(digest.begin(), digest.end());
    signIn(client, *row, SessionKind::Existing);
}

void Server::onGuestLogin(Client& client, msg::GuestLogin& message) {
    if (!config_.allowGuests) return sendError(client, net::srv::tagOf<msg::GuestLogin>, ServerError::RegistrationClosed);
    const std::string name = cleanDisplayName(message.displayName);
    if (name.empty()) return sendError(client, net::srv::tagOf<msg::GuestLogin>, ServerError::InvalidName);
    if (!checkAuthRate(client, net::srv::tagOf<msg::GuestLogin>)) return;
    storage::CreatedAccount created;
    for (int attempt = 0; attempt < 5 && !created.ok; ++attempt) {
        created = storage::createAccount(db_, guestUsername(), "", name, true, clock_());
    }
    if (!created.ok) return sendError(client, net::srv::tagOf<msg::GuestLogin>, ServerError::Internal);
    std::optional<Account> row = storage::findAccountById(db_, created.id);
    if (!row) return sendError(client, net::srv::tagOf<msg::GuestLogin>, ServerError::Internal);
    signIn(client, *row, SessionKind::New);
}

void Server::onLogout(Client& client) {
    if (!client.tokenHash.empty()) storage::deleteSession(db_, client.tokenHash);
    releaseHostedRoom(client);
    client.signedIn = false;
    client.joinedRooms.clear();
    client.tokenHash.clear();
    client.sessionToken.fill(0);
    send(client, msg::Ok{5});
}

void Server::onUpgrade(Client& client, msg::UpgradeGuest& message) {
    if (!client.guest) return sendError(client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::AlreadyAuthenticated);
    if (!registrationAllowed(message.inviteCode)) return sendError(client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::RegistrationClosed);
    if (!net::srv::isValidUsername(message.username) || hasGuestPrefix(message.username)) {
        return sendError(client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::InvalidUsername);
    }
    if (!net::srv::isValidPassword(message.password)) return sendError(client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::InvalidPassword);
    if (storage::findAccountByName(db_, message.username)) return sendError(client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::UsernameTaken);
    if (!checkAuthRate(client, net::srv::tagOf<msg::UpgradeGuest>)) return;

    client.hashPending = true;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config_.passwordProfile;
    workers_.submit(
        [result, password = message.password, profile] { *result = hashPassword(password, profile); },
        [this, result, id = client.id, username = message.username, accountId = client.accountId] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::Internal);
            if (!storage::upgradeGuest(db_, accountId, username, *result)) {
                return sendError(*client, net::srv::tagOf<msg::UpgradeGuest>, ServerError::UsernameTaken);
            }
            logLine(LogInfo, "compte invité converti : " + username);
            if (std::optional<Account> row = storage::findAccountById(db_, accountId)) {
                signIn(*client, *row, SessionKind::Existing);
            }
        });
}

void Server::onChangePassword(Client& client, msg::ChangePassword& message) {
    if (client.guest) return sendError(client, net::srv::tagOf<msg::ChangePassword>, ServerError::GuestForbidden);
    if (!net::srv::isValidPassword(message.newPassword)) return sendError(client, net::srv::tagOf<msg::ChangePassword>, ServerError::InvalidPassword);
    std::optional<Account> row = storage::findAccountById(db_, client.accountId);
    if (!row) return sendError(client, net::srv::tagOf<msg::ChangePassword>, ServerError::Internal);
    if (!checkAuthRate(client, net::srv::tagOf<msg::ChangePassword>)) return;

    client.hashPending = true;
    auto result = std::make_shared<std::string>();
    const PasswordProfile profile = config_.passwordProfile;
    workers_.submit(
        [result, hash = row->password_hash, current = message.currentPassword, fresh = message.newPassword,
         profile] {
            if (verifyPassword(hash, current)) *result = hashPassword(fresh, profile);
        },
        [this, result, id = client.id, accountId = client.accountId] {
            Client* client = findClient(id);
            if (client == nullptr) return;
            client->hashPending = false;
            if (result->empty()) return sendError(*client, net::srv::tagOf<msg::ChangePassword>, ServerError::BadCredentials);
            storage::setPasswordHash(db_, accountId, *result);
            storage::deleteOtherSessions(db_, accountId, client->tokenHash);
            endOtherSignIns(accountId, client->tokenHash, client->id);
            send(*client, msg::Ok{7});
        });
}

void Server::endOtherSignIns(std::int64_t accountId, const std::vector<std::uint8_t>& keepDigest,
                             std::uint32_t keepClient) {
    // A session that ended with the password change must not live on in a connection that still
    // holds it: such clients are closed, as if their token had been refused.
    for (auto& entry : clients_) {
        Client& other = *entry.second;
        if (other.id == keepClient || !other.signedIn || other.accountId != accountId) continue;
        if (other.tokenHash == keepDigest) continue;
        closeLater(other);
    }
}

void Server::onUpdateProfile(Client& client, msg::UpdateProfile& message) {
    const std::string name = cleanDisplayName(message.displayName);
    if (name.empty() || message.color > 5 || message.avatar > 11) {
        return sendError(client, net::srv::tagOf<msg::UpdateProfile>, ServerError::InvalidName);
    }
    storage::updateProfile(db_, client.accountId, name, message.color, message.avatar);
    client.displayName = name;
    if (std::optional<Account> row = storage::findAccountById(db_, client.accountId)) {
        send(client, msg::Profile{buildProfile(db_, *row)});
    }
}

void Server::onGetProfile(Client& client, msg::GetProfile& message) {
    std::optional<Account> row = message.username.empty() ? storage::findAccountById(db_, client.accountId)
                                                          : storage::findAccountByName(db_, message.username);
    if (!row) return sendError(client, net::srv::tagOf<msg::GetProfile>, ServerError::InvalidUsername);
    send(client, msg::Profile{buildProfile(db_, *row)});
}

void Server::onGetLeaderboard(Client& client) {
    send(client, msg::Leaderboard{storage::leaderboard(db_, 100)});
}

}  // namespace pelmora::server
