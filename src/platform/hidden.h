// The marker shown where a secret was taken out of a text: a reader sees that something is
// there and that it is withheld, never what it was.
#pragma once

namespace velto::platform {

inline constexpr const char* kHidden = "<hidden>";

}  // namespace velto::platform
