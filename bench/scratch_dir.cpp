/*
 * Ownership of the folder is carried by path_ alone: Make creates it with mkdtemp, a move hands
 * the path over and leaves the source empty, and the destructor removes a tree only where a path
 * is left.
 */
#include "bench/scratch_dir.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>
#include <utility>

namespace velto::bench {

namespace fs = std::filesystem;

errors::Result<ScratchDir> ScratchDir::Make() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return errors::Fail(errors::New("no temporary directory: " + error.message()));
  std::string pattern = (base / "velto-bench-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    return errors::Fail(errors::New("cannot create a folder under " + base.string()));
  }
  return ScratchDir(fs::path(pattern));
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

ScratchDir::ScratchDir(ScratchDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
  if (this != &other) {
    // Takes the folder held so far, which is removed when old goes at the closing brace.
    ScratchDir old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

std::string ScratchDir::File(std::string_view name) const { return (path_ / name).string(); }

errors::Status ScratchDir::Write(std::string_view name, std::string_view content) const {
  const std::string file = File(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so the check below also sees a write that fails only then.
  out.close();
  if (!out) return errors::Fail(errors::New("cannot write " + file));
  return {};
}

}  // namespace velto::bench
