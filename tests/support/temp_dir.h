// A temporary directory that lives as long as the object: created fresh and empty under the
// system's temporary directory, removed with everything in it on destruction. Part of the
// run support that the tests and the benchmarks share; no GoogleTest.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velto::test_support {

class TempDir {
 public:
  // Named `prefix`-XXXXXX; throws std::runtime_error (or std::filesystem::filesystem_error
  // when there is no temporary directory) when none can be made.
  explicit TempDir(std::string_view prefix = "velto-test");
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path()/name as text.
  std::string File(std::string_view name) const;
  // Writes `content` to path()/name (created or truncated) and returns its path.
  std::string Write(std::string_view name, std::string_view content) const;
  // The whole content of path()/name; empty when it cannot be read.
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace velto::test_support
