// The read-only files beside the program: "assets/" in the executable's folder.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::client {

// The executable's folder with its trailing separator, then "assets/"; "./assets/" when the
// executable's path cannot be read.
std::string assetsDirectory();
// The assets directory of an executable path (the rule above, for a given path).
std::string assetsDirectoryOf(std::string_view executablePath);
// The whole text of assetsDirectory() + relativePath ("/" separated), or empty when it cannot be read.
std::string readAssetText(std::string_view relativePath);

}  // namespace pelmora::client
