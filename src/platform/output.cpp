#include "platform/output.h"

#include <cerrno>
#include <cstdio>

#include "platform/file.h"

namespace velto::platform::output {
namespace {

// The reason of the first failure to write; the stream itself keeps only that one happened.
int first_failure = 0;

void Remember(int err) {
  if (first_failure == 0) first_failure = err != 0 ? err : EIO;
}

}  // namespace

void Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Remember(errno);
}

void PrintNow(std::string_view text) {
  Print(text);
  if (std::fflush(stdout) != 0) Remember(errno);
}

errors::Status Finish() {
  if (std::fflush(stdout) != 0) Remember(errno);
  if (std::ferror(stdout) != 0) Remember(EIO);
  if (first_failure == 0) return {};
  return errors::Fail(errors::New("write error: " + file::SystemReason(first_failure)));
}

}  // namespace velto::platform::output
