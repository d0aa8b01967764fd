/*
 * Keeps one process-wide option number; each scope swaps its own in atomically and remembers the
 * old one, so nested scopes must end in reverse order.
 */
#include "platform/http/refused_option.h"

#include <atomic>

namespace velto::platform::http {
namespace {

// The refused option's number; negative: none.
std::atomic<int> refused{-1};

}  // namespace

ScopedRefusedOption::ScopedRefusedOption(CURLoption option)
    : previous_(refused.exchange(static_cast<int>(option))) {}

ScopedRefusedOption::~ScopedRefusedOption() { refused.store(previous_); }

bool IsRefused(CURLoption option) { return refused.load() == static_cast<int>(option); }

}  // namespace velto::platform::http
