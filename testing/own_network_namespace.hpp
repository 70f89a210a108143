// Test support for process tests that need the machine's fixed ports (the game port, the LAN discovery
// port, the instance port) to themselves: the running test is started once more, alone, inside a
// network namespace of its own where only the loopback interface is up, so that other test runs on the
// machine can neither take those ports nor connect to what the test listens on.
//
//     if (!insideOwnNetworkNamespace()) {
//         if (!networkNamespacesAvailable()) GTEST_SKIP() << "no network namespaces here";
//         rerunInOwnNetworkNamespace();
//         return;
//     }
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pelmora::testing {

// True in the run that rerunInOwnNetworkNamespace started.
inline bool insideOwnNetworkNamespace() { return std::getenv("PELMORA_NETNS_INNER") != nullptr; }

// True when this user can make a network namespace (unprivileged, through a user namespace).
inline bool networkNamespacesAvailable() { return std::system("unshare -rn true >/dev/null 2>&1") == 0; }

// Runs the current test of this test program again inside a namespace of its own with lo up; the
// outer test fails when the inner run fails, whose own failures are printed above its end.
inline void rerunInOwnNetworkNamespace() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "PELMORA_NETNS_INNER=1 unshare -rn sh -c 'ip link set lo up && exec \"$0\" "
                                "--gtest_filter=" + filter + "' '" + self + "'";
    const int status = std::system(command.c_str());
    if (status == -1) {
        ADD_FAILURE() << "the run inside the namespace could not be started";
    } else if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the run inside the namespace was ended by signal " << WTERMSIG(status);
    } else if (WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the run inside the namespace ended with status " << WEXITSTATUS(status)
                      << " (1: a failure of the test, reported above; other: unshare or ip could not run)";
    }
}

}  // namespace pelmora::testing
