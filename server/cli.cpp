// The pelmora-server command line and the modes that need nothing beyond the configuration.
#include "server/cli.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "server/log.hpp"

namespace pelmora::server {

namespace {

// Turns the command line into one action and carries it out or hands it on. parseCommandLine picks
// the configuration path and the action without reading the file; runServerProgram then answers
// usage and --version at once, loads the configuration, and handles the modes that need it.
// Serving, --backup-now and --reset-password all go to modes.startUp. The environment and the
// modes come in as function objects, any of which may be empty, and processEnvironment supplies
// the real process ones.
void writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::string usageText() {
    return "Utilisation : pelmora-server [--config FICHIER] [ACTION]\n"
           "  --config FICHIER     configuration INI (défaut : $PELMORA_CONFIG, sinon /data/server.ini s'il "
           "existe)\n"
           "Actions (sinon le serveur démarre) :\n"
           "  --print-config       affiche la configuration effective\n"
           "  --healthcheck        vérifie qu'un serveur local répond (code de sortie 0 si oui)\n"
           "  --backup-now         sauvegarde immédiate de la base\n"
           "  --reset-password PSEUDO  nouveau mot de passe aléatoire (affiché), sessions fermées\n"
           "  --version\n";
}

CommandLineParse parseCommandLine(const std::vector<std::string>& args, const ProgramEnvironment& environment) {
    CommandLineParse parse;
    CommandLine& line = parse.line;
    // PELMORA_CONFIG counts when set, even to an empty text; only then is the default file skipped.
    std::optional<std::string> fromEnv = environment.env ? environment.env("PELMORA_CONFIG") : std::nullopt;
    if (fromEnv) {
        line.configPath = *fromEnv;
    } else if (environment.pathExists && environment.pathExists(kDefaultConfigPath)) {
        line.configPath = kDefaultConfigPath;
    }

    // Called with the argument that stopped the parse. Only a request for help exits with success;
    // an unknown argument or a missing value prints the same text with the usage code.
    auto usage = [&parse](const std::string& cause) {
        parse.usage = true;
        parse.usageExitCode = (cause == "--help" || cause == "-h") ? kExitSuccess : kExitUsage;
        return parse;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--config") {
            if (i + 1 >= args.size()) return usage(arg);
            // Overrides the path from the environment or the default, and the last --config wins.
            // The next argument is taken as it stands, so "--config --version" names a file called
            // --version.
            line.configPath = args[++i];
        } else if (arg == "--print-config" || arg == "--healthcheck" || arg == "--backup-now" ||
                   arg == "--version") {
            // One action is kept: a later one replaces an earlier one without an error.
            line.action = arg;
        } else if (arg == "--reset-password") {
            if (i + 1 >= args.size()) return usage(arg);
            line.action = arg;
            line.accountName = args[++i];
        } else {
            return usage(arg);
        }
    }
    return parse;
}

int runServerProgram(const std::vector<std::string>& args, const ProgramEnvironment& environment,
                     const ServerModes& modes) {
    CommandLineParse parse = parseCommandLine(args, environment);
    if (parse.usage) {
        writeOut(usageText());
        return parse.usageExitCode;
    }
    const CommandLine& line = parse.line;
    // Answered before the configuration is loaded, so a missing or broken file cannot prevent it.
    if (line.action == "--version") {
        char text[128];
        int size = std::snprintf(text, sizeof text, "%s-server %s (protocole %d)\n", kProductWord, kVersionText,
                                 kProtocolNumber);
        writeOut(std::string(text, size > 0 ? std::size_t(size) : 0));
        return kExitSuccess;
    }

    // The environment lookup goes along with the path, so the loader can consult variables too.
    ConfigResult loaded = loadServerConfig(line.configPath, environment.env);
    if (!loaded.ok()) {
        logLine(LogError, "configuration : " + loaded.error);
        return kExitUsage;
    }
    // The configuration is moved out only after the check above, since a failed load has none to
    // give.
    ServerConfig config = std::move(*loaded.config);

    if (line.action == "--print-config") {
        writeOut(printServerConfig(config));
        return kExitSuccess;
    }
    if (line.action == "--healthcheck") {
        // An empty function object would throw when called, so a mode that was not supplied ends
        // with a logged failure instead.
        if (!modes.healthcheck) {
            logLine(LogError, "mode non disponible dans cette version : --healthcheck");
            return kExitFailure;
        }
        return modes.healthcheck(config);
    }
    if (!modes.startUp) {
        // Plain serving has an empty action, so the message needs a word of its own for it.
        logLine(LogError, "mode non disponible dans cette version : " +
                              (line.action.empty() ? std::string("serveur") : line.action));
        return kExitFailure;
    }
    return modes.startUp(line, std::move(config));
}

ProgramEnvironment processEnvironment() {
    ProgramEnvironment environment;
    environment.env = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        // An unset variable and an empty one must stay distinct, because parseCommandLine lets an
        // empty PELMORA_CONFIG suppress the default file.
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    environment.pathExists = [](const std::string& path) {
        struct stat info {};
        // lstat looks at the entry itself, so a dangling link at the default path counts as
        // present and is passed on as the configuration path rather than skipped in silence.
        return ::lstat(path.c_str(), &info) == 0;
    };
    return environment;
}

}  // namespace pelmora::server
