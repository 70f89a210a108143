// The TLS byte stream over an inner byte stream, and the client's framed connection to the game server.
#pragma once

#include "net/byte_stream.hpp"
#include "net/connection.hpp"
#include "net/tcp_connection.hpp"
#include "net/tls_context.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace pelmora::net {

// Never null: a stream whose session could not be set up comes back closed with last error Tls. The
// host is sent as the server name and checked against the certificate on a client context (an empty
// host sets none); a server context ignores it.
std::unique_ptr<ByteStream> makeTlsStream(std::shared_ptr<TlsContext> context, std::unique_ptr<ByteStream> inner,
                                          const std::string& host);

// A framed connection to host:port, over TLS on the context when one is given. Never null: failures
// show as the connection's close reason. The time-out covers resolution, connect and handshake.
std::unique_ptr<Connection> connectServer(const std::string& host, std::uint16_t port,
                                          std::shared_ptr<TlsContext> context, ConnectTimeout timeout,
                                          MaxFrame maxFrame);

}  // namespace pelmora::net
