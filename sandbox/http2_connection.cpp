/*
 * Serves one HTTP/2 connection over TLS, with nghttp2 doing the framing and this code the reading,
 * writing and answering. Bytes received are fed to nghttp2, whose callbacks assemble each request
 * in its Stream and queue it once whole. The loop then calls the handler and submits the response,
 * and nghttp2 pulls the body through ReadBody while frames are being flushed. Scripted faults are
 * raised in ReadBody and carried out by the loop. Everything runs on the calling thread, so the
 * shared members need no lock.
 */
#include "sandbox/http2_connection.h"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/http_wire.h"
#include "sandbox/tls_io.h"

namespace velto::sandbox {
namespace {

using Handler = std::function<HttpResponse(const HttpRequest&)>;

// Frames are gathered up to about this size before a TLS write, which saves small writes and
// bounds the memory a large body takes.
constexpr std::size_t kWriteBatch = std::size_t{64} * 1024;
constexpr uint32_t kMaxConcurrentStreams = 100;

std::string_view View(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Header fields HTTP/2 forbids, the connection being its own business.
bool IsConnectionSpecific(std::string_view name) {
  for (const char* forbidden :
       {"Connection", "Keep-Alive", "Proxy-Connection", "Transfer-Encoding", "Upgrade"}) {
    if (HeaderNameEquals(name, forbidden)) return true;
  }
  return false;
}

// A header text as HTTP/2 may carry it: line ends as blanks (as on HTTP/1.1), no blanks around
// a value, names in lower case.
std::string Cleaned(std::string_view text, bool name) {
  // Blanks are trimmed after line ends have become blanks, so "a\r\n" ends as "a", while "a\r\nb"
  // keeps two blanks inside. A text of blanks alone becomes empty.
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') c = ' ';
    if (name) c = AsciiLower(c);
    out.push_back(c);
  }
  const std::size_t first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

// :status, the handler's headers but those the server sets, and content-length.
HeaderList ResponseFields(const HttpResponse& response) {
  // The status goes first because HTTP/2 requires pseudo-header fields to come before regular
  // ones.
  HeaderList fields{{":status", std::to_string(response.status)}};
  for (const auto& [name, value] : response.headers) {
    if (IsConnectionSpecific(name) || HeaderNameEquals(name, "Content-Length")) continue;
    fields.emplace_back(Cleaned(name, true), Cleaned(value, false));
  }
  // The length is the full wire size even when a fault will cut the body, so the client can tell
  // that bytes are missing. Passing false gives HEAD the same length as GET. An unfinished chunked
  // body states no length, as chunked framing on HTTP/1.1 has none.
  if (SendsBody(response.status, false) && response.fault != Fault::kUnfinishedChunks) {
    fields.emplace_back("content-length", std::to_string(response.WireSize()));
  }
  return fields;
}

// One request and its answer, from the first header until nghttp2 closes the stream. The response
// is kept here because ReadBody goes on reading from it long after Answer has returned.
struct Stream {
  HttpRequest request;
  std::size_t head_bytes = 0;
  int refusal = 0;  // the status to answer with instead of the handler's, when too large
  HttpResponse response;
  std::size_t sent = 0;  // wire body bytes handed to nghttp2
  std::size_t end = 0;   // where the wire body stops: its size, or the cut
};

// Owns the nghttp2 session and is registered with it as user data, so the object must neither move
// nor be copied. It keeps references to the remote name and the handler, which must outlive it.
class Conversation {
 public:
  Conversation(SSL* ssl, const std::string& remote, const Handler& handler);
  ~Conversation() { nghttp2_session_del(session_); }
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  void Run();

 private:
  static int OnBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int OnHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name,
                      std::size_t name_length, const uint8_t* value, std::size_t value_length,
                      uint8_t, void* self);
  static int OnDataChunk(nghttp2_session*, uint8_t, int32_t stream_id, const uint8_t* data,
                         std::size_t length, void* self);
  static int OnFrame(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int OnStreamClose(nghttp2_session*, int32_t stream_id, uint32_t, void* self);
  static ssize_t ReadBody(nghttp2_session*, int32_t stream_id, uint8_t* buffer, std::size_t length,
                          uint32_t* flags, nghttp2_data_source* source, void* self);

  Stream* Find(int32_t stream_id);
  // Sends every frame nghttp2 has ready; false when the connection failed.
  bool Flush();
  // Reads once and hands the bytes to nghttp2; false when the connection ended.
  bool Receive();
  // Answers a request that arrived whole, unless it is never to be answered.
  void Answer(int32_t stream_id);

  SSL* ssl_;
  const std::string& remote_;
  const Handler& handler_;
  nghttp2_session* session_ = nullptr;
  std::map<int32_t, std::unique_ptr<Stream>> streams_;  // open request streams
  std::deque<int32_t> complete_;                        // requests arrived whole, unanswered
  std::vector<int32_t> to_reset_;  // streams whose bytes before a reset are out: PING, then reset
  bool closing_ = false;           // a fault cut a body: close once what is pending has gone out
};

Conversation::Conversation(SSL* ssl, const std::string& remote, const Handler& handler)
    : ssl_(ssl), remote_(remote), handler_(handler) {
  nghttp2_session_callbacks* callbacks = nullptr;
  // A failure here or below leaves session_ null, which makes Run return at once.
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return;
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, OnBeginHeaders);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, OnHeader);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, OnDataChunk);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, OnFrame);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, OnStreamClose);
  if (nghttp2_session_server_new(&session_, callbacks, this) != 0) session_ = nullptr;
  // The session has taken its own copy of the callbacks, so the table can go whether or not the
  // session was created.
  nghttp2_session_callbacks_del(callbacks);
}

// Each round first sends what is ready, then does one kind of work. Whatever submits frames goes
// back to Flush before the blocking read; otherwise the client could wait for an answer while this
// side waits for the client.
void Conversation::Run() {
  if (session_ == nullptr) return;
  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams}};
  if (nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, 1) != 0) return;
  // ReadBody may set closing_ during Flush, which still writes all it has gathered. The loop then
  // stops, leaving the body without its end.
  while (Flush() && !closing_) {
    if (!to_reset_.empty()) {
      // The list is taken out and emptied in one step. Each PING carries its stream's id, so that
      // the acknowledgement tells OnFrame which stream to reset.
      for (const int32_t stream_id : std::exchange(to_reset_, {})) {
        uint8_t opaque[8] = {};
        std::memcpy(opaque, &stream_id, sizeof stream_id);
        nghttp2_submit_ping(session_, NGHTTP2_FLAG_NONE, opaque);
      }
      continue;
    }
    if (!complete_.empty()) {
      const int32_t stream_id = complete_.front();
      // Requests are answered one at a time in the order they became whole; a handler that blocks
      // holds up every stream of the connection.
      complete_.pop_front();
      Answer(stream_id);
      continue;
    }
    // nghttp2 wants neither direction once the session is over, for example after a GOAWAY with no
    // stream left.
    if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0) {
      return;
    }
    if (!Receive()) return;
  }
}

Stream* Conversation::Find(int32_t stream_id) {
  const auto found = streams_.find(stream_id);
  return found == streams_.end() ? nullptr : found->second.get();
}

bool Conversation::Flush() {
  std::string out;
  while (true) {
    // The bytes behind data are valid only until the next call, so they are copied. A size of 0
    // means nothing can be sent now, which includes a body waiting for the client to open its
    // flow-control window.
    const uint8_t* data = nullptr;
    const ssize_t size = nghttp2_session_mem_send(session_, &data);
    if (size < 0) return false;
    if (size == 0) break;
    out.append(View(data, static_cast<std::size_t>(size)));
    if (out.size() >= kWriteBatch) {
      if (!WriteAll(ssl_, out)) return false;
      out.clear();
    }
  }
  return WriteAll(ssl_, out);
}

bool Conversation::Receive() {
  std::string input;
  if (!ReadSome(ssl_, input)) return false;
  // The callbacks run inside this call, so on return complete_ may hold several new requests, or
  // streams may be gone.
  const ssize_t used = nghttp2_session_mem_recv(
      session_, reinterpret_cast<const uint8_t*>(input.data()), input.size());
  if (used < 0) {
    Flush();  // the GOAWAY that nghttp2 queued for the protocol error
    return false;
  }
  return true;
}

// Turns a whole request into a submitted response; nothing is written here, as the next Flush
// sends it. A refused request never reaches the handler.
void Conversation::Answer(int32_t stream_id) {
  Stream* stream = Find(stream_id);
  if (stream == nullptr) return;
  if (stream->refusal != 0) {
    stream->response = {stream->refusal, {{"Content-Type", "text/plain"}}, "malformed request\n"};
  } else {
    stream->response = handler_(stream->request);
    // The stream stays open without a reply until the client closes it or the connection ends;
    // other streams go on.
    if (stream->response.fault == Fault::kNoAnswer) return;
  }
  const HttpResponse& response = stream->response;
  const bool has_body = SendsBody(response.status, stream->request.method == "HEAD");
  // A fault stops the body at cut_after, but never beyond its real size: cut_after 5000 on a body
  // of 100 bytes gives 100. Without a body the end is 0.
  stream->end = !has_body ? 0
                : response.fault == Fault::kNone
                    ? response.WireSize()
                    : std::min(response.cut_after, response.WireSize());
  const HeaderList fields = ResponseFields(response);
  std::vector<nghttp2_nv> nva;
  nva.reserve(fields.size());
  for (const auto& [name, value] : fields) {
    // nghttp2 copies the texts; it never writes through these pointers.
    nva.push_back({reinterpret_cast<uint8_t*>(const_cast<char*>(name.data())),
                   reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())), name.size(),
                   value.size(), NGHTTP2_NV_FLAG_NONE});
  }
  nghttp2_data_provider provider{};
  provider.source.ptr = stream;
  provider.read_callback = ReadBody;
  // A fault needs ReadBody to be called even where no body is due, as for HEAD, since that is
  // where it takes effect. Without a provider nghttp2 ends the stream with the header frame.
  const bool body_frames = has_body || response.fault != Fault::kNone;
  nghttp2_submit_response(session_, stream_id, nva.data(), nva.size(),
                          body_frames ? &provider : nullptr);
}

int Conversation::OnBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  auto& conversation = *static_cast<Conversation*>(self);
  // Trailers also arrive as HEADERS but in another category; without this check they would replace
  // the Stream already being filled.
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  auto stream = std::make_unique<Stream>();
  stream->request.version = "HTTP/2";
  stream->request.remote = conversation.remote_;
  // Both the map and nghttp2's data source refer to this Stream, so its address must hold until
  // OnStreamClose erases it.
  conversation.streams_[frame->hd.stream_id] = std::move(stream);
  return 0;
}

int Conversation::OnHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name,
                           std::size_t name_length, const uint8_t* value, std::size_t value_length,
                           uint8_t, void* self) {
  auto& conversation = *static_cast<Conversation*>(self);
  // Trailer fields are not kept, as on HTTP/1.1.
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  Stream* stream = conversation.Find(frame->hd.stream_id);
  if (stream == nullptr) return 0;
  stream->head_bytes += name_length + value_length;
  // Counts name and value bytes over all fields. Once refused, later fields and body bytes are
  // dropped, but the 431 goes out only when the request has ended.
  if (stream->head_bytes > kMaxHeadBytes) stream->refusal = 431;
  if (stream->refusal != 0) return 0;
  const std::string_view key = View(name, name_length);
  const std::string_view text = View(value, value_length);
  HttpRequest& request = stream->request;
  // The assignments copy, as nghttp2's buffers do not outlive the callback. Other pseudo-header
  // fields, such as :scheme, are left out.
  if (key == ":method") {
    request.method = text;
  } else if (key == ":path") {
    request.target = text;
  } else if (key == ":authority") {
    request.authority = text;
  } else if (!key.starts_with(':')) {
    request.headers.emplace_back(key, text);
  }
  return 0;
}

int Conversation::OnDataChunk(nghttp2_session*, uint8_t, int32_t stream_id, const uint8_t* data,
                              std::size_t length, void* self) {
  Stream* stream = static_cast<Conversation*>(self)->Find(stream_id);
  if (stream == nullptr || stream->refusal != 0) return 0;
  // Checked before appending, so the stored body never exceeds the limit. The part already kept is
  // freed, and further chunks are ignored because refusal is set.
  if (stream->request.body.size() + length > kMaxBodyBytes) {
    stream->refusal = 413;
    stream->request.body.clear();
    return 0;
  }
  stream->request.body.append(View(data, length));
  return 0;
}

int Conversation::OnFrame(nghttp2_session* session, const nghttp2_frame* frame, void* self) {
  auto& conversation = *static_cast<Conversation*>(self);
  if (frame->hd.type == NGHTTP2_PING && (frame->hd.flags & NGHTTP2_FLAG_ACK) != 0) {
    // The client has read what went before the PING: the response head is its own.
    int32_t stream_id = 0;
    // Read back as Run wrote it, in the same process, so byte order does not matter. The stream
    // may have closed while the PING was under way, hence the lookup.
    std::memcpy(&stream_id, frame->ping.opaque_data, sizeof stream_id);
    if (conversation.Find(stream_id) != nullptr) {
      nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, stream_id, NGHTTP2_INTERNAL_ERROR);
    }
    return 0;
  }
  // A request ends with its HEADERS when it has no body, with its last DATA, or with trailers,
  // which are HEADERS again.
  const bool request_frame = frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA;
  if (request_frame && (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0 &&
      conversation.Find(frame->hd.stream_id) != nullptr) {
    conversation.complete_.push_back(frame->hd.stream_id);  // the request is whole
  }
  return 0;
}

int Conversation::OnStreamClose(nghttp2_session*, int32_t stream_id, uint32_t, void* self) {
  auto& conversation = *static_cast<Conversation*>(self);
  conversation.streams_.erase(stream_id);
  // A client may cancel a request that is still queued; taking it out spares the handler a call
  // for a stream that is gone.
  std::erase(conversation.complete_, stream_id);
  return 0;
}

ssize_t Conversation::ReadBody(nghttp2_session*, int32_t stream_id, uint8_t* buffer,
                               std::size_t length, uint32_t* flags, nghttp2_data_source* source,
                               void* self) {
  auto& stream = *static_cast<Stream*>(source->ptr);
  const HttpResponse& response = stream.response;
  // nghttp2 sets length for each call, so a body usually takes several; sent remembers the
  // position between them. At the end count is 0.
  const std::size_t count = std::min(length, stream.end - stream.sent);
  response.CopyWireBody(stream.sent, count, reinterpret_cast<char*>(buffer));
  stream.sent += count;
  // A fault takes effect on the call after the last bytes before it went out.
  if (stream.sent < stream.end || (count > 0 && response.fault != Fault::kNone)) {
    return static_cast<ssize_t>(count);
  }
  switch (response.fault) {
    case Fault::kNone:
    case Fault::kNoAnswer:
      break;
    case Fault::kResetStream:
      static_cast<Conversation*>(self)->to_reset_.push_back(stream_id);
      // Deferring stops nghttp2 from asking this stream for more without ending it, so the frames
      // already made go out and the loop can do the rest.
      return NGHTTP2_ERR_DEFERRED;
    case Fault::kCloseMidBody:
    case Fault::kUnfinishedChunks:
      static_cast<Conversation*>(self)->closing_ = true;
      return NGHTTP2_ERR_DEFERRED;
  }
  *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(count);
}

}  // namespace

void ServeHttp2(SSL* ssl, const std::string& remote, const Handler& handler) {
  Conversation(ssl, remote, handler).Run();
}

}  // namespace velto::sandbox
