// The trace of a run: a transcript of every exchange of a client, safe to attach to a public
// bug report.
//
//   auto trace = velto::OpenTrace("trace.txt", {email, password});
//   if (!trace) return Fail(trace.error());
//   settings.trace = trace->get();   // every client made with these settings reports to it
//   ...
//   (*trace)->Close("exit 0");
//
// The file is made anew, readable and writable by its owner only; only a regular file, or no
// file, is ever replaced. Each exchange is written as it goes (a request when it is sent, its
// answer once whole), so a run that stops leaves every record up to the request in flight. Nothing
// written holds a credential or a personal value: the secrets its opener is given, and every token,
// cookie, ticket, form value and proxy credential the exchanges reveal, are hidden wherever they
// stand, and the service's JSON answers show their structure alone. A write that fails is dropped:
// the trace never changes what a client does. Clients that share a trace must not make exchanges at
// the same time.
//
// A program that read its run with LoadEnvironment (environment.h) opens the trace that
// VELTO_TRACE names with OpenRunTrace, which also opens it with the lines that say what ran and
// with which settings:
//
//   auto trace = velto::OpenRunTrace(*environment, "myprog 1.0 (" + velto::LibraryVersions() +
//                                    ")", "garmin_session.json");
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velto/environment.h"
#include "velto/errors.h"

namespace velto {

class Trace {
 public:
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Writes `last_line` (its secrets hidden) and closes the file; later exchanges are not
  // written. Without it the file ends after the last exchange.
  void Close(std::string_view last_line);

 private:
  struct Impl;
  friend struct TraceAccess;  // the library's own way in
  explicit Trace(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

// Opens the trace at `path`; an empty path gives none (null). `secrets` are the values to hide
// besides those the exchanges reveal: the account's e-mail and password, and the consumer
// credentials and proxy passwords the caller set. Times in it count from `start`. Fails when the
// file cannot be made there ("open <path>: <reason>", "<path>: not a regular file"), or when it
// is the file standard output or error writes to.
[[nodiscard]] Result<std::unique_ptr<Trace>> OpenTrace(
    const std::string& path, const std::vector<std::string>& secrets,
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());

// Opens the trace at `environment.trace_path` as OpenTrace does (null when it is empty), its
// secrets those of the environment: the account's e-mail and password, the consumer key, secret
// and the document's query, and the proxies' credentials. It is never ".env" nor
// `session_file` either ("<path> is the .env file", "<path> is the session file"). It opens
// with `first_line` (what ran, such as "velto 0.1.0 (libcurl/...)"), the date, and each
// setting that decides most failures (the domain, the trust, the proxy of each host, no_proxy,
// the consumer credentials, SSLKEYLOGFILE) with where it came from: built in, ".env" or the
// environment; a secret shows only where it came from.
[[nodiscard]] Result<std::unique_ptr<Trace>> OpenRunTrace(
    const Environment& environment, std::string_view first_line, const std::string& session_file,
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());

}  // namespace velto
