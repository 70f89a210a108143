// Test support: a folder on a file system of a few kilobytes, so that a write runs out of space for
// real. It is a tmpfs mounted in a mount namespace of the test process's own, where the process may
// make one (as the superuser, or in a new user namespace); elsewhere the tests that need it skip.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace pelmora::client::testing {

class SmallDisk {
public:
    // A fresh folder of `bytes` bytes of space, or none where no namespace can be made.
    static std::optional<SmallDisk> make(std::size_t bytes, std::string* why) {
        static bool inNamespace = false;
        if (!inNamespace) {
            if (::unshare(CLONE_NEWNS) != 0) {
                const uid_t uid = ::getuid();
                const gid_t gid = ::getgid();
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                    *why = "no mount namespace can be made here";
                    return std::nullopt;
                }
                // The same user inside as outside, so the files made afterwards are owned as before.
                writeFile("/proc/self/setgroups", "deny");
                writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
                writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
            }
            // Mounts made from here on stay inside this process's namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                *why = "the mount namespace cannot be made private";
                return std::nullopt;
            }
            inNamespace = true;
        }
        static int count = 0;
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
            ("pelmora-small-disk-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            std::filesystem::remove(folder);
            *why = "no tmpfs can be mounted here";
            return std::nullopt;
        }
        return SmallDisk(folder);
    }

    SmallDisk(SmallDisk&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.clear(); }
    SmallDisk& operator=(SmallDisk&&) = delete;
    ~SmallDisk() {
        if (folder_.empty()) return;
        ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove(folder_, ignored);
    }

    const std::filesystem::path& folder() const { return folder_; }

private:
    static void writeFile(const char* path, const std::string& text) {
        std::ofstream out(path);
        out << text;
    }

    explicit SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

}  // namespace pelmora::client::testing
