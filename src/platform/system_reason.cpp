#include "platform/system_reason.h"

#include <cctype>
#include <cstring>

namespace velto::platform {

std::string SystemReason(int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty()) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

}  // namespace velto::platform
