// A small HTTP server over TLS on 127.0.0.1, the transport of the sandbox.
//
// ALPN picks the protocol of each connection from the versions it was made with: HTTP/2
// (http2_connection.h) or HTTP/1.1 (http_wire.h), also for a client that offers no ALPN at all
// unless only HTTP/2 is allowed. Each connection is served on a thread of its own and kept alive
// between requests; every request reaches the handler exactly as it arrived (see
// http_message.h). The handler may be called from several threads at once. A response is written
// as its fault says (fault.h), its filler generated while it goes out. The log, when given, gets
// one line per connection: the protocol negotiated, or why there is none. Stop() (also run by
// the destructor) closes the listening socket, ends every open connection, idle, held or not,
// and joins all threads, so a client's pooled or stalled connection never holds the server up.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sandbox/http_message.h"
#include "sandbox/sandbox.h"
#include "sandbox/tls_identity.h"
#include "sandbox/unique_fd.h"

namespace velto::sandbox {

class HttpsServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  using Log = std::function<void(const std::string& line)>;

  // Listens on 127.0.0.1:`port` (0: a free port) with the identity's server certificate,
  // offering `versions`; connections wait in the backlog until Start(). Throws
  // std::runtime_error when it cannot.
  HttpsServer(const TlsIdentity& identity, int port, HttpVersions versions);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  int Port() const { return port_; }
  // Begins serving; call once. `log` may be empty.
  void Start(Handler handler, Log log = {});
  void Stop();
  // While set, connections accepted are held without a handshake (see Hold()).
  void HoldNewConnections(bool hold) { hold_new_ = hold; }

 private:
  struct Connection;
  struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };

  void AcceptLoop();
  void Launch(UniqueFd socket, std::string remote);
  void ReapFinished();  // with mutex_ held
  void Serve(Connection& connection);
  // After the handshake: the protocol ALPN chose, or none.
  void Speak(SSL* ssl, const std::string& remote);
  void Converse(SSL* ssl, const std::string& remote);
  HttpResponse Dispatch(const HttpRequest& request);
  // Keeps the connection open with nothing read or written until the client hangs up or
  // Stop() runs.
  void Hold(int socket) const;
  void Note(const std::string& remote, const std::string& what);

  HttpVersions versions_;  // before context_, whose ALPN callback reads it
  std::unique_ptr<SSL_CTX, ContextFree> context_;
  Handler handler_;
  Log log_;
  std::mutex log_mutex_;
  UniqueFd listener_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  int port_ = 0;
  std::thread acceptor_;
  std::atomic<bool> hold_new_{false};

  std::mutex mutex_;
  bool stopping_ = false;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace velto::sandbox
