/*
 * Writes text byte for byte, closing before the check so that a failed final flush also throws.
 */
#include "sandbox/text_file.h"

#include <fstream>
#include <stdexcept>

namespace velto::sandbox {

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace velto::sandbox
