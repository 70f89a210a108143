// The pelmora-server process: everything is decided by serverMain.
#include "server/cli.hpp"

int main(int argc, char** argv) { return pelmora::server::serverMain(argc, argv); }
