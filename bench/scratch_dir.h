// A scratch folder for one benchmark step: created fresh and empty under the system's temporary
// directory, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error.h"

namespace velto::bench {

class ScratchDir {
 public:
  // A new folder, or the reason none could be made.
  [[nodiscard]] static errors::Result<ScratchDir> Make();
  ~ScratchDir();
  ScratchDir(ScratchDir&& other) noexcept;
  ScratchDir& operator=(ScratchDir&& other) noexcept;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path()/name as text.
  std::string File(std::string_view name) const;
  // Writes `content` to path()/name, replacing what was there.
  [[nodiscard]] errors::Status Write(std::string_view name, std::string_view content) const;

 private:
  explicit ScratchDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace velto::bench
