// The socket watch on Windows: WSAPoll over an array kept between waits, where a removal moves the last
// entry into the gap. Windows has no epoll, so every watch uses this backend.
#include "platform/sockets.hpp"

#include <winsock2.h>
#include <windows.h>

#include <unordered_map>

namespace pelmora::platform {

// Keeps an array in the form WSAPoll takes, plus a map from each socket to its place there, so
// that changing or removing a socket needs no search through the array. After every change the two
// must agree: same number of sockets, and each mapped index pointing at that socket's entry.
// wait() clears and refills the ready list and events() shows it again, so a span from either is
// good only until the next wait().
struct SocketWatch::State {
    std::vector<WSAPOLLFD> entries;
    std::unordered_map<SocketHandle, std::size_t> known;  // each socket's place in entries
    std::vector<SocketEvent> ready;
};

SocketWatch::Backend SocketWatch::defaultBackend() { return Backend::Poll; }

SocketWatch::SocketWatch() : SocketWatch(defaultBackend()) {}

SocketWatch::SocketWatch(Backend) : state_(new State) {}

SocketWatch::~SocketWatch() { delete state_; }

SocketWatch::Backend SocketWatch::backend() const { return Backend::Poll; }

std::size_t SocketWatch::size() const { return state_->known.size(); }

bool SocketWatch::add(SocketHandle handle) {
    if (handle == kNoSocket) return false;
    State& state = *state_;
    auto found = state.known.find(handle);
    // Adding a known socket makes no second entry, but it resets its interest to reading and so
    // drops an earlier wantWrite.
    if (found != state.known.end()) {
        state.entries[found->second].events = POLLRDNORM;
        return true;
    }
    // The size before the push is the index the new entry is about to get.
    state.known.emplace(handle, state.entries.size());
    state.entries.push_back(WSAPOLLFD{static_cast<SOCKET>(handle), POLLRDNORM, 0});
    return true;
}

void SocketWatch::wantWrite(SocketHandle handle, bool on) {
    auto found = state_->known.find(handle);
    if (found == state_->known.end()) return;
    state_->entries[found->second].events = static_cast<SHORT>(POLLRDNORM | (on ? POLLWRNORM : 0));
}

void SocketWatch::remove(SocketHandle handle) {
    State& state = *state_;
    auto found = state.known.find(handle);
    if (found == state.known.end()) return;
    const std::size_t index = found->second;
    state.known.erase(found);
    // Removing A from [A, B, C] gives [C, B], and C's index in the map changes from 2 to 0. When
    // the removed entry is the last one there is nothing to move, and writing the map would bring
    // the erased socket back.
    if (index + 1 != state.entries.size()) {
        state.entries[index] = state.entries.back();
        state.known[static_cast<SocketHandle>(state.entries[index].fd)] = index;
    }
    state.entries.pop_back();
}

std::span<const SocketEvent> SocketWatch::wait(int timeoutMs) {
    State& state = *state_;
    state.ready.clear();
    // WSAPoll refuses an empty array at once, so sleeping keeps a caller's loop from spinning. A
    // negative timeout does not wait here.
    if (state.entries.empty()) {
        ::Sleep(static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 0));
        return state.ready;
    }
    const int count = ::WSAPoll(state.entries.data(), static_cast<ULONG>(state.entries.size()), timeoutMs);
    if (count <= 0) return state.ready;
    for (WSAPOLLFD& entry : state.entries) {
        if (entry.revents == 0) continue;
        const SHORT flags = entry.revents;
        // Errors and hang-ups count as readable, so the caller's next receive meets the failure.
        state.ready.push_back(SocketEvent{static_cast<SocketHandle>(entry.fd),
                                          (flags & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL)) != 0,
                                          (flags & POLLWRNORM) != 0});
        entry.revents = 0;
        if (static_cast<int>(state.ready.size()) == count) break;
    }
    return state.ready;
}

std::span<const SocketEvent> SocketWatch::events() const { return state_->ready; }

}  // namespace pelmora::platform
