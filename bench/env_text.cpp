/*
 * Generates .env text together with the number of keys it sets, so a caller can check what a
 * parser returns. MakeEnvText writes three base values and lets AppendLine choose a form for each
 * later line; MakeChainedEnvText links each line to the one before.
 */
#include "bench/env_text.h"

namespace velto::bench {
namespace {

// One statement (or comment) for line `n`; true when it sets a new key.
bool AppendLine(std::string& out, int n) {
  const std::string key = "SETTING_" + std::to_string(n);
  switch (n % 6) {
    case 0:
      out += key + "=plain-value-" + std::to_string(n) + "\n";
      return true;
    case 1:
      out += key + "=\"${APP_ROOT}/data/" + std::to_string(n) + "\"\n";
      return true;
    case 2:
      out += "export " + key + "=$APP_ROOT/cache # where the cache lives\n";
      return true;
    case 3:
      out += key + "='literal $APP_ROOT stays'\n";
      return true;
    case 4:
      out += "# comment line " + std::to_string(n) + "\n";
      return false;
    default:
      out += key + ": ${APP_USER}@${APP_HOST}\n";
      return true;
  }
}

}  // namespace

EnvText MakeEnvText(int lines) {
  EnvText env;
  env.text = "APP_ROOT=/srv/app\nAPP_USER=athlete\nAPP_HOST=example.org\n";
  env.keys = 3;
  env.text.reserve(static_cast<std::size_t>(lines) * 40);
  // Starts at 3 because the base values fill the first three lines. For 10 lines, n runs from 3 to
  // 9, only 4 is a comment, and keys ends at 9.
  for (int n = 3; n < lines; ++n) {
    if (AppendLine(env.text, n)) ++env.keys;
  }
  return env;
}

EnvText MakeChainedEnvText(int lines) {
  EnvText env{"LINK_0=end\n", 1};
  for (int n = 1; n < lines; ++n, ++env.keys) {
    env.text += "LINK_" + std::to_string(n) + "=\"$LINK_" + std::to_string(n - 1) + "\" # link\n";
  }
  return env;
}

}  // namespace velto::bench
