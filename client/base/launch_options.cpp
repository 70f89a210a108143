// Command-line parsing: exact switch names, a value switch takes the next argument whatever it looks
// like, and the last plain word is the join link.
#include "client/base/launch_options.hpp"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace pelmora::client {

namespace {

// Returns a shorter view of the same text. The cast matters: std::isspace is undefined for a
// negative char, and bytes above 127 are negative where char is signed.
std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign and digits at the start; the sign and the digits, or false when there are no digits.
bool leadingInteger(std::string_view text, bool& negative, std::string_view& digits) {
    // Both outputs are set even when the result is false: "-x" leaves negative true and digits
    // empty, so callers test the result first. digits points into the caller's text.
    text = skipBlanks(text);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    digits = text.substr(0, n);
    return n > 0;
}

}  // namespace

std::int32_t parseLaunchInt(std::string_view text) {
    bool negative = false;
    std::string_view digits;
    if (!leadingInteger(text, negative, digits)) return 0;
    // 2^31, one above the largest int32, because -2147483648 is valid. Clamping to it after each
    // digit keeps the next value * 10 + 9 far inside 64 bits, however many digits come.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    // Only the negative side can hold 2^31: "2147483648" becomes 2147483647, while "-2147483648"
    // has already returned unchanged.
    return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

std::uint64_t parseLaunchU64(std::string_view text) {
    bool negative = false;
    std::string_view digits;
    if (!leadingInteger(text, negative, digits)) return 0;
    std::uint64_t value = 0;
    bool overflow = false;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap unnoticed. With value
        // 1844674407370955161 the digit 5 still fits and gives 2^64 - 1; for 6 the bound falls to
        // 1844674407370955160 and overflow is set.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        if (overflow) break;
        value = value * 10 + digit;
    }
    // Out of range reads as the largest value (negated when signed, so wrapped), as strtoull does.
    if (overflow) value = std::numeric_limits<std::uint64_t>::max();
    return negative ? 0 - value : value;
}

float parseLaunchFloat(std::string_view text) {
    text = skipBlanks(text);
    // Only the decimal forms: sign, digits, an optional fraction and exponent. No inf, nan or hex.
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers, while "-", "." and
    // "inf" give 0.
    std::size_t mantissa = 0;
    while (n < text.size() && isDigit(text[n])) ++n, ++mantissa;
    if (n < text.size() && text[n] == '.') {
        ++n;
        while (n < text.size() && isDigit(text[n])) ++n, ++mantissa;
    }
    if (mantissa == 0) return 0.0f;
    if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
        // The exponent is taken only if a digit follows: "2e+" reads as 2, "2e1x" as 20.
        std::size_t e = n + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e])) ++e;
            n = e;
        }
    }
    // strtof needs a terminated string, which a view does not promise. The cut at n also hides the
    // rest: of "0x10" only "0" is passed, where strtof alone could read 16.
    const std::string number(text.substr(0, n));
    return std::strtof(number.c_str(), nullptr);
}

std::uint8_t parseBoardName(std::string_view name) {
    if (name == "beginner") return 1;
    if (name == "tolvane") return 3;
    if (name == "brisquel") return 4;
    if (name == "archipelago") return 5;
    return 0;
}

LaunchOptions parseLaunchOptions(const std::vector<std::string_view>& args) {
    LaunchOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The value of a switch that takes one: the next argument, or the empty text at the end.
        auto value = [&]() -> std::string_view {
            // At the end of the list the empty text is converted like any other value: a final
            // "--style" sets 0, not the default -1, and so counts as a choice.
            if (i + 1 >= args.size()) return {};
            // Advancing the loop's own index consumes the value, so it is not examined as a
            // switch: "--name --demo" sets the name to "--demo" and leaves demo false.
            return args[++i];
        };
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--orbit") {
            options.orbit = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--debug") {
            options.debug = true;
        } else if (arg == "--seed") {
            options.seed = parseLaunchU64(value());
        } else if (arg == "--fast-forward") {
            options.fastForward = parseLaunchInt(value());
        } else if (arg == "--bot-delay") {
            options.botDelay = parseLaunchFloat(value());
        } else if (arg == "--frames") {
            options.frames = parseLaunchInt(value());
        } else if (arg == "--screenshot") {
            options.screenshotPath = std::string(value());
        } else if (arg == "--name") {
            options.playerName = std::string(value());
        } else if (arg == "--host") {
            options.host = true;
        } else if (arg == "--no-register") {
            options.registerUrlScheme = false;
        } else if (arg == "--new-instance") {
            options.newInstance = true;
        } else if (arg == "--players") {
            options.players = parseLaunchInt(value());
        } else if (arg == "--board") {
            options.board = parseBoardName(value());
        } else if (arg == "--kd") {
            options.keldar = true;
        } else if (arg == "--variants") {
            options.variants = true;
        } else if (arg == "--style") {
            options.style = parseLaunchInt(value());
        } else if (arg == "--benchmark") {
            options.benchmarkFrames = parseLaunchInt(value());
        } else if (arg == "--no-batch") {
            options.noBatch = true;
        } else if (arg == "--quality") {
            options.quality = parseLaunchInt(value());
        } else if (!arg.empty() && arg.front() != '-') {
            // An unknown switch is skipped without its value, so in "--other word" the word lands
            // here.
            options.joinLink = std::string(arg);
        }
    }
    return options;
}

LaunchOptions parseLaunchOptions(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    // A null entry becomes empty text, which matches no branch but can still be taken as a value.
    // The views need argv only during this call, as the options hold their own strings.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return parseLaunchOptions(args);
}

}  // namespace pelmora::client
