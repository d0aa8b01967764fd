// Loading an environment file into the process environment.
//
// The file is read whole and parsed before anything is set, so a malformed file sets nothing.
// A variable already in the environment keeps its value, even an empty one; a variable the
// environment cannot hold (empty name, '=' in the name, NUL byte) is passed over.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "errors/error.h"

namespace velto::credentials {

// Sets the variables of the file at `path` that the environment does not have yet, and returns
// their names. Errors: a failure to open or read ("open .env: no such file or directory") or a
// format error of ParseEnv.
[[nodiscard]] errors::Result<std::set<std::string, std::less<>>> LoadEnvFile(
    const std::string& path);

}  // namespace velto::credentials
