// Fuzz target: the SDP and candidate translation of the webrtcbin backend and the ICE server URL list
// never crash or throw, whatever a peer or a settings file sends. The input is an SDP text, then after
// a NUL byte a candidate line, then after another its mid, then ICE URLs one a line.
#include "net/rtc_backend.hpp"
#include "net/rtc_webrtcbin.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtc = pelmora::net::rtc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? input.find('\0', start) : std::string::npos;
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::string& sdpText = parts[0];
    const auto mids = rtc::sdp::mediaIds(sdpText);
    const std::string local = rtc::sdp::withSplitAttribute(rtc::sdp::withMaxMessageSize(sdpText, 65536));
    if (!rtc::sdp::offersSplit(local)) __builtin_trap();
    if (rtc::sdp::withSplitAttribute(rtc::sdp::withMaxMessageSize(local, 65536)) != local) __builtin_trap();
    (void)rtc::sdp::maxMessageSize(sdpText);
    (void)rtc::sdp::sendLimit(sdpText);

    unsigned mline = 0;
    std::string text;
    if (rtc::sdp::fromAttribute({parts[1], parts[2]}, mids, mline, text)) {
        if (!text.empty() && mline >= mids.size()) __builtin_trap();
        if (text.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
    const auto candidate = rtc::sdp::toAttribute(static_cast<unsigned>(size % 4), parts[1], mids);
    (void)candidate;

    std::vector<std::string> urls;
    std::size_t at = 0;
    while (at <= parts[3].size() && urls.size() < 16) {
        const std::size_t end = parts[3].find('\n', at);
        urls.push_back(parts[3].substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    rtc::setLogSink([](const std::string&) {});
    (void)rtc::parseIceServers(urls);
    return 0;
}
