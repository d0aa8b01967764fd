#include "trace/trace_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

Writer::Writer(int fd, std::chrono::steady_clock::time_point run_start, const RunSecrets& secrets)
    : fd_(std::in_place, fd), run_start_(run_start) {
  secrets_.AddPair(secrets.email, secrets.password);
  for (const std::string& value : secrets.values) secrets_.Add(value);
  for (const std::string& address : secrets.proxy_addresses) LearnProxy(address, secrets_);
  LearnQuery(secrets.consumer_url, secrets_);
  platform::run_signals::SetLastWords(this);
}

Writer::~Writer() { platform::run_signals::SetLastWords(nullptr); }

void Writer::Learn(std::string_view value) { secrets_.Add(value); }

void Writer::Begin(std::string_view opening) { Write(opening); }

void Writer::Progress(const platform::http::ExchangeRecord& exchange) {
  if (!record_) record_.emplace(++records_, run_start_);
  LearnFromRecord(exchange, secrets_);
  Write(record_->More(exchange));
}

void Writer::Observe(const platform::http::ExchangeRecord& exchange) {
  if (!record_) record_.emplace(++records_, run_start_);
  LearnFromRecord(exchange, secrets_);
  Write(record_->End(exchange, secrets_));
  record_.reset();
}

void Writer::Close(std::string_view last_line) {
  platform::run_signals::SetLastWords(nullptr);
  std::string line = secrets_.Scrub(OneLine(last_line));
  if (line.size() > kLastLineLimit) line.resize(kLastLineLimit);
  Write(line + "\n");
  fd_.reset();
}

void Writer::Say(int signal) noexcept {
  if (!fd_) return;
  // Built by hand and written at once: this runs in a signal handler.
  char line[32] = "\nexit by ";
  std::size_t end = std::strlen(line);
  for (const char* c = platform::run_signals::SignalName(signal); *c != '\0'; ++c) line[end++] = *c;
  line[end++] = '\n';
  const std::size_t from = at_line_start_.load() ? 1 : 0;
  (void)!::write(fd_->get(), line + from, end - from);
}

// Every line passes the scrubber; a write that fails is dropped: the trace never changes the
// run.
void Writer::Write(std::string_view text) {
  if (!fd_ || text.empty()) return;
  const std::string scrubbed = secrets_.ScrubLines(text);
  at_line_start_.store(false);
  const errors::Status written = platform::file::WriteAll(fd_->get(), scrubbed, "trace");
  if (written && !scrubbed.empty()) at_line_start_.store(scrubbed.back() == '\n');
}

errors::Result<std::unique_ptr<Writer>> Open(std::string_view path,
                                             std::chrono::steady_clock::time_point run_start,
                                             const RunSecrets& secrets, const RunFiles& files) {
  if (path.empty()) return std::unique_ptr<Writer>();
  const std::string file(path);
  if (auto refused = RefuseRunFile(file, files); !refused) return errors::Fail(refused.error());
  auto fd = platform::file::CreateInPlace(file, 0600);
  if (!fd) return errors::Fail(fd.error());
  return std::make_unique<Writer>(*fd, run_start, secrets);
}

}  // namespace velto::trace
