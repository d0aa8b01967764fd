/*
 * Turns the bytes of an HTTP/1.1 connection into a request, and a response back into bytes,
 * without doing any I/O. ParseHead cuts the head at CRLF and gives the first line to
 * ParseRequestLine and the later ones to ParseHeaderLine. FramingOf then judges the collected
 * headers, and a chunked body goes through DecodeChunked. Head and framing errors come back as the
 * HTTP status to answer with, chunked errors as a state. Nothing is kept between calls, so
 * DecodeChunked starts again from the first chunk when it is given more data.
 */
#include "sandbox/http_wire.h"

#include <charconv>
#include <optional>

namespace velto::sandbox {
namespace {

bool IsTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// ParseHead cuts lines at the CRLF pair, so a lone CR or LF can still sit inside a line; this
// check finds it, and NUL as well.
bool HasControl(std::string_view text) {
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return true;
  }
  return false;
}

std::expected<void, int> ParseRequestLine(std::string_view line, HttpRequest& request) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return std::unexpected(400);
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::unexpected(400);
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  // The version takes all the rest of the line: "GET /a b HTTP/1.1" leaves "b HTTP/1.1" here and
  // is answered 505, while two blanks after the method make the target empty and give 400.
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || target.empty() || target.find(' ') != std::string_view::npos) {
    return std::unexpected(400);
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::unexpected(505);
  request.method = method;
  request.target = target;
  request.version = version;
  return {};
}

std::expected<void, int> ParseHeaderLine(std::string_view line, HttpRequest& request) {
  // front() needs a line that is not empty; ParseHead has already rejected empty ones.
  if (line.front() == ' ' || line.front() == '\t') return std::unexpected(400);  // folding
  const std::size_t colon = line.find(':');
  // The token check also refuses an empty name and a blank before the colon, as in "Host : a".
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
    return std::unexpected(400);
  }
  request.headers.emplace_back(std::string(line.substr(0, colon)),
                               std::string(TrimBlanks(line.substr(colon + 1))));
  return {};
}

// Accepts decimal digits and nothing else: a sign, a blank, trailing text as in "12a", or a value
// too large for size_t gives nullopt.
std::optional<std::size_t> ParseLength(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 421:
      return "Misdirected Request";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

// A CR or LF left in place would end the line early, and the rest of the text would be read as a
// header of its own.
std::string Sanitised(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

bool SendsBody(int status, bool head_request) {
  return !head_request && status >= 200 && status != 204 && status != 304;
}

std::expected<void, int> ParseHead(std::string_view head, HttpRequest& request) {
  bool first = true;
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    // The last line of the head has no CRLF, as the caller cuts the head before the blank line;
    // `end` is then npos and substr takes all that remains.
    const std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 2);
    if (line.empty() || HasControl(line)) return std::unexpected(400);
    const auto parsed = first ? ParseRequestLine(line, request) : ParseHeaderLine(line, request);
    if (!parsed) return parsed;
    first = false;
  }
  if (first) return std::unexpected(400);
  return {};
}

// Repeated Content-Length headers pass when their values agree as numbers, so "5" and "05" are one
// length. A coding other than chunked, or a second Transfer-Encoding header, gives 501.
std::expected<BodyFraming, int> FramingOf(const HttpRequest& request) {
  std::optional<std::size_t> length;
  bool chunked = false;
  for (const auto& [name, value] : request.headers) {
    if (HeaderNameEquals(name, "Transfer-Encoding")) {
      if (!HeaderNameEquals(value, "chunked") || chunked) return std::unexpected(501);
      chunked = true;
    } else if (HeaderNameEquals(name, "Content-Length")) {
      const auto parsed = ParseLength(value);
      if (!parsed || (length && *length != *parsed)) return std::unexpected(400);
      length = parsed;
    }
  }
  // With both headers present, two readers could disagree on where the body ends and the next
  // request begins.
  if (chunked && length) return std::unexpected(400);
  // Judges the announced length, before any of the body is read; DecodeChunked applies the same
  // bound to chunked bodies.
  if (length && *length > kMaxBodyBytes) return std::unexpected(413);
  return BodyFraming{chunked, length.value_or(0)};
}

// `data` may hold more than the body: "5\r\nhello\r\n0\r\n\r\n" gives "hello" with `consumed` 15,
// and whatever follows is left to the caller. `consumed` stays 0 unless the state is kDone.
ChunkedBody DecodeChunked(std::string_view data) {
  ChunkedBody result;
  std::size_t position = 0;
  while (true) {
    const std::size_t line_end = data.find("\r\n", position);
    if (line_end == std::string_view::npos) return result;
    std::string_view size_text = data.substr(position, line_end - position);
    // Drops a chunk extension, the part from ';' on; without one, find gives npos and the whole
    // text stays.
    size_text = TrimBlanks(size_text.substr(0, size_text.find(';')));
    std::size_t size = 0;
    const auto [end, error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size, 16);
    if (size_text.empty() || error != std::errc() || end != size_text.data() + size_text.size()) {
      result.state = ChunkedBody::State::kMalformed;
      return result;
    }
    position = line_end + 2;
    if (size == 0) break;
    // Testing `size` alone first keeps the sum after it, and `position + size + 2` below, from
    // overflowing on a huge chunk size.
    if (size > kMaxBodyBytes || result.body.size() + size > kMaxBodyBytes) {
      result.state = ChunkedBody::State::kTooLarge;
      return result;
    }
    // Waits for the chunk's data and its closing CRLF together, so a chunk is appended whole or
    // not at all.
    if (data.size() < position + size + 2) return result;
    if (data.substr(position + size, 2) != "\r\n") {
      result.state = ChunkedBody::State::kMalformed;
      return result;
    }
    result.body.append(data.substr(position, size));
    position += size + 2;
  }
  // Trailer fields, then the blank line.
  while (true) {
    const std::size_t line_end = data.find("\r\n", position);
    if (line_end == std::string_view::npos) return result;
    const bool blank = line_end == position;
    position = line_end + 2;
    if (blank) break;
  }
  result.state = ChunkedBody::State::kDone;
  result.consumed = position;
  return result;
}

bool KeepsAlive(const HttpRequest& request) {
  const std::string* connection = request.Header("Connection");
  const bool close = connection && HeaderNameEquals(*connection, "close");
  const bool keep = connection && HeaderNameEquals(*connection, "keep-alive");
  // HTTP/1.1 connections persist unless told to close; HTTP/1.0 ones close unless the client asks
  // for keep-alive.
  return request.version == "HTTP/1.1" ? !close : keep;
}

bool ExpectsContinue(const HttpRequest& request) {
  const std::string* expect = request.Header("Expect");
  return request.version == "HTTP/1.1" && expect && HeaderNameEquals(*expect, "100-continue");
}

std::string SerializeHead(const HttpResponse& response, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                    (response.reason.empty() ? std::string(ReasonPhrase(response.status))
                                             : Sanitised(response.reason)) +
                    "\r\n";
  for (const auto& [name, value] : response.headers) {
    if (HeaderNameEquals(name, "Content-Length") || HeaderNameEquals(name, "Connection") ||
        HeaderNameEquals(name, "Transfer-Encoding")) {
      continue;
    }
    out += Sanitised(name) + ": " + Sanitised(value) + "\r\n";
  }
  // Passing false keeps the body's length in the head of an answer to HEAD too, as HTTP allows;
  // the body itself is left out by the callers that write it.
  if (SendsBody(response.status, false)) {
    out +=
        response.fault == Fault::kUnfinishedChunks
            ? std::string("Transfer-Encoding: chunked\r\n")
            : "Content-Length: " + std::to_string(response.body.size() + response.filler) + "\r\n";
  }
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  return out;
}

std::string SerializeResponse(const HttpResponse& response, bool head_request, bool close) {
  std::string out = SerializeHead(response, close);
  if (SendsBody(response.status, head_request)) out += response.body;
  return out;
}

}  // namespace velto::sandbox
