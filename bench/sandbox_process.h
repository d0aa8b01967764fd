// velto-sandbox started as a process of its own, for the figures that a process sharing pages
// with the programs measured would falsify (the memory at exit, exit_memory.h): it maps its
// libraries apart from the measuring process, and the programs it serves are forked from
// neither. Stopped by SIGTERM when the object goes.
//
//   auto sandbox = bench::SandboxProcess::Start(binary, "2", work.path() / "sandbox");
//   folder.Write(".env", (*sandbox)->EnvFile());
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "errors/error.h"

namespace velto::bench {

class SandboxProcess {
 public:
  // Started with `--http <http> --dir <dir>` and listening when it returns; its log goes to
  // <dir>.log.
  [[nodiscard]] static errors::Result<std::unique_ptr<SandboxProcess>> Start(
      const std::string& binary, const std::string& http, const std::filesystem::path& dir);
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // The .env it wrote for a client (account, domain, SSL_CERT_FILE, consumer document).
  const std::string& EnvFile() const { return env_file_; }
  // "localhost:<port>".
  const std::string& Domain() const { return domain_; }
  std::string CAFile() const { return (dir_ / "ca.pem").string(); }

 private:
  SandboxProcess(pid_t pid, std::filesystem::path dir) : pid_(pid), dir_(std::move(dir)) {}

  pid_t pid_;
  std::filesystem::path dir_;
  std::string env_file_;
  std::string domain_;
};

}  // namespace velto::bench
