// A generated .env text of a given number of lines, mixing the forms the reader takes: plain,
// double-quoted, single-quoted and exported assignments, `$NAME` and `${NAME}` references to
// earlier statements, trailing comments and comment lines. References point at a few fixed base
// values, so every value stays short whatever the length of the file.
#pragma once

#include <cstddef>
#include <string>

namespace velto::bench {

// The text, and how many distinct keys it sets.
struct EnvText {
  std::string text;
  std::size_t keys = 0;
};

EnvText MakeEnvText(int lines);

// A chain: each line's value is a reference to the line before it, so resolving the last one
// reaches back through every line. Linear resolution keeps the time per line flat.
EnvText MakeChainedEnvText(int lines);

}  // namespace velto::bench
