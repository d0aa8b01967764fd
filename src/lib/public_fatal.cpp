/*
 * Passes a caller's last message to the platform log's Fatal.
 */
#include "platform/log.h"
#include "velto/fatal.h"

namespace velto {

void Fatal(std::string_view message) { platform::log::Fatal(message); }

}  // namespace velto
