#include "sandbox/https_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <expected>
#include <stdexcept>
#include <string_view>

#include "sandbox/filler.h"
#include "sandbox/http2_connection.h"
#include "sandbox/http_wire.h"
#include "sandbox/tls_io.h"

namespace velto::sandbox {

// Held by unique_ptr in connections_, so the reference its thread works with stays valid when the
// list changes. The entry must outlive the thread: ReapFinished and Stop join before they destroy
// it.
struct HttpsServer::Connection {
  UniqueFd socket;
  std::string remote;
  std::thread thread;
  bool held = false;  // accepted while new connections were held
  bool open = true;   // guarded by mutex_: the socket may still be shut down by Stop()
  // Atomic because Serve sets it without holding mutex_, while ReapFinished reads it on the
  // accepting thread.
  std::atomic<bool> finished{false};
};

namespace {

constexpr int kSocketTimeoutSeconds = 60;  // idle keep-alive and stalled transfers alike
// Zero is no HTTP status, so it can share the error value with 400, 413 and 431.
constexpr int kConnectionLost = 0;         // "no answer possible" in ReadBody's error

// Reads errno, so call it directly after the system call that failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("sandbox server: " + what + ": " + std::strerror(errno));
}

// A peer that went away must not raise SIGPIPE in the process that hosts the sandbox.
void BlockSigpipe() {
  // The mask belongs to the calling thread, so the server's threads block the signal for
  // themselves and the host's other threads keep their own setting. A write to a closed peer then
  // fails with EPIPE.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The protocols allowed, in ALPN's wire form, h2 first.
std::basic_string_view<unsigned char> AllowedProtocols(HttpVersions versions) {
  // A length byte precedes each name: "h2" takes the first 3 bytes and "http/1.1" the other 9,
  // which is where the substr calls below cut.
  static constexpr unsigned char kBoth[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  const std::basic_string_view<unsigned char> both(kBoth, sizeof kBoth);
  switch (versions) {
    case HttpVersions::kOnlyHttp2:
      return both.substr(0, 3);
    case HttpVersions::kOnlyHttp11:
      return both.substr(3);
    case HttpVersions::kBoth:
      break;
  }
  return both;
}

// ALPN: the first allowed protocol that the client offers. Without one in common the
// connection goes on without ALPN (HTTP/1.1), unless only HTTP/2 is allowed.
int SelectProtocol(SSL*, const unsigned char** out, unsigned char* out_length,
                   const unsigned char* offered, unsigned int offered_length, void* versions) {
  const HttpVersions allowed = *static_cast<const HttpVersions*>(versions);
  const auto own = AllowedProtocols(allowed);
  unsigned char* selected = nullptr;
  // The server's list goes first, so its order decides: with both versions allowed, a client that
  // offers http/1.1 before h2 still gets h2. `selected` may be set even without a match, which is
  // why `*out` is written after the check.
  if (SSL_select_next_proto(&selected, out_length, own.data(),
                            static_cast<unsigned int>(own.size()), offered,
                            offered_length) != OPENSSL_NPN_NEGOTIATED) {
    return allowed == HttpVersions::kOnlyHttp2 ? SSL_TLSEXT_ERR_ALERT_FATAL : SSL_TLSEXT_ERR_NOACK;
  }
  *out = selected;
  return SSL_TLSEXT_ERR_OK;
}

bool NegotiatedHttp2(const SSL* ssl) {
  const unsigned char* protocol = nullptr;
  unsigned int length = 0;
  // Without ALPN this leaves a null pointer and length 0, which compares as an empty text and so
  // gives false.
  SSL_get0_alpn_selected(ssl, &protocol, &length);
  return std::string_view(reinterpret_cast<const char*>(protocol), length) == "h2";
}

// `versions` must outlive the context: its ALPN callback reads them.
SSL_CTX* NewContext(const TlsIdentity& identity, HttpVersions* versions) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) throw std::runtime_error("sandbox server: SSL_CTX_new failed");
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_alpn_select_cb(context, SelectProtocol, versions);
  if (SSL_CTX_use_certificate(context, identity.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context, identity.key.get()) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    // No owner holds the raw context yet, so it must be freed before the throw.
    SSL_CTX_free(context);
    throw std::runtime_error("sandbox server: cannot use the server certificate");
  }
  return context;
}

UniqueFd Listen(int port) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) Fail("socket");
  const int on = 1;
  // Lets a restarted server bind a fixed port while old connections on it are still in TIME_WAIT.
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel pick a free one, which BoundPort then reads back.
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Fail("bind to 127.0.0.1:" + std::to_string(port));
  }
  if (listen(socket.get(), SOMAXCONN) != 0) Fail("listen");
  return socket;
}

int BoundPort(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("getsockname");
  }
  return ntohs(address.sin_port);
}

std::string RemoteText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

void ConfigureConnection(int socket) {
  const int on = 1;
  // Head and body go out in separate writes; without this, a small body could wait for the
  // client's acknowledgement of the head.
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  timeval timeout{kSocketTimeoutSeconds, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// The first `count` bytes of the response's body followed by its filler.
bool WriteBody(SSL* ssl, const HttpResponse& response, std::size_t count) {
  // `count` must not exceed body plus filler. With a 10-byte body and a count of 25, the text
  // gives 10 bytes and the filler 15.
  const std::string_view text = std::string_view(response.body).substr(0, count);
  if (!WriteAll(ssl, text)) return false;
  for (std::size_t sent = 0; sent < count - text.size();) {
    const std::size_t size = std::min(kFillerBlock, count - text.size() - sent);
    // `sent % 26` resumes the repeating pattern where the previous block stopped, so block borders
    // leave no trace in the bytes.
    if (!WriteAll(ssl, FillerStretch().substr(sent % 26, size))) return false;
    sent += size;
  }
  return true;
}

// Writes `response` as its fault says; true when the connection may serve another request.
bool Respond(SSL* ssl, const HttpResponse& response, bool head_request, bool close) {
  if (!WriteAll(ssl, SerializeHead(response, close))) return false;
  const std::size_t total = response.body.size() + response.filler;
  const bool has_body = SendsBody(response.status, head_request);
  // Capped so that a cut beyond the end sends the whole body and no more.
  const std::size_t cut = has_body ? std::min(response.cut_after, total) : 0;
  switch (response.fault) {
    case Fault::kCloseMidBody:
    case Fault::kResetStream:
      // The head has already announced the full length: with 100 bytes and a cut after 40, the
      // client reads Content-Length: 100, gets 40 bytes and then the close. HTTP/1.1 has no
      // streams, so a stream reset is played as the same close.
      WriteBody(ssl, response, cut);
      return false;
    case Fault::kUnfinishedChunks: {
      char size[32];
      // Chunk sizes are hexadecimal: a cut of 26 is announced as "1a". A cut of 0 writes no chunk,
      // because a zero size would mark the end of the body, and that mark is what this fault
      // leaves out.
      const int length = std::snprintf(size, sizeof size, "%zx\r\n", cut);
      if (cut > 0 && WriteAll(ssl, std::string_view(size, static_cast<std::size_t>(length))) &&
          WriteBody(ssl, response, cut)) {
        WriteAll(ssl, "\r\n");
      }
      return false;
    }
    case Fault::kNone:
    case Fault::kNoAnswer:
      break;
  }
  return (!has_body || WriteBody(ssl, response, total)) && !close;
}

// Answers a request the server will not read to its end, then reads and drops what the client
// still sends, for a second or 8 MiB at most, before the connection closes: a close while the
// client is still sending would reach it as a broken pipe or a reset instead of the answer.
void Refuse(SSL* ssl, int status) {
  HttpResponse response{status, {{"Content-Type", "text/plain"}}, "malformed request\n"};
  if (!WriteAll(ssl, SerializeResponse(response, false, true))) return;
  const timeval wait{.tv_sec = 1, .tv_usec = 0};
  // Replaces the 60 seconds set by ConfigureConnection and applies to each wait on the socket,
  // while the 8 MiB bound covers the sum of what is dropped.
  setsockopt(SSL_get_fd(ssl), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string dropped;
  for (std::size_t total = 0; total < (std::size_t{8} << 20) && ReadSome(ssl, dropped);) {
    total += dropped.size();
    dropped.clear();
  }
}

// Moves the body that `framing` announces from `buffer` (reading more as needed) to `body`.
std::expected<void, int> ReadBody(SSL* ssl, const BodyFraming& framing, std::string& buffer,
                                  std::string& body) {
  if (!framing.chunked) {
    while (buffer.size() < framing.length) {
      if (!ReadSome(ssl, buffer)) return std::unexpected(kConnectionLost);
    }
    body = buffer.substr(0, framing.length);
    // Bytes after the body stay in `buffer`: they belong to the next request, which the client may
    // have sent already.
    buffer.erase(0, framing.length);
    return {};
  }
  while (true) {
    ChunkedBody chunked = DecodeChunked(buffer);
    switch (chunked.state) {
      case ChunkedBody::State::kDone:
        body = std::move(chunked.body);
        buffer.erase(0, chunked.consumed);
        return {};
      case ChunkedBody::State::kMalformed:
        return std::unexpected(400);
      case ChunkedBody::State::kTooLarge:
        return std::unexpected(413);
      case ChunkedBody::State::kIncomplete:
        // DecodeChunked bounds the decoded body; this bounds the raw bytes, so endless chunk
        // extensions or trailer fields cannot grow the buffer without limit.
        if (buffer.size() > kMaxBodyBytes + kMaxHeadBytes) return std::unexpected(413);
        if (!ReadSome(ssl, buffer)) return std::unexpected(kConnectionLost);
    }
  }
}

// Waits for a complete request head in `buffer`; its length, or empty when the connection ends.
std::expected<std::size_t, int> ReadHead(SSL* ssl, std::string& buffer) {
  while (true) {
    while (buffer.starts_with("\r\n")) buffer.erase(0, 2);  // stray line ends between requests
    // The length leaves out the blank line, so the caller must remove 4 bytes more than it gets.
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) return end;
    // Tested after the search, so body bytes that arrived along with a complete head do not count
    // against the head's bound.
    if (buffer.size() > kMaxHeadBytes) return std::unexpected(431);
    if (!ReadSome(ssl, buffer)) return std::unexpected(kConnectionLost);
  }
}

}  // namespace

// The context keeps the address of versions_ for the ALPN callback, so this object must stay where
// it is. The socket listens from here on: clients that connect before Start wait in the backlog.
HttpsServer::HttpsServer(const TlsIdentity& identity, int port, HttpVersions versions)
    : versions_(versions), context_(NewContext(identity, &versions_)), listener_(Listen(port)) {
  port_ = BoundPort(listener_.get());
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) Fail("pipe");
  wake_read_.Reset(pipe_fds[0]);
  wake_write_.Reset(pipe_fds[1]);
}

// Both callbacks are stored before the thread starts, so the threads read them without a lock. The
// handler runs on the connection threads, possibly several at once, and must cope with that.
void HttpsServer::Start(Handler handler, Log log) {
  handler_ = std::move(handler);
  log_ = std::move(log);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpsServer::~HttpsServer() { Stop(); }

void HttpsServer::Stop() {
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    // A second call, such as the destructor's after an explicit Stop, ends here without waiting
    // for a first one still at work.
    if (stopping_) return;
    stopping_ = true;
  }
  const char wake = 'x';
  // The byte is left unread, so the pipe stays readable and wakes AcceptLoop and all connections
  // waiting in Hold, not just one poll.
  while (write(wake_write_.get(), &wake, 1) < 0 && errno == EINTR) {
  }
  // Joined before the list is emptied, so no connection can be added afterwards. Without a Start
  // there is no thread to join.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (const auto& connection : connections_) {
      // `open` is checked under the mutex because a closed descriptor's number may already belong
      // to another file.
      if (connection->open) shutdown(connection->socket.get(), SHUT_RDWR);
    }
    connections.swap(connections_);
  }
  // Joined without mutex_, which Serve still has to take on its way out; holding it here would
  // deadlock.
  for (const auto& connection : connections) connection->thread.join();
}

void HttpsServer::AcceptLoop() {
  BlockSigpipe();
  while (true) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is looked at before the listener, so a stop wins over clients still waiting to
    // be accepted.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    UniqueFd socket(
        accept4(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC));
    if (!socket.valid()) {
      // Out of descriptors or an aborted handshake: try again shortly rather than spin.
      if (errno != EINTR && errno != ECONNABORTED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    Launch(std::move(socket), RemoteText(address));
  }
}

void HttpsServer::Launch(UniqueFd socket, std::string remote) {
  // Held until `ref.thread` is assigned, so that Stop and ReapFinished cannot see an entry whose
  // thread is not set yet. If the server is stopping, the return closes the socket through its
  // owner.
  std::lock_guard lock(mutex_);
  ReapFinished();
  if (stopping_) return;
  auto connection = std::make_unique<Connection>();
  connection->socket = std::move(socket);
  connection->remote = std::move(remote);
  connection->held = hold_new_;
  Connection& ref = *connection;
  connections_.push_back(std::move(connection));
  ref.thread = std::thread([this, &ref] { Serve(ref); });
}

// The caller must hold mutex_. The join is short, since `finished` is the last thing Serve sets
// and the thread needs no lock after it. Ended connections stay listed until the next Launch or
// Stop.
void HttpsServer::ReapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void HttpsServer::Serve(Connection& connection) {
  BlockSigpipe();
  ConfigureConnection(connection.socket.get());
  SSL* ssl = connection.held ? nullptr : SSL_new(context_.get());
  if (connection.held) {
    Note(connection.remote, "held without a handshake");
    Hold(connection.socket.get());
  } else if (ssl != nullptr && SSL_set_fd(ssl, connection.socket.get()) == 1 &&
             SSL_accept(ssl) == 1) {
    Speak(ssl, connection.remote);
    // Sends close_notify, so the client can tell an orderly end of the TLS stream from a cut
    // connection.
    SSL_shutdown(ssl);
  } else {
    Note(connection.remote, "TLS handshake failed");
  }
  // Accepts null, as for a held connection, and leaves the descriptor open: SSL_set_fd does not
  // hand over its ownership.
  SSL_free(ssl);
  {
    std::lock_guard lock(mutex_);
    // Must come before the socket is closed, so that Stop cannot shut down a descriptor number
    // that has been reused.
    connection.open = false;
  }
  connection.socket.Reset();
  connection.finished = true;
}

void HttpsServer::Speak(SSL* ssl, const std::string& remote) {
  if (NegotiatedHttp2(ssl)) {
    Note(remote, "HTTP/2");
    return ServeHttp2(ssl, remote,
                      [this](const HttpRequest& request) { return Dispatch(request); });
  }
  // The ALPN callback is not called for a client that sends no ALPN at all, so its handshake
  // succeeds even here and the refusal has to follow it.
  if (versions_ == HttpVersions::kOnlyHttp2) {
    return Note(remote, "refused, the client offered no ALPN and only HTTP/2 is served");
  }
  Note(remote, "HTTP/1.1");
  Converse(ssl, remote);
}

void HttpsServer::Converse(SSL* ssl, const std::string& remote) {
  // Lives across requests, as one read may bring the end of one request and the start of the next.
  std::string buffer;
  while (true) {
    const auto head_length = ReadHead(ssl, buffer);
    if (!head_length) {
      if (head_length.error() != kConnectionLost) Refuse(ssl, head_length.error());
      return;
    }
    HttpRequest request;
    request.remote = remote;
    const auto parsed = ParseHead(std::string_view(buffer).substr(0, *head_length), request);
    buffer.erase(0, *head_length + 4);
    if (!parsed) return Refuse(ssl, parsed.error());
    const auto framing = FramingOf(request);
    if (!framing) return Refuse(ssl, framing.error());
    // Sent before ReadBody, or client and server would wait for each other. FramingOf comes
    // earlier still, so an announced length above the limit gets 413 instead of an invitation to
    // send.
    if ((framing->chunked || framing->length > 0) && ExpectsContinue(request) &&
        !WriteAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n")) {
      return;
    }
    const auto body = ReadBody(ssl, *framing, buffer, request.body);
    if (!body) {
      if (body.error() != kConnectionLost) Refuse(ssl, body.error());
      return;
    }
    const bool close = !KeepsAlive(request);
    const HttpResponse response = Dispatch(request);
    // Keeps this thread and its connection waiting; requests already in `buffer` go unanswered
    // too.
    if (response.fault == Fault::kNoAnswer) return Hold(SSL_get_fd(ssl));
    if (!Respond(ssl, response, request.method == "HEAD", close)) return;
  }
}

// Returns when the client closes its side or the server stops. Data from the client does not end
// the wait, and the socket's 60-second timeouts do not apply to poll.
void HttpsServer::Hold(int socket) const {
  // The wake pipe becomes readable at Stop(), which also shuts the socket down.
  pollfd fds[2] = {{wake_read_.get(), POLLIN, 0}, {socket, POLLRDHUP, 0}};
  while (poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
}

void HttpsServer::Note(const std::string& remote, const std::string& what) {
  if (!log_) return;
  // Lines from different connection threads reach the log callback one at a time.
  std::lock_guard lock(log_mutex_);
  log_("connection " + remote + ": " + what);
}

// An exception that left a connection's thread would end the whole process, so whatever the
// handler throws becomes a 500 answer, for HTTP/1.1 and HTTP/2 alike.
HttpResponse HttpsServer::Dispatch(const HttpRequest& request) {
  try {
    return handler_(request);
  } catch (const std::exception& error) {
    return {500, {{"Content-Type", "text/plain"}}, std::string("sandbox error: ") + error.what()};
  } catch (...) {
    return {500, {{"Content-Type", "text/plain"}}, "sandbox error\n"};
  }
}

}  // namespace velto::sandbox
