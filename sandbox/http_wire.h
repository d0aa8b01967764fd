// HTTP/1.1 framing for the sandbox's server: parsing a request head, working out how its body is
// delimited, removing the chunked transfer coding, and writing a response.
//
// The parser is strict where leniency would hide a client fault (bare line ends, folded headers,
// conflicting lengths) and keeps everything else exactly as sent.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "sandbox/http_message.h"

namespace velto::sandbox {

inline constexpr std::size_t kMaxHeadBytes = std::size_t{64} * 1024;
inline constexpr std::size_t kMaxBodyBytes = std::size_t{16} * 1024 * 1024;

// Fills method, target, version and headers from `head` (the text before the blank line).
// On failure, the status to answer with.
std::expected<void, int> ParseHead(std::string_view head, HttpRequest& request);

struct BodyFraming {
  bool chunked = false;
  std::size_t length = 0;  // when not chunked
};
// From Content-Length and Transfer-Encoding; on failure, the status to answer with.
std::expected<BodyFraming, int> FramingOf(const HttpRequest& request);

struct ChunkedBody {
  enum class State { kIncomplete, kDone, kMalformed, kTooLarge };
  State state = State::kIncomplete;
  std::string body;
  std::size_t consumed = 0;  // bytes of `data` taken, trailers included
};
// Decodes a chunked body at the start of `data`.
ChunkedBody DecodeChunked(std::string_view data);

// Whether the connection stays open after answering `request`.
bool KeepsAlive(const HttpRequest& request);

// Whether the client waits for "100 Continue" before sending the body.
bool ExpectsContinue(const HttpRequest& request);

// Whether a response with `status` to a request (HEAD or not) carries a body.
bool SendsBody(int status, bool head_request);

// The status line and headers of a response. Content-Length (of the body and its filler) or,
// for Fault::kUnfinishedChunks, Transfer-Encoding: chunked, and Connection are set here; a
// handler's own values for them are dropped, CR and LF in header texts become blanks.
std::string SerializeHead(const HttpResponse& response, bool close);

// Head and body of a response that has no filler and no fault.
std::string SerializeResponse(const HttpResponse& response, bool head_request, bool close);

}  // namespace velto::sandbox
