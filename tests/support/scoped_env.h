// Sets an environment variable for the lifetime of an object and restores the previous state
// (value or absence) when it goes.
#pragma once

#include <optional>
#include <string>

namespace velto::test_support {

class ScopedEnv {
 public:
  // Sets `name` to `value`, or unsets it when `value` is empty.
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace velto::test_support
