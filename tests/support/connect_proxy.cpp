/*
 * Runs a CONNECT proxy on threads inside the test process. The constructor binds a loopback port
 * and starts an acceptor thread, which gives each connection a worker of its own; the worker reads
 * the request head, records the CONNECT and then refuses it or relays bytes. The record, the
 * connection count and the list of workers are shared under one mutex. An eventfd sits in every
 * poll beside the sockets, and the destructor writes to it to wake the waiting threads before it
 * joins them.
 */
#include "tests/support/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <openssl/evp.h>

#include "sandbox/tls_identity.h"

namespace velto::test_support {
namespace {

using sandbox::UniqueFd;

// A client that sends this much without ending its head is dropped without an answer. The size is
// checked before each read, so the head can run over by less than one buffer.
constexpr std::size_t kMaxHead = std::size_t{64} * 1024;

// The text comes from errno, so this has to be called right after the call that failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("connect proxy: " + what + ": " + std::strerror(errno));
}

// Port 0 makes bind pick a free port.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// peer that hung up into a false result instead of a SIGPIPE.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The value of header `name` in a request head, or empty.
// "user:password" of a Basic authorization value; empty for another.
std::string Credentials(std::string_view authorization) {
  if (!authorization.starts_with("Basic ")) return "";
  const std::string_view encoded = authorization.substr(6);
  std::string decoded(encoded.size(), '\0');
  // EVP_DecodeBlock returns three bytes for every four characters and decodes padding as zero
  // bytes, which are then trimmed: "YTpiYw==" gives six bytes, of which "a:bc" remains.
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                reinterpret_cast<const unsigned char*>(encoded.data()),
                                static_cast<int>(encoded.size()));
  if (n < 0) return "";
  decoded.resize(static_cast<std::size_t>(n));
  while (!decoded.empty() && decoded.back() == '\0') decoded.pop_back();
  return decoded;
}

// The search starts at the first line end, which skips the request line, and the first header of
// that name wins. A line without its "\r\n" is not looked at, so the head passed in must keep the
// one after its last header.
std::string HeaderValue(std::string_view head, std::string_view name) {
  for (std::size_t line = head.find("\r\n"); line != std::string_view::npos;) {
    const std::size_t start = line + 2;
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) break;
    const std::string_view text = head.substr(start, end - start);
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && SameName(text.substr(0, colon), name)) {
      std::string_view value = text.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    line = end;
  }
  return "";
}

// The port of a target on loopback ("localhost", "*.localhost", "127.0.0.1"), or 0.
int LoopbackPort(const std::string& target) {
  // The last colon separates the port. "sso.localhost:40123" gives 40123, "example.com:443" gives
  // 0 for its host, and a port without digits gives 0 because atoi does.
  const std::size_t colon = target.rfind(':');
  if (colon == std::string::npos) return 0;
  const std::string host = target.substr(0, colon);
  const bool loopback = host == "localhost" || host.ends_with(".localhost") || host == "127.0.0.1";
  const int port = std::atoi(target.c_str() + colon + 1);
  return loopback && port > 0 && port < 65536 ? port : 0;
}

// The caller owns the result. The context takes its own references to the certificate and the key,
// so the identity may be destroyed afterwards.
SSL_CTX* NewServerContext(const sandbox::TlsIdentity& identity) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) throw std::runtime_error("connect proxy: SSL_CTX_new failed");
  if (SSL_CTX_use_certificate(context, identity.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context, identity.key.get()) != 1) {
    SSL_CTX_free(context);
    throw std::runtime_error("connect proxy: the certificate does not load");
  }
  return context;
}

}  // namespace

// The client's side of a connection: its socket, read and written through TLS when the proxy
// speaks it.
class ConnectProxy::Peer {
 public:
  Peer(int fd, SSL_CTX* tls) : fd_(fd), ssl_(tls != nullptr ? SSL_new(tls) : nullptr) {}
  // The TLS object goes first, while its socket is still open; fd_ closes the socket after this
  // body has run.
  ~Peer() {
    if (ssl_ != nullptr) SSL_free(ssl_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The TLS handshake, when there is TLS; false when it failed.
  bool Accept() {
    return ssl_ == nullptr || (SSL_set_fd(ssl_, fd_.get()) == 1 && SSL_accept(ssl_) == 1);
  }
  int fd() const { return fd_.get(); }
  // Whether bytes already decrypted wait to be read, with nothing left to poll the socket for.
  bool Pending() const { return ssl_ != nullptr && SSL_pending(ssl_) > 0; }
  ssize_t Receive(char* buffer, std::size_t size) {
    if (ssl_ == nullptr) return ::recv(fd_.get(), buffer, size, 0);
    const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
    // A TLS close and a TLS error both become -1, as the callers treat anything that is not
    // positive as the end.
    return n > 0 ? n : -1;
  }
  bool Send(std::string_view data) {
    if (ssl_ == nullptr) return SendAll(fd_.get(), data);
    // Empty data is answered here because SSL_write is not meant for a length of zero. No loop is
    // needed as in SendAll: on a blocking socket SSL_write by default returns only after writing
    // everything.
    return data.empty() || SSL_write(ssl_, data.data(), static_cast<int>(data.size())) > 0;
  }

 private:
  UniqueFd fd_;
  SSL* ssl_;
};

ConnectProxy::ConnectProxy(Mode mode, Transport transport) : mode_(mode) {
  if (transport != Transport::kPlain) {
    const std::string_view name = transport == Transport::kTls ? "" : "proxy.example";
    const sandbox::TlsIdentity identity = sandbox::CreateTlsIdentity(name, "velto test proxy CA");
    ca_pem_ = identity.ca_pem;
    tls_.reset(NewServerContext(identity));
  }
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) Fail("socket");
  sockaddr_in address = Loopback(0);
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Fail("bind");
  }
  socklen_t length = sizeof address;
  // The port was left to the system, so it has to be asked for after the bind.
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("getsockname");
  }
  port_ = ntohs(address.sin_port);
  // Without a thread acceptor_ stays unjoinable, which tells the destructor that there is nothing
  // to stop.
  if (mode_ == Mode::kClosed) return;  // the socket closes: nothing listens on the port
  if (::listen(socket.get(), SOMAXCONN) != 0) Fail("listen");
  stop_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
  if (!stop_.valid()) Fail("eventfd");
  // The listener and the eventfd must be in place before the thread starts, since AcceptLoop polls
  // both at once.
  listener_ = std::move(socket);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ConnectProxy::~ConnectProxy() {
  if (!acceptor_.joinable()) return;
  const std::uint64_t one = 1;
  // Nobody reads the eventfd, so this one write leaves it readable and wakes every waiting thread,
  // not just one.
  [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof one);
  // Once the acceptor has ended no worker can be added, so the list is walked without the mutex.
  // Holding it here could deadlock with a worker that is about to record its CONNECT.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
}

std::string ConnectProxy::URL(std::string_view user_info) const {
  std::string url = tls_ ? "https://" : "http://";
  if (!user_info.empty()) url += std::string(user_info) + "@";
  return url + "127.0.0.1:" + std::to_string(port_);
}

std::vector<ConnectProxy::Connect> ConnectProxy::Connects() const {
  const std::lock_guard lock(mutex_);
  return connects_;
}

std::size_t ConnectProxy::Connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

bool ConnectProxy::Readable(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.get(), POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // A stop wins even when `fd` is readable as well. A hangup on `fd` counts as readable, and the
    // read that follows then reports the end.
    return ready > 0 && fds[1].revents == 0;
  }
}

void ConnectProxy::AcceptLoop() {
  while (Readable(listener_.get())) {
    const int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    // A connection that failed before it was accepted does not end the loop.
    if (client < 0) continue;
    // Counting and starting the worker happen under one lock, so a CONNECT in the record always
    // has its connection counted.
    const std::lock_guard lock(mutex_);
    ++connections_;
    workers_.emplace_back([this, client] { Serve(client); });
  }
}

void ConnectProxy::Serve(int client_fd) {
  // TLS writes with write(2): a client that went away must not raise SIGPIPE in the test.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // The mask applies to this worker thread alone and leaves the signals of the test's other
  // threads as they were.
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // The peer owns the socket from here on, so each return below closes the connection.
  Peer client(client_fd, tls_.get());
  if (!client.Accept()) return;
  std::string head;
  std::size_t end = std::string::npos;
  while (end == std::string::npos && head.size() < kMaxHead) {
    // Bytes that TLS has already decrypted are invisible to poll, so waiting for the socket first
    // could block although the rest of the head is at hand.
    if (!client.Pending() && !Readable(client.fd())) return;
    char buffer[4096];
    const ssize_t n = client.Receive(buffer, sizeof buffer);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
    // The whole head is searched again, so that a blank line split over two reads is found.
    end = head.find("\r\n\r\n");
  }
  if (end == std::string::npos) return;
  const std::string line = head.substr(0, head.find("\r\n"));
  if (!line.starts_with("CONNECT ")) {
    client.Send("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  // "CONNECT " is eight characters long: "CONNECT sso.localhost:40123 HTTP/1.1" gives
  // "sso.localhost:40123".
  const std::string target = line.substr(8, line.find(' ', 8) - 8);
  {
    // Recorded before any answer is sent, so a client that has its answer can rely on finding its
    // CONNECT in Connects().
    const std::lock_guard lock(mutex_);
    // end + 2 keeps the line end of the last header, without which HeaderValue would miss that
    // header.
    connects_.push_back({target, HeaderValue(head.substr(0, end + 2), "Proxy-Authorization")});
  }
  if (mode_ == Mode::kRefuse) {
    // As a proxy may, its reason phrase names the credentials it refused.
    const std::string given =
        Credentials(HeaderValue(head.substr(0, end + 2), "Proxy-Authorization"));
    client.Send("HTTP/1.1 403 Forbidden" + (given.empty() ? "" : " for " + given) +
                "\r\nContent-Type: text/plain\r\nContent-Length: 17\r\n"
                "\r\nrefused by proxy\n");
    return;
  }
  // What follows the blank line already belongs to the tunnel and is handed on.
  Tunnel(client, target, head.substr(end + 4));
}

void ConnectProxy::Tunnel(Peer& client, const std::string& target, std::string early_bytes) {
  const int port = LoopbackPort(target);
  const UniqueFd server(port > 0 ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1);
  const sockaddr_in address = Loopback(port);
  if (!server.valid() ||
      ::connect(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    client.Send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  // The early bytes go to the server before the relay starts, which keeps the client's stream in
  // order.
  if (!client.Send("HTTP/1.1 200 Connection established\r\n\r\n") ||
      !SendAll(server.get(), early_bytes)) {
    return;
  }
  pollfd fds[3] = {{client.fd(), POLLIN, 0}, {server.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
  for (;;) {
    // Bytes TLS already decrypted are not seen by poll: read them without waiting.
    const int ready = ::poll(fds, 3, client.Pending() ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[2].revents != 0) return;
    // Marks the client as readable by hand, since poll reports nothing for bytes held inside TLS.
    if (client.Pending()) fds[0].revents |= POLLIN;
    for (int from = 0; from < 2; ++from) {
      if (fds[from].revents == 0) continue;
      char buffer[16 * 1024];
      const bool from_client = from == 0;
      const ssize_t n = from_client ? client.Receive(buffer, sizeof buffer)
                                    : ::recv(server.get(), buffer, sizeof buffer, 0);
      const std::string_view data(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (n <= 0 || !(from_client ? SendAll(server.get(), data) : client.Send(data))) {
        return;  // either side hung up: so does the tunnel
      }
    }
  }
}

}  // namespace velto::test_support
