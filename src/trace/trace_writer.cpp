#include "trace/trace_writer.h"

#include <utility>

#include "platform/file.h"
#include "platform/http/proxy_credentials.h"
#include "platform/url/form.h"
#include "platform/url/url.h"
#include "trace/one_line.h"
#include "trace/record_text.h"

namespace velto::trace {
namespace {

// `text` percent-decoded (and "+" read as a blank), as libcurl and a form reader take it.
std::string Decoded(std::string_view text) {
  const auto decoded = platform::url::DecodeForm("v=" + std::string(text));
  return decoded.values.empty() ? std::string(text) : decoded.values.front().second;
}

// The user-info of a proxy address, by the rule for a typed address, and its user and
// password as written and decoded.
void LearnProxy(std::string_view address, Secrets& secrets) {
  const auto user_info = platform::http::TypedUserInfo(address);
  if (!user_info) return;
  secrets.Add(*user_info);
  const std::size_t colon = user_info->find(':');
  const std::string_view user = user_info->substr(0, colon);
  const std::string_view password =
      colon == std::string_view::npos ? std::string_view() : user_info->substr(colon + 1);
  secrets.AddPair(Decoded(user), Decoded(password));
}

// The query of the address a user set, and each of its values.
void LearnQuery(std::string_view address, Secrets& secrets) {
  const auto parsed = platform::url::Parse(address);
  if (!parsed || parsed->raw_query.empty()) return;
  secrets.Add(parsed->raw_query);
  for (const auto& [name, value] : platform::url::DecodeForm(parsed->raw_query).values) {
    secrets.Add(value);
  }
}

}  // namespace

Writer::Writer(int fd, std::chrono::steady_clock::time_point run_start, const RunSecrets& secrets)
    : fd_(std::in_place, fd), run_start_(run_start) {
  secrets_.AddPair(secrets.email, secrets.password);
  for (const std::string& value : secrets.values) secrets_.Add(value);
  for (const std::string& address : secrets.proxy_addresses) LearnProxy(address, secrets_);
  LearnQuery(secrets.consumer_url, secrets_);
}

void Writer::Learn(std::string_view value) { secrets_.Add(value); }

void Writer::Observe(const platform::http::ExchangeRecord& exchange) {
  LearnFromRecord(exchange, secrets_);
  Write(RecordText(++records_, run_start_, exchange, secrets_));
}

void Writer::Close(std::string_view last_line) {
  std::string line = secrets_.Scrub(OneLine(last_line));
  if (line.size() > kLastLineLimit) line.resize(kLastLineLimit);
  Write(line + "\n");
  fd_.reset();
}

// Every line passes the scrubber; a write that fails is dropped: the trace never changes the
// run.
void Writer::Write(std::string_view text) {
  if (!fd_) return;
  const errors::Status written =
      platform::file::WriteAll(fd_->get(), secrets_.ScrubLines(text), "trace");
  (void)written;  // dropped: the trace never changes the run
}

errors::Result<std::unique_ptr<Writer>> Open(std::string_view path,
                                             std::chrono::steady_clock::time_point run_start,
                                             const RunSecrets& secrets) {
  if (path.empty()) return std::unique_ptr<Writer>();
  auto fd = platform::file::CreateInPlace(std::string(path), 0600);
  if (!fd) return errors::Fail(fd.error());
  return std::make_unique<Writer>(*fd, run_start, secrets);
}

}  // namespace velto::trace
