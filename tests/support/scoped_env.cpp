/*
 * Saves a variable's old state before changing it and applies that state again on destruction,
 * with nullopt for a variable that was unset, as distinct from one set to empty text.
 */
#include "tests/support/scoped_env.h"

#include <stdlib.h>

namespace velto::test_support {
namespace {

void Apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) saved_ = old;
  Apply(name_, value);
}

ScopedEnv::~ScopedEnv() { Apply(name_, saved_); }

}  // namespace velto::test_support
