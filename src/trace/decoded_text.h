// A text as it reads once its escapes are undone, with a map from each decoded byte back to the
// bytes of the original that produced it, so that what is found in the decoded text can be
// hidden in the original.
//
// One pass undoes one layer of each kind: percent-escapes ("%40"), HTML character references
// (named "&amp;", decimal "&#64;", hexadecimal "&#x40;") and the escapes of JSON and
// JavaScript strings ("\x40", "\u0040", "\u{40}", "\/", "\n" ...). A text encoded twice reads
// whole after two passes. Every byte that is not an escape stands for itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::trace {

struct DecodedText {
  std::string text;
  // For text[i], the original's bytes [begin[i], end[i]).
  std::vector<std::uint32_t> begin;
  std::vector<std::uint32_t> end;
  bool changed = false;  // some escape was undone
};

// `text` with one layer of escapes undone; its map points into `text`.
DecodedText DecodeOnce(std::string_view text);

}  // namespace velto::trace
