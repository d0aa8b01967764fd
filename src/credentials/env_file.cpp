/*
 * Parses a whole environment file, then sets the variables that the environment lacks and can
 * hold, collecting their names. A setenv failure midway returns an error, but the variables set
 * before it stay set.
 */
#include "credentials/env_file.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string_view>

#include "credentials/env_parser.h"
#include "platform/file.h"

extern char** environ;

namespace velto::credentials {
namespace {

using errors::Fail;

// The names in the environment now: each entry's text before its first '='.
std::set<std::string, std::less<>> EnvironmentNames() {
  std::set<std::string, std::less<>> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Without a '=' the find gives npos, and the whole entry becomes the name.
    names.emplace(text.substr(0, text.find('=')));
  }
  return names;
}

bool EnvironmentCanHold(std::string_view name, std::string_view value) {
  // The explicit length 2 keeps the NUL in the searched set. A NUL must be kept out because setenv
  // takes C strings and would cut the text there.
  return !name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string::npos &&
         value.find('\0') == std::string::npos;
}

}  // namespace

errors::Result<std::set<std::string, std::less<>>> LoadEnvFile(const std::string& path) {
  const auto text = platform::file::ReadFile(path);
  if (!text) return Fail(text.error());
  const auto vars = ParseEnv(*text);
  if (!vars) return Fail(vars.error());
  // Taken once before the loop, so names set by the loop itself do not count as present.
  const auto present = EnvironmentNames();
  std::set<std::string, std::less<>> set;
  for (const auto& [name, value] : *vars) {
    if (present.contains(name) || !EnvironmentCanHold(name, value)) continue;
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
      return Fail(platform::file::SystemError("setenv", name, errno));
    }
    set.insert(name);
  }
  return set;
}

}  // namespace velto::credentials
