// URL-scheme registration on a freedesktop system: a desktop entry in the user's applications folder,
// made the scheme's default handler with xdg-mime. The command is started without a shell, so no
// argument is ever parsed as shell syntax.
#include "platform/posix/services_internal.hpp"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

// Makes a program the user's handler of a URL scheme: registerUrlScheme picks the applications
// folder, writes the desktop entry there and has xdg-mime make it the default. The entry must be
// on disk before the command runs, because the command is given only its file name. The child
// process gets this process's environment, and so the same HOME and XDG variables that chose the
// folder.
extern char** environ;

namespace pelmora::platform {

std::string desktopEntryText(std::string_view scheme, std::string_view displayName, std::string_view executable) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + std::string(displayName) + "\n";
    // The quotes keep a path with spaces together as one argument; the launcher puts the opened
    // URL in place of %u.
    text += "Exec=\"" + std::string(executable) + "\" %u\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "MimeType=x-scheme-handler/" + std::string(scheme) + ";\n";
    return text;
}

// Programs with different display names get separate entries for the same scheme: tarvo and
// Pelmora give tarvo-handler-Pelmora.desktop.
std::string desktopEntryFileName(std::string_view scheme, std::string_view displayName) {
    return std::string(scheme) + "-handler-" + std::string(displayName) + ".desktop";
}

namespace {

// Runs xdg-mime with its output and errors discarded; true when it exited with 0.
bool runXdgMime(const std::string& fileName, std::string_view scheme) {
    // The argument array needs pointers to writable characters, so each argument is held in a
    // local string that lives until the call is over.
    std::string program = "xdg-mime";
    std::string verb = "default";
    std::string name = fileName;
    std::string mimeType = "x-scheme-handler/" + std::string(scheme);
    char* argv[] = {program.data(), verb.data(), name.data(), mimeType.data(), nullptr};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Searches PATH for the program. A failure comes back as the returned error number, not
    // through errno.
    const int started = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;

    int status = 0;
    // A signal can interrupt the wait before the child has ended; waiting again collects its
    // status.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // WEXITSTATUS has a meaning only for a child that exited by itself, so a child killed by a
    // signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool registerUrlScheme(std::string_view scheme, std::string_view displayName, std::string_view executable) {
    if (executable.empty()) return false;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A variable that is set but empty counts as unset, and HOME is used instead.
    if (dataHome != nullptr && *dataHome != '\0') {
        base = dataHome;
    } else if (home != nullptr) {
        base = std::string(home) + "/.local/share";
    } else {
        return false;
    }

    const std::filesystem::path folder = std::filesystem::path(base) / "applications";
    std::error_code ignored;
    // The error can be ignored, because opening the file below fails when the folder is missing.
    std::filesystem::create_directories(folder, ignored);
    const std::string fileName = desktopEntryFileName(scheme, displayName);
    const std::filesystem::path file = folder / fileName;
    const std::string entry = desktopEntryText(scheme, displayName, executable);

    {
        std::ifstream existing(file, std::ios::binary);
        if (existing) {
            const std::string content((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
            if (content == entry) return true;
        }
    }
    {
        // The enclosing block closes the stream, and so writes out the text, before xdg-mime is
        // started.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << entry;
    }
    return runXdgMime(fileName, scheme);
}

}  // namespace pelmora::platform
