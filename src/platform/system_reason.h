// The system's text for an errno value as Velto's messages show it: starting in lower case,
// "no such file or directory".
#pragma once

#include <string>

namespace velto::platform {

std::string SystemReason(int err);

}  // namespace velto::platform
