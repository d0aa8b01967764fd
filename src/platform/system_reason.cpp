/*
 * Copies strerror's text before lowering its first letter, since the library owns that buffer.
 */
#include "platform/system_reason.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace velto::platform {

std::string SystemReason(int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty()) {
    reason[0] = AsciiLower(reason[0]);
  }
  return reason;
}

}  // namespace velto::platform
