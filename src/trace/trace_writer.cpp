#include "trace/trace_writer.h"

#include <utility>

#include "platform/file.h"
#include "platform/url/form.h"
#include "trace/record_text.h"

namespace velto::trace {
namespace {

// The proxy variables whose addresses' passwords are hidden by value.
constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                           "http_proxy"};

// The password of a proxy address ("http://user:password@host"), decoded, and user:password.
void AddProxyPassword(std::string_view address, std::vector<std::string>& secrets) {
  const std::size_t scheme = address.find("://");
  const std::size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t at = address.substr(0, address.find_first_of("/?#", begin)).rfind('@');
  if (at == std::string_view::npos || at < begin) return;
  const std::string_view user_info = address.substr(begin, at - begin);
  secrets.emplace_back(user_info);
  const std::size_t colon = user_info.find(':');
  if (colon == std::string_view::npos) return;
  const std::string password(user_info.substr(colon + 1));
  secrets.push_back(password);
  const auto decoded = platform::url::DecodeForm("p=" + password);
  if (!decoded.values.empty()) secrets.push_back(decoded.values.front().second);
}

}  // namespace

std::vector<std::string> ProxySecrets(const platform::http::NetworkSettings& network) {
  std::vector<std::string> secrets;
  for (const char* name : kProxyVariables) {
    const auto found = network.proxy_variables.find(name);
    if (found != network.proxy_variables.end()) AddProxyPassword(found->second, secrets);
  }
  return secrets;
}

Writer::Writer(int fd, std::chrono::steady_clock::time_point run_start,
               const std::vector<std::string>& secrets)
    : fd_(std::in_place, fd), run_start_(run_start) {
  for (const std::string& secret : secrets) secrets_.Add(secret);
}

void Writer::Observe(const platform::http::ExchangeRecord& exchange) {
  LearnFromRecord(exchange, secrets_);
  Write(RecordText(++records_, run_start_, exchange, secrets_));
}

void Writer::Close(std::string_view last_line) {
  Write(secrets_.Scrub(last_line) + "\n");
  fd_.reset();
}

void Writer::Write(std::string_view text) {
  if (!fd_) return;
  const errors::Status written = platform::file::WriteAll(fd_->get(), text, "trace");
  (void)written;  // a write that fails is dropped: the trace never changes the run
}

errors::Result<std::unique_ptr<Writer>> Open(std::string_view path,
                                             std::chrono::steady_clock::time_point run_start,
                                             const std::vector<std::string>& secrets) {
  if (path.empty()) return std::unique_ptr<Writer>();
  auto fd = platform::file::CreateInPlace(std::string(path), 0600);
  if (!fd) return errors::Fail(fd.error());
  return std::make_unique<Writer>(*fd, run_start, secrets);
}

}  // namespace velto::trace
