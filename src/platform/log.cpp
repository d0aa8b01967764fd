#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace velto::platform::log {

std::string FatalLine(std::string_view message, const struct tm& t) {
  char stamp[80];  // room for any int values, so nothing is cut
  (void)std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string line = stamp;
  line += message;
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

void Fatal(std::string_view message) {
  const std::time_t now = std::time(nullptr);
  struct tm local{};
  if (localtime_r(&now, &local) == nullptr) local = {};  // an unknown time still gets its line
  const std::string line = FatalLine(message, local);
  (void)std::fflush(stdout);
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
  std::exit(1);
}

}  // namespace velto::platform::log
