// The assets folder beside the executable and text files read from it.
#include "client/resources/assets.hpp"

#include "gfx.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

std::string assetsDirectoryOf(std::string_view executablePath) {
    const std::size_t separator = executablePath.find_last_of("/\\");
    // The substring keeps the separator itself, so "/opt/pelmora/pelmora-client" gives
    // "/opt/pelmora/". A bare name or an empty path has no separator and takes "./", so "assets/"
    // can be appended directly.
    std::string directory =
        separator == std::string_view::npos ? std::string("./") : std::string(executablePath.substr(0, separator + 1));
    return directory + "assets/";
}

std::string assetsDirectory() { return assetsDirectoryOf(platform::executablePath()); }

std::string readAssetText(std::string_view relativePath) {
    const std::string path = assetsDirectory() + std::string(relativePath);
    char* text = LoadFileText(path.c_str());
    if (text == nullptr) return {};
    // The text is copied up to its first null byte, before UnloadFileText frees the buffer.
    std::string content(text);
    UnloadFileText(text);
    return content;
}

}  // namespace pelmora::client
