// Finds many values in a text in one pass (an Aho-Corasick automaton, compiled to a table of
// transitions), however many values there are and however often they occur.
//
// A value of kind kWhole is found only where it stands whole: a letter or digit at its start
// (its end) must not follow (be followed by) another, so "e" is not found in "embed" but is in
// "e-mail". A value of kind kAnywhere (a Base64 form) is found wherever it stands. With
// fold_case, ASCII letters match whatever their case. A blank and "+" match each other, as
// form encoding writes one for the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::trace {

class MatchAutomaton {
 public:
  enum class Kind { kWhole, kAnywhere };
  struct Value {
    std::string text;
    Kind kind;
  };
  // [begin, end) of a match, or of several that overlap or touch.
  using Range = std::pair<std::size_t, std::size_t>;

  MatchAutomaton(const std::vector<Value>& values, bool fold_case);

  bool empty() const { return depth_.size() <= 1; }
  // The ranges of `text` the values cover, in order, disjoint and not touching.
  std::vector<Range> Find(std::string_view text) const;

 private:
  std::uint32_t Next(std::uint32_t state, unsigned char c) const {
    return next_[state * classes_ + class_of_[c]];
  }

  std::array<std::uint16_t, 256> class_of_{};
  std::size_t classes_ = 1;
  std::vector<std::uint32_t> next_;
  // Per state: the length of the text it stands for; that length when the text is a kWhole
  // value (0 otherwise); the longest kAnywhere value ending there; the longest kWhole value
  // ending there, shorter than the state's text, whose start is whole within it; whether its
  // text starts with a letter or digit.
  std::vector<std::uint32_t> depth_;
  std::vector<std::uint32_t> whole_;
  std::vector<std::uint32_t> anywhere_;
  std::vector<std::uint32_t> inner_;
  std::vector<bool> starts_alnum_;
};

// Letters, digits, and the bytes of UTF-8 sequences (which spell letters of other scripts).
bool IsWordByte(unsigned char c);

}  // namespace velto::trace
