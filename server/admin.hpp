// The administrative actions --backup-now and --reset-password, run against the database without
// starting the server.
#pragma once

#include <string>

#include "server/config.hpp"
#include "server/database.hpp"

namespace pelmora::server {

int backupNow(const ServerConfig& config, Db& db);
// Prints the new password on standard output; every session of the account ends.
int resetPassword(const ServerConfig& config, Db& db, const std::string& username);

// 14 characters, each drawn from a random byte over a 54-character alphabet without look-alikes.
std::string randomPassword();

}  // namespace pelmora::server
