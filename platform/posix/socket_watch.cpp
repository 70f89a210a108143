// The socket watch on POSIX: epoll on Linux (level-triggered, one registration per socket), and poll
// over an array kept between waits, where a removal moves the last entry into the gap.
#include "platform/sockets.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#if defined(__linux__)
#include <sys/epoll.h>
// Watches a set of sockets for reading, and on request for writing, through a backend fixed when
// the object is built. add, wantWrite and remove keep the map known in step with the kernel's
// epoll set or with the poll array, and wait fills ready from the backend in use. The spans from
// wait and events point into ready, so they are good only until the next wait or the end of the
// object. Without this macro the epoll branches are left out and poll serves every watch.
#define PELMORA_HAVE_EPOLL 1
#endif

namespace pelmora::platform {

namespace {

// Ready sockets reported by one wait at most; the others stay ready for the next one.
constexpr int kEventBatch = 512;

}  // namespace

struct SocketWatch::State {
    // Stays Poll until the constructor has opened an epoll descriptor, so Backend::Epoll implies a
    // valid epollFd.
    Backend backend = Backend::Poll;
    int epollFd = -1;
    // Poll: the array handed to poll and each socket's place in it.
    std::vector<pollfd> entries;
    // Epoll: whether each socket asks for writing. Poll: its index in entries.
    std::unordered_map<SocketHandle, std::size_t> known;
    // Cleared but not freed by each wait, so its memory is reused.
    std::vector<SocketEvent> ready;
};

SocketWatch::Backend SocketWatch::defaultBackend() {
    const char* choice = std::getenv("PELMORA_SOCKET_WAIT");
    // Only the exact text "poll" has an effect; any other value leaves the build's default.
    if (choice != nullptr && std::strcmp(choice, "poll") == 0) return Backend::Poll;
#ifdef PELMORA_HAVE_EPOLL
    return Backend::Epoll;
#else
    return Backend::Poll;
#endif
}

SocketWatch::SocketWatch() : SocketWatch(defaultBackend()) {}

SocketWatch::SocketWatch(Backend backend) : state_(new State) {
#ifdef PELMORA_HAVE_EPOLL
    if (backend == Backend::Epoll) {
        state_->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        // If no descriptor can be had, the watch works with poll instead, and backend() says so.
        if (state_->epollFd >= 0) state_->backend = Backend::Epoll;
    }
#else
    (void)backend;
#endif
}

SocketWatch::~SocketWatch() {
    if (state_->epollFd >= 0) ::close(state_->epollFd);
    delete state_;
}

SocketWatch::Backend SocketWatch::backend() const { return state_->backend; }

std::size_t SocketWatch::size() const { return state_->known.size(); }

bool SocketWatch::add(SocketHandle handle) {
    if (handle < 0) return false;
    State& state = *state_;
#ifdef PELMORA_HAVE_EPOLL
    if (state.backend == Backend::Epoll) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = static_cast<int>(handle);
        if (::epoll_ctl(state.epollFd, EPOLL_CTL_ADD, event.data.fd, &event) != 0) {
            // Still registered: a socket closed and its number given out again, or a second add.
            if (errno != EEXIST || ::epoll_ctl(state.epollFd, EPOLL_CTL_MOD, event.data.fd, &event) != 0) return false;
        }
        // The registration now asks for reading only, so the record must say 0. A repeated add
        // thus cancels an earlier wantWrite, as it does in the poll branch.
        state.known[handle] = 0;
        return true;
    }
#endif
    auto found = state.known.find(handle);
    if (found != state.known.end()) {
        state.entries[found->second].events = POLLIN;
        return true;
    }
    // The size before push_back is the index that the new entry gets.
    state.known.emplace(handle, state.entries.size());
    state.entries.push_back(pollfd{static_cast<int>(handle), POLLIN, 0});
    return true;
}

void SocketWatch::wantWrite(SocketHandle handle, bool on) {
    State& state = *state_;
    auto found = state.known.find(handle);
    if (found == state.known.end()) return;
#ifdef PELMORA_HAVE_EPOLL
    if (state.backend == Backend::Epoll) {
        // Saves a system call when nothing changes. The record is updated below only on success,
        // so a failed change is tried again by the next call.
        if (found->second == std::size_t(on)) return;
        epoll_event event{};
        event.events = EPOLLIN | (on ? EPOLLOUT : 0u);
        event.data.fd = static_cast<int>(handle);
        if (::epoll_ctl(state.epollFd, EPOLL_CTL_MOD, event.data.fd, &event) == 0) found->second = std::size_t(on);
        return;
    }
#endif
    state.entries[found->second].events = static_cast<short>(POLLIN | (on ? POLLOUT : 0));
}

void SocketWatch::remove(SocketHandle handle) {
    State& state = *state_;
    auto found = state.known.find(handle);
    if (found == state.known.end()) return;
#ifdef PELMORA_HAVE_EPOLL
    if (state.backend == Backend::Epoll) {
        // The event is ignored for a removal, but old Linux kernels insisted on a non-null
        // pointer.
        epoll_event unused{};
        ::epoll_ctl(state.epollFd, EPOLL_CTL_DEL, static_cast<int>(handle), &unused);
        state.known.erase(found);
        return;
    }
#endif
    const std::size_t index = found->second;
    state.known.erase(found);
    // Removing A from A, B, C moves C to index 0 and sets its index in known to 0. The last entry
    // must skip this step, because the assignment through known[...] would put the socket just
    // erased back into the map.
    if (index + 1 != state.entries.size()) {
        state.entries[index] = state.entries.back();
        state.known[state.entries[index].fd] = index;
    }
    state.entries.pop_back();
}

// A negative timeout waits without limit and 0 returns at once. The span is empty after a timeout,
// and also when the system call fails, for example when a signal interrupts it.
std::span<const SocketEvent> SocketWatch::wait(int timeoutMs) {
    State& state = *state_;
    state.ready.clear();
#ifdef PELMORA_HAVE_EPOLL
    if (state.backend == Backend::Epoll) {
        epoll_event events[kEventBatch];
        const int count = ::epoll_wait(state.epollFd, events, kEventBatch, timeoutMs);
        // On failure count is -1 and the loop does not run.
        for (int i = 0; i < count; ++i) {
            const std::uint32_t flags = events[i].events;
            // The kernel reports errors and hang-ups without being asked. They count as readable,
            // so a caller that waits only for reading still learns of them.
            state.ready.push_back(SocketEvent{events[i].data.fd, (flags & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0,
                                              (flags & EPOLLOUT) != 0});
        }
        return state.ready;
    }
#endif
    // With nothing to watch, poll simply sleeps for timeoutMs.
    const int count = ::poll(state.entries.empty() ? nullptr : state.entries.data(), state.entries.size(), timeoutMs);
    if (count <= 0) return state.ready;
    for (pollfd& entry : state.entries) {
        if (entry.revents == 0) continue;
        state.ready.push_back(SocketEvent{entry.fd, (entry.revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0,
                                          (entry.revents & POLLOUT) != 0});
        entry.revents = 0;
        // poll returned the number of entries with a non-zero revents, so once that many are found
        // the rest of the array need not be looked at.
        if (static_cast<int>(state.ready.size()) == count) break;
    }
    return state.ready;
}

std::span<const SocketEvent> SocketWatch::events() const { return state_->ready; }

}  // namespace pelmora::platform
