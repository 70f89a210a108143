// Test tool: a signalling channel over a plain TCP link to a relay on loopback, one line per signal:
// peer, kind, session, type or mid in hex, text in hex, separated by tabs. The first line a client sends
// is "hello" and its name; the relay replaces the target by the sender on the way.
#pragma once

#include "net/signaling.hpp"
#include "engine/bytes.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <stdexcept>
#include <string>

namespace pelmora::net::testing {

// Carries signals as text lines over one TCP socket. send writes a Signal as tab-separated fields,
// with its free text in hex so that tabs and newlines inside cannot break the framing. In the
// other direction update reads the available bytes into input_, cuts off whole lines and queues
// the parsed signals, and receive hands them out one at a time, so nothing arrives without calls
// to update. The members have no lock, so calls must not overlap.
inline std::string toHex(const std::string& text) {
    return engine::formatHexBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Expects lowercase digits: "4a" gives 4 * 16 + 10 = 74, the letter J. An odd last digit is
// ignored.
inline std::string fromHex(const std::string& text) {
    std::string out;
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(value(text[i]) * 16 + value(text[i + 1])));
    return out;
}

class RelayChannel final : public SignalingChannel {
public:
    RelayChannel(int port, std::string name) : name_(std::move(name)) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        // The socket is still blocking here. In non-blocking mode connect could return before the
        // link is up, which this check would take for a failure.
        if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("relay not reachable");
        write("hello\t" + name_ + "\n");
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    }
    ~RelayChannel() override { ::close(socket_); }

    std::string localId() const override { return name_; }
    void send(const std::string& peer, const Signal& signal) override {
        // A candidate for peer "8" in session 5 with mid "0" becomes the fields 8, 1, 5, 30 and
        // the candidate line in hex.
        write(peer + "\t" + std::to_string(static_cast<int>(signal.kind)) + "\t" + std::to_string(signal.session) +
              "\t" + toHex(signal.typeOrMid) + "\t" + toHex(signal.text) + "\n");
    }
    std::optional<std::pair<std::string, Signal>> receive() override {
        if (received_.empty()) return std::nullopt;
        auto next = std::move(received_.front());
        received_.pop_front();
        return next;
    }
    void update() override {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
            // Ends the reading both when no more data is waiting (-1) and when the relay has
            // closed the link (0); lines already buffered are still parsed below.
            if (got <= 0) break;
            input_.append(buffer, static_cast<std::size_t>(got));
        }
        // An incomplete last line stays in input_ until a later update brings its newline.
        for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
            const std::string line = input_.substr(0, end);
            input_.erase(0, end + 1);
            std::string fields[5];
            std::size_t start = 0;
            for (int i = 0; i < 5; ++i) {
                const std::size_t tab = i < 4 ? line.find('\t', start) : line.size();
                if (tab == std::string::npos) return;
                fields[i] = line.substr(start, tab - start);
                start = tab + 1;
            }
            // Field 0 is the sender by now. The line carries type or mid before the text but
            // Signal takes the text first, hence field 4 before field 3.
            received_.emplace_back(fields[0], Signal{fields[1] == "1" ? SignalKind::Candidate : SignalKind::Description,
                                                     fromHex(fields[4]), fromHex(fields[3]),
                                                     static_cast<std::uint32_t>(std::stoul(fields[2]))});
        }
    }

private:
    void write(const std::string& text) {
        std::size_t sent = 0;
        while (sent < text.size()) {
            // send may take only part of the text, so the loop continues from the first unsent
            // byte, and a full socket buffer is retried at once. MSG_NOSIGNAL turns a closed link
            // into an error instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return;
        }
    }

    std::string name_;
    int socket_ = -1;
    std::string input_;
    std::deque<std::pair<std::string, Signal>> received_;
};

}  // namespace pelmora::net::testing
