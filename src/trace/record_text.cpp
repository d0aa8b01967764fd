/*
 * Reads the heads, addresses and bodies of an exchange for two purposes: LearnFromRecord collects
 * the secrets in them, and RecordCursor writes them as redacted lines. Both split heads with
 * HeadLines and HeaderLine. The cursor keeps its place as hop, head and received line, so More can
 * be called again as the same exchange grows, and End lifts the hold on the last answer before it
 * runs More one final time. End then adds what is known only at the finish: body, failure and
 * duration.
 */
#include "trace/record_text.h"

#include <optional>
#include <vector>

#include "platform/http/proxy_credentials.h"
#include "platform/http/request.h"
#include "platform/url/form.h"
#include "platform/url/url.h"
#include "trace/body_text.h"
#include "trace/one_line.h"
#include "trace/redaction.h"

namespace velto::trace {
namespace {

namespace http = platform::http;

// Both views point into the head they were cut from, so a Line must not outlive the record.
struct Line {
  std::string_view name;
  std::string_view value;
};

// The lines of a head, without their line ends and without empty ones.
std::vector<std::string_view> HeadLines(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < head.size()) {
    const std::size_t end = head.find('\n', at);
    // A last line without a line feed runs to the end of the head and is kept.
    const std::string_view line =
        http::TrimHeaderText(head.substr(at, end == std::string_view::npos ? end : end - at));
    if (!line.empty()) lines.push_back(line);
    at = end == std::string_view::npos ? head.size() : end + 1;
  }
  return lines;
}

std::optional<Line> HeaderLine(std::string_view line) {
  // The first colon divides the line, so "Host: a:80" gives the value "a:80".
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return Line{http::TrimHeaderText(line.substr(0, colon)),
              http::TrimHeaderText(line.substr(colon + 1))};
}

// Every header line of the heads a hop sent and received.
template <typename Each>
void EachHeader(const http::HopRecord& hop, Each each) {
  for (const auto& head : hop.heads) {
    const auto sent = HeadLines(head.sent);
    // The first line sent is the request line, whose address may hold a colon and would pass for a
    // header.
    for (std::size_t i = 1; i < sent.size(); ++i) {
      if (auto line = HeaderLine(sent[i])) each(*line, true);
    }
    for (const std::string& received : head.received) {
      const std::string_view line = http::TrimHeaderText(received);
      if (line.starts_with("HTTP/")) continue;
      if (auto header = HeaderLine(line)) each(*header, false);
    }
  }
}

// The value of the last header `name` received for the final request of a hop.
std::string ReceivedHeader(const http::HopRecord& hop, std::string_view name) {
  std::string value;
  // Only the last head counts, so the answer to a CONNECT does not lend its headers to the request
  // that followed it. Among repeated headers the last one wins.
  if (hop.heads.empty()) return value;
  for (const std::string& received : hop.heads.back().received) {
    const auto line = HeaderLine(http::TrimHeaderText(received));
    if (line && http::SameHeaderName(line->name, name)) {
      value = std::string(line->value);
    }
  }
  return value;
}

void LearnFromPairs(std::string_view pairs, Secrets& secrets) {
  // The values are learnt in decoded form, as DecodeForm returns them.
  for (const auto& [name, value] : platform::url::DecodeForm(pairs).values) {
    if (IsSecretField(name)) secrets.Add(value);
  }
}

// The credentials of an Authorization value: a bearer token, or an OAuth header's quoted
// token, consumer key and signature (decoded).
void LearnFromAuthorization(std::string_view value, Secrets& secrets) {
  const std::size_t blank = value.find(' ');
  // With no blank there is no scheme to split off, so the whole value is taken as the credential.
  if (blank == std::string_view::npos) return secrets.Add(value);
  const std::string_view scheme = value.substr(0, blank);
  const std::string_view rest = http::TrimHeaderText(value.substr(blank + 1));
  // For any scheme but OAuth, all that follows the scheme is one secret: "Bearer abc" teaches
  // "abc".
  if (scheme != "OAuth") return secrets.Add(rest);
  std::size_t at = 0;
  while (at < rest.size()) {
    const std::size_t end = rest.find(',', at);
    const std::string_view pair =
        http::TrimHeaderText(rest.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? rest.size() : end + 1;
    // The first "=" ends the name, so a value that holds further ones stays whole.
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view quoted = pair.substr(equals + 1);
    if (quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"') {
      quoted = quoted.substr(1, quoted.size() - 2);
    }
    if (IsSecretField(pair.substr(0, equals))) {
      // Both spellings are learnt, since either may turn up elsewhere: "a%3D" as sent and "a=" as
      // decoded. The "v=" makes the value a form of one field, so that the form decoder can read
      // it.
      secrets.Add(quoted);
      const auto decoded = platform::url::DecodeForm("v=" + std::string(quoted));
      if (!decoded.values.empty()) secrets.Add(decoded.values.front().second);
    }
  }
}

// "/path?query" of an address, as a request line shows it.
std::string PathAndQueryOf(std::string_view url) {
  auto parsed = platform::url::Parse(url);
  if (!parsed) return std::string(url);
  // An address without a path is requested as "/".
  std::string target = parsed->raw_path.empty() ? "/" : parsed->raw_path;
  if (!parsed->raw_query.empty()) target.append("?").append(parsed->raw_query);
  return target;
}

std::string QueryOf(std::string_view url) {
  auto parsed = platform::url::Parse(url);
  return parsed ? parsed->raw_query : std::string();
}

std::string ConnectionLine(const http::HopRecord& hop) {
  // Protocol and address both empty mean that nothing was connected; new_connection is not
  // consulted then.
  std::string line = hop.http_version.empty() && hop.address.empty()
                         ? "* no connection"
                         : (hop.new_connection ? "* new connection" : "* reused connection");
  for (const std::string* part : {&hop.http_version, &hop.address, &hop.tls_version}) {
    if (!part->empty()) line += ", " + *part;
  }
  if (!hop.proxy.empty()) line += " (via proxy " + http::WithUserInfoHidden(hop.proxy) + ")";
  return line + "\n";
}

// "GET /path HTTP/1.1" as "> GET /path", its address redacted.
std::string RequestLine(std::string_view line) {
  const std::size_t method_end = line.find(' ');
  if (method_end == std::string_view::npos) return "> " + std::string(line) + "\n";
  std::string_view target = line.substr(method_end + 1);
  // The search runs from the end, so the same text inside the address does not cut it short.
  if (const std::size_t version = target.rfind(" HTTP/"); version != std::string_view::npos) {
    target = target.substr(0, version);
  }
  return "> " + std::string(line.substr(0, method_end)) + " " + RedactURL(target) + "\n";
}

// The lines of a head as sent.
std::string SentText(const http::WireHead& head) {
  std::string out;
  const auto sent = HeadLines(head.sent);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i == 0) {
      out += RequestLine(sent[i]);
    } else if (auto line = HeaderLine(sent[i])) {
      out += "> " + std::string(line->name) + ": " + RedactHeader(line->name, line->value) + "\n";
    }
  }
  return out;
}

// A line received for a head; empty for the blank line that ends it.
std::string ReceivedText(std::string_view received) {
  const std::string_view line = http::TrimHeaderText(received);
  if (line.empty()) return {};
  if (line.starts_with("HTTP/")) {
    // The protocol is dropped, as the connection line gives it: "HTTP/1.1 200 OK" becomes "< 200
    // OK".
    const std::size_t blank = line.find(' ');
    return "< " +
           std::string(
               http::TrimHeaderText(blank == std::string_view::npos ? "" : line.substr(blank))) +
           "\n";
  }
  if (auto header = HeaderLine(line)) {
    return "< " + std::string(header->name) + ": " + RedactHeader(header->name, header->value) +
           "\n";
  }
  return {};
}

// The sent Content-Type of the request head of a hop.
bool SentAsForm(const http::HopRecord& hop) {
  if (hop.heads.empty()) return false;
  // The first Content-Type of the hop's last head decides. Its value need only start with the form
  // type, so a parameter such as a charset may follow.
  for (const auto line : HeadLines(hop.heads.back().sent)) {
    if (auto header = HeaderLine(line);
        header && http::SameHeaderName(header->name, "Content-Type")) {
      return header->value.starts_with(platform::url::kFormContentType);
    }
  }
  return false;
}

std::string Millis(std::chrono::steady_clock::duration d) {
  // The cast cuts off fractions: 1.9 milliseconds shows as "1ms".
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + "ms";
}

}  // namespace

void LearnFromRecord(const http::ExchangeRecord& exchange, Secrets& secrets) {
  for (const auto& hop : exchange.hops) {
    LearnFromPairs(QueryOf(hop.url), secrets);
    if (hop.body && SentAsForm(hop)) LearnFromPairs(*hop.body, secrets);
    EachHeader(hop, [&secrets](const Line& line, bool sent) {
      // Headers in both directions are searched for cookies, but Authorization only in what was
      // sent.
      for (const std::string& value : CookieValues(line.name, line.value)) secrets.Add(value);
      if (sent && IsAuthorizationHeader(line.name)) {
        LearnFromAuthorization(line.value, secrets);
      }
    });
  }
  if (!exchange.hops.empty()) {
    // The exchange keeps one body, that of the final answer, so its kind is judged by the last
    // hop's Content-Type.
    LearnFromBody(KindOf(exchange.body, ReceivedHeader(exchange.hops.back(), "Content-Type")),
                  exchange.body, secrets);
  }
}

std::string RecordCursor::More(const http::ExchangeRecord& exchange) {
  std::string out;
  if (!started_) {
    // Appended, not prepended to a temporary: GCC 12 at -O3 takes that for an overlapping copy.
    out.append("#").append(std::to_string(number_)).append(" +");
    out.append(Millis(exchange.start - run_start_)).append("\n");
    started_ = true;
  }
  while (hop_ < exchange.hops.size()) {
    const http::HopRecord& hop = exchange.hops[hop_];
    while (head_ < hop.heads.size()) {
      const http::WireHead& head = hop.heads[head_];
      if (!sent_ && !head.sent.empty()) {
        // A CONNECT goes out before the connection line, which waits for the request that the
        // tunnel carries; the hop's body is likewise left to that request.
        const bool connect = head.sent.starts_with("CONNECT ");
        if (!connect && !connection_) {
          out += ConnectionLine(hop);
          connection_ = true;
        }
        out += SentText(head);
        if (!connect && hop.body && !hop.body->empty()) {
          // OneLine keeps line feeds in the body from starting new lines of the record.
          out += "> body: " + OneLine(SentAsForm(hop) ? RedactPairs(*hop.body) : *hop.body) + "\n";
        }
      }
      sent_ = true;
      // The answer under way waits until it is whole: its body may reveal a value (a user name)
      // that its head already showed.
      const bool under_way =
          !ending_ && hop_ + 1 == exchange.hops.size() && head_ + 1 == hop.heads.size();
      for (; !under_way && received_ < head.received.size(); ++received_) {
        out += ReceivedText(head.received[received_]);
      }
      // On the last head the cursor stays put, with sent_ and received_ kept, so the next call
      // resumes there and repeats nothing. It moves on only once a later head exists, which also
      // shows that this answer is whole.
      if (head_ + 1 == hop.heads.size()) break;
      ++head_;
      sent_ = false;
      received_ = 0;
    }
    if (hop_ + 1 == exchange.hops.size()) break;
    // A hop left behind without any request but a CONNECT still gets its connection line, before
    // the flags are reset for the next hop.
    if (!connection_) out += ConnectionLine(hop);
    ++hop_;
    head_ = 0;
    sent_ = false;
    received_ = 0;
    connection_ = false;
  }
  return out;
}

std::string RecordCursor::End(const http::ExchangeRecord& exchange, const Secrets& secrets) {
  // This must come before More, which would otherwise still hold back the last answer. For one hop
  // with one head, More writes the request during the exchange, and this call writes the answer's
  // head.
  ending_ = true;
  std::string out = More(exchange);
  if (!exchange.hops.empty()) {
    const http::HopRecord& last = exchange.hops.back();
    // Still false after More when the last hop sent nothing, or only a CONNECT, as when a proxy
    // turned it down.
    if (!connection_) {
      out += ConnectionLine(last);
      // Never sent: the request as it would have gone.
      out += "> " + last.method + " " + RedactURL(PathAndQueryOf(last.url)) + " (not sent)\n";
      connection_ = true;
    }
    const std::string type = ReceivedHeader(last, "Content-Type");
    out += BodyText(KindOf(exchange.body, type), exchange.body, exchange.body_size, type, secrets);
  }
  if (!exchange.error.empty()) out += "! " + OneLine(exchange.error) + "\n";
  return out + "= " + Millis(exchange.duration) + "\n";
}

std::string RecordText(int number, std::chrono::steady_clock::time_point run_start,
                       const http::ExchangeRecord& exchange, const Secrets& secrets) {
  // A new cursor has written nothing, so this single End gives every line from the number to the
  // duration.
  return RecordCursor(number, run_start).End(exchange, secrets);
}

}  // namespace velto::trace
