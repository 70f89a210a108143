// pelmora-client: the game's client program. Parses the command line, builds the application and runs
// it; the exit status is 0, or 1 when no window could be opened or the frame limit's screenshot could
// not be written.
#include <utility>

#include "client/app/app.hpp"
#include "client/base/launch_options.hpp"

int main(int argc, char** argv) {
    pelmora::client::LaunchOptions options = pelmora::client::parseLaunchOptions(argc, argv);
    int status = 0;
    {
        pelmora::client::App app(std::move(options));
        status = app.run();
    }
    return status;
}
