// velto-sandbox: runs the local stand-in for the service until SIGINT or SIGTERM.
//
//   velto-sandbox [--port N] [--dir DIR] [--delay-ms N] [--email E] [--password P]
//                 [--http both|1.1|2]
//
// Writes DIR/ca.pem, DIR/sandbox.env (a ready-to-use .env for a client) and, once listening,
// DIR/port. Without --dir it uses a fresh temporary directory and removes it on exit. --http
// forces HTTP/1.1 or HTTP/2; by default ALPN chooses, HTTP/2 for a client that offers it. Every
// connection is logged on standard output with the protocol it got.
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/sandbox.h"
#include "sandbox/text_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: velto-sandbox [--port N] [--dir DIR] [--delay-ms N] [--email E] [--password P]\n"
    "                     [--http both|1.1|2]\n";

struct Options {
  velto::sandbox::Config config;  // --dir is its state_dir
};

std::optional<velto::sandbox::HttpVersions> ParseVersions(std::string_view text) {
  using velto::sandbox::HttpVersions;
  if (text == "both") return HttpVersions::kBoth;
  if (text == "1.1") return HttpVersions::kOnlyHttp11;
  if (text == "2") return HttpVersions::kOnlyHttp2;
  return std::nullopt;
}

std::optional<int> ParseNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// The options, or empty after telling what is wrong.
std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string_view flag = args[i];
    if (i + 1 >= args.size()) {
      std::cerr << "velto-sandbox: " << flag << " needs a value\n" << kUsage;
      return std::nullopt;
    }
    const std::string_view value = args[i + 1];
    const auto number = ParseNumber(value);
    if (flag == "--port" && number && *number <= 65535) {
      options.config.port = *number;
    } else if (flag == "--delay-ms" && number) {
      options.config.delay = std::chrono::milliseconds(*number);
    } else if (flag == "--dir" && !value.empty()) {
      options.config.state_dir = value;
    } else if (flag == "--email") {
      options.config.account.email = value;
    } else if (flag == "--password") {
      options.config.account.password = value;
    } else if (flag == "--http" && ParseVersions(value)) {
      options.config.http = *ParseVersions(value);
    } else {
      std::cerr << "velto-sandbox: bad option " << flag << " " << value << "\n" << kUsage;
      return std::nullopt;
    }
  }
  return options;
}

// A value in a form the client's .env reader takes back unchanged: bare when plain, in single
// quotes when that keeps it intact, else in double quotes with \, ", $ and line ends escaped.
// Neither quoting can end in a backslash, which only a bare value may; empty when impossible.
std::optional<std::string> EnvQuote(std::string_view value) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@._-+/:,";
  if (!value.empty() && value.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(value);
  }
  if (value.ends_with('\\')) {
    const bool printable = std::all_of(value.begin(), value.end(),
                                       [](char c) { return c > ' ' && c < 0x7F && c != '$'; });
    if (printable && value.front() != '\'' && value.front() != '"') return std::string(value);
    return std::nullopt;
  }
  if (value.find('\'') == std::string_view::npos) {
    // Appended, so GCC 12 at -O3 sees no overlapping copy.
    std::string quoted = "'";
    quoted += value;
    quoted += '\'';
    return quoted;
  }
  std::string out = "\"";
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '$':
        out += "\\$";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out + "\"";
}

std::string EnvLine(std::string_view name, std::string_view value) {
  const auto quoted = EnvQuote(value);
  if (!quoted) throw std::runtime_error(std::string(name) + " cannot be written to a .env file");
  return std::string(name) + "=" + *quoted + "\n";
}

std::string EnvFile(const velto::sandbox::Sandbox& sandbox) {
  const velto::sandbox::Account& account = sandbox.config().account;
  return EnvLine("GARMIN_EMAIL", account.email) + EnvLine("GARMIN_PASSWORD", account.password) +
         EnvLine("GARMIN_DOMAIN", sandbox.Domain()) + EnvLine("SSL_CERT_FILE", sandbox.CAFile()) +
         EnvLine("GARMIN_OAUTH_CONSUMER_URL", sandbox.ConsumerURL());
}

int Run(Options options) {
  // Blocked before any thread starts, so only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  options.config.log = [](const std::string& line) {
    std::cout << "velto-sandbox: " << line << "\n" << std::flush;
  };
  // Without --dir the sandbox makes a temporary state folder and removes it, these files too.
  velto::sandbox::Sandbox sandbox(options.config);
  const fs::path dir = sandbox.config().state_dir;
  velto::sandbox::WriteTextFile(dir / "sandbox.env", EnvFile(sandbox));
  velto::sandbox::WriteTextFile(dir / "port", std::to_string(sandbox.Port()) + "\n");
  std::cout << "velto-sandbox listening on https://" << sandbox.Domain() << "\n" << std::flush;
  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  auto options = ParseOptions(args);
  if (!options) return 2;
  try {
    return Run(std::move(*options));
  } catch (const std::exception& error) {
    std::cerr << "velto-sandbox: " << error.what() << "\n";
    return 1;
  }
}
