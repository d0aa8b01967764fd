// ConnectProxy: a small HTTP proxy on 127.0.0.1 that answers CONNECT, for tests of a run
// behind a proxy.
//
// It tunnels to loopback only: a target whose host is localhost, a subdomain of it or
// 127.0.0.1 goes to 127.0.0.1 at the target's port, any other is answered 502, so nothing
// leaves the machine. What goes through the tunnel is relayed as it is, whatever the protocol.
// The modes:
//   kTunnel  answers 200 and relays bytes both ways until either side hangs up;
//   kRefuse  answers 403 with a short body and hangs up, its reason phrase naming the
//            "user:password" of a Basic Proxy-Authorization;
//   kClosed  listens nowhere: its port was free a moment ago, so a connection is refused.
// Every CONNECT is recorded as it arrived. Behind TLS (Transport::kTls) it is an https proxy
// whose certificate, for 127.0.0.1, a CA of its own signed (CAPem()); a client that does not
// trust that CA sends it nothing.
//
//   ConnectProxy proxy(ConnectProxy::Mode::kTunnel);
//   env.push_back("https_proxy=" + proxy.URL("user:secret"));
//   ... EXPECT_EQ(proxy.Connects()[0].target, "sso.localhost:" + port);
//
// All methods may be called from any thread while it runs.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include <memory>

#include "sandbox/unique_fd.h"

namespace velto::test_support {

class ConnectProxy {
 public:
  enum class Mode { kTunnel, kRefuse, kClosed };
  // kTlsOtherName: behind TLS, its certificate (signed by the same kind of CA of its own) for
  // another host name than 127.0.0.1, so only a client that checks the name refuses it.
  enum class Transport { kPlain, kTls, kTlsOtherName };

  // One CONNECT as it arrived.
  struct Connect {
    std::string target;               // "sso.localhost:40123"
    std::string proxy_authorization;  // the header's value; empty when it was not sent
  };

  // Listening when it returns (kClosed: not); throws std::runtime_error when it cannot.
  explicit ConnectProxy(Mode mode, Transport transport = Transport::kPlain);
  ~ConnectProxy();  // ends every tunnel and joins
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  int Port() const { return port_; }
  // "http://" (behind TLS "https://") + (user_info + "@" if any) + "127.0.0.1:<port>".
  std::string URL(std::string_view user_info = {}) const;
  // The PEM of the CA that signed its certificate; empty when plain.
  const std::string& CAPem() const { return ca_pem_; }
  std::vector<Connect> Connects() const;
  // Connections accepted, whether or not they sent a CONNECT.
  std::size_t Connections() const;

 private:
  void AcceptLoop();
  void Serve(int client);
  class Peer;
  void Tunnel(Peer& client, const std::string& target, std::string early_bytes);
  // Waits until `fd` can be read; false once the proxy stops.
  bool Readable(int fd) const;

  Mode mode_;
  int port_ = 0;
  std::string ca_pem_;
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> tls_{nullptr, SSL_CTX_free};
  sandbox::UniqueFd listener_;
  sandbox::UniqueFd stop_;  // an eventfd, readable once the proxy stops
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::vector<Connect> connects_;
  std::size_t connections_ = 0;
  std::list<std::thread> workers_;  // one per connection, each owning its sockets
};

}  // namespace velto::test_support
