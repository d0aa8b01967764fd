#include "trace/trace_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/url/form.h"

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

namespace {

// Refuses a trace that is one of the run's own files (the same device and inode). Only a
// regular file can be one: anything else the file rule refuses anyway.
errors::Status RefuseRunFile(const std::string& path, const RunFiles& files) {
  struct stat trace{};
  if (::stat(path.c_str(), &trace) != 0 || !S_ISREG(trace.st_mode)) return {};
  const auto same = [&trace](int got, const struct stat& st) {
    return got == 0 && st.st_dev == trace.st_dev && st.st_ino == trace.st_ino;
  };
  struct stat st{};
  const char* what = nullptr;
  if (same(::stat(files.env_file.c_str(), &st), st)) {
    what = "the .env file";
  } else if (same(::stat(files.session_file.c_str(), &st), st)) {
    what = "the session file";
  } else if (same(::fstat(STDOUT_FILENO, &st), st)) {
    what = "standard output's file";
  } else if (same(::fstat(STDERR_FILENO, &st), st)) {
    what = "standard error's file";
  }
  if (what == nullptr) return {};
  return errors::Fail(errors::New(path + " is " + what));
}

}  // namespace

Writer::Writer(int fd, std::chrono::steady_clock::time_point run_start,
               const std::vector<std::string>& secrets)
    : fd_(fd), run_start_(run_start) {
  for (const std::string& secret : secrets) secrets_.Add(secret);
  platform::run_signals::SetLastWords(this);
}

Writer::~Writer() {
  platform::run_signals::SetLastWords(nullptr);
  if (fd_ >= 0) ::close(fd_);
}

void Writer::Begin(std::string_view opening) { Write(secrets_.Scrub(opening)); }

void Writer::Progress(const platform::http::ExchangeRecord& exchange) {
  if (!record_) record_.emplace(++records_, run_start_);
  LearnFromRecord(exchange, secrets_);
  Write(record_->More(exchange, secrets_));
}

void Writer::Observe(const platform::http::ExchangeRecord& exchange) {
  if (!record_) record_.emplace(++records_, run_start_);
  LearnFromRecord(exchange, secrets_);
  Write(record_->End(exchange, secrets_));
  record_.reset();
}

void Writer::Close(std::string_view last_line) {
  platform::run_signals::SetLastWords(nullptr);
  Write(secrets_.Scrub(last_line) + "\n");
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Writer::Say(int signal) noexcept {
  if (fd_ < 0) return;
  // Built by hand and written at once: this runs in a signal handler.
  char line[32] = "\nexit by ";
  std::size_t end = std::strlen(line);
  for (const char* c = platform::run_signals::SignalName(signal); *c != '\0'; ++c) line[end++] = *c;
  line[end++] = '\n';
  const std::size_t from = at_line_start_.load() ? 1 : 0;
  (void)!::write(fd_, line + from, end - from);
}

void Writer::Write(std::string_view text) {
  if (text.empty()) return;
  at_line_start_.store(false);
  while (fd_ >= 0 && !text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at_line_start_.store(text[static_cast<std::size_t>(n) - 1] == '\n');
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

errors::Result<std::unique_ptr<Writer>> Open(std::string_view path,
                                             std::chrono::steady_clock::time_point run_start,
                                             const std::vector<std::string>& secrets,
                                             const RunFiles& files) {
  if (path.empty()) return std::unique_ptr<Writer>();
  const std::string file(path);
  if (auto refused = RefuseRunFile(file, files); !refused) return errors::Fail(refused.error());
  auto fd = platform::file::CreateInPlace(file, 0600);
  if (!fd) return errors::Fail(fd.error());
  return std::make_unique<Writer>(*fd, run_start, secrets);
}

}  // namespace velto::trace
