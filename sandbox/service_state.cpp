/*
 * Builds host names and https URLs from the current port, adding the label's dot only when there
 * is a label.
 */
#include "sandbox/service_state.h"

namespace velto::sandbox {

std::string State::HostName(std::string_view label) const {
  std::string name = label.empty() ? std::string() : std::string(label) + ".";
  return name + "localhost:" + std::to_string(port);
}

std::string State::URL(std::string_view label, std::string_view path_and_query) const {
  return "https://" + HostName(label) + std::string(path_and_query);
}

}  // namespace velto::sandbox
