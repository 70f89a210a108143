// Text keys of the close reasons.
#include "net/connection.hpp"

namespace pelmora::net {

// Maps a CloseReason's numeric value to a fixed literal, so the returned view never dangles; 0
// takes the default branch.
std::string_view closeReasonKey(std::int32_t code) {
    switch (code) {
    case 1: return "failure.resolve";
    case 2: return "failure.connect";
    case 3: return "failure.timeout";
    case 4: return "failure.tls";
    case 5: return "failure.certificate";
    case 6: return "failure.lost";
    default: return "failure.none";
    }
}

}  // namespace pelmora::net
