/*
 * Builds the shared filler once, on first use; later calls return a view of the same static
 * string.
 */
#include "sandbox/filler.h"

#include <string>

namespace velto::sandbox {

std::string_view FillerStretch() {
  static const std::string stretch = [] {
    std::string bytes(kFillerBlock + 25, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = FillerByte(i);
    return bytes;
  }();
  return stretch;
}

}  // namespace velto::sandbox
