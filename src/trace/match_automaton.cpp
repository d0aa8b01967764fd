/*
 * Builds the automaton once from the values, then scans texts with it. The constructor maps bytes
 * to classes, lays the values out as a trie, and walks that trie breadth first to fill the
 * transition table and the match lengths of each state, so that Find takes one table step per
 * byte. What a state's own text settles about a match is worked out beforehand; what depends on
 * the bytes around it is left to Find.
 */
#include "trace/match_automaton.h"

#include <algorithm>
#include <deque>

#include "platform/ascii_case.h"

namespace velto::trace {

bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

namespace {

unsigned char Canonical(unsigned char c, bool fold_case) {
  if (c == '+') return ' ';
  return fold_case ? static_cast<unsigned char>(platform::AsciiLower(static_cast<char>(c))) : c;
}

}  // namespace

MatchAutomaton::MatchAutomaton(const std::vector<Value>& values, bool fold_case) {
  // Byte classes: one per canonical byte some value holds, class 0 for every other byte.
  std::array<std::uint16_t, 256> canonical_class{};
  for (const Value& v : values) {
    for (const char c : v.text) {
      const unsigned char k = Canonical(static_cast<unsigned char>(c), fold_case);
      // Numbering starts at 1, so class 0 never gets a trie edge and a byte foreign to every value
      // leads back to the root.
      if (canonical_class[k] == 0) canonical_class[k] = static_cast<std::uint16_t>(classes_++);
    }
  }
  for (int c = 0; c < 256; ++c) {
    class_of_[c] = canonical_class[Canonical(static_cast<unsigned char>(c), fold_case)];
  }

  // The trie, each state's text kept as (value, length).
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::vector<std::uint32_t> trie(classes_, kNone);
  std::vector<std::pair<std::size_t, std::uint32_t>> text_of{{0, 0}};
  depth_ = {0};
  whole_ = {0};
  anywhere_ = {0};
  for (std::size_t v = 0; v < values.size(); ++v) {
    std::uint32_t state = 0;
    const std::string& text = values[v].text;
    if (text.empty()) continue;
    for (const char c : text) {
      const std::size_t edge = state * classes_ + class_of_[static_cast<unsigned char>(c)];
      if (trie[edge] == kNone) {
        trie[edge] = static_cast<std::uint32_t>(depth_.size());
        depth_.push_back(depth_[state] + 1);
        whole_.push_back(0);
        anywhere_.push_back(0);
        text_of.emplace_back(v, depth_.back());
        // Each new state brings its own row of classes_ edges; the row of state s starts at s *
        // classes_.
        trie.resize(trie.size() + classes_, kNone);
      }
      state = trie[edge];
    }
    (values[v].kind == Kind::kWhole ? whole_ : anywhere_)[state] = depth_[state];
  }

  // Breadth first: failure links, the full table of transitions, and what ends at each state.
  const std::size_t states = depth_.size();
  next_.assign(states * classes_, 0);
  inner_.assign(states, 0);
  starts_alnum_.assign(states, false);
  std::vector<std::uint32_t> fail(states, 0);
  auto char_at = [&](std::uint32_t state, std::size_t i) {
    return static_cast<unsigned char>(values[text_of[state].first].text[i]);
  };
  std::deque<std::uint32_t> queue;
  for (std::size_t k = 0; k < classes_; ++k) {
    if (trie[k] != kNone) {
      next_[k] = trie[k];
      queue.push_back(trie[k]);
    }
  }
  while (!queue.empty()) {
    const std::uint32_t s = queue.front();
    queue.pop_front();
    const std::uint32_t f = fail[s];
    starts_alnum_[s] = IsWordByte(char_at(s, 0));
    // The text of f is shorter than that of s, so breadth-first order has already completed f's
    // lengths and its row in next_. Another order would read unfinished ones.
    anywhere_[s] = std::max(anywhere_[s], anywhere_[f]);
    // A kWhole value ending at f's text is whole at its start within s's text when it starts
    // with no letter or digit, or the byte before it in s's text is none.
    std::uint32_t inner = inner_[f];
    // With the values "a-b" and "b", the state for "a-b" falls back to "b"; the byte at 3 - 1 - 1
    // = 1 is "-", so its inner_ becomes 1.
    if (whole_[f] > 0 &&
        (!starts_alnum_[f] || !IsWordByte(char_at(s, depth_[s] - depth_[f] - 1)))) {
      inner = std::max(inner, whole_[f]);
    }
    inner_[s] = inner;
    for (std::size_t k = 0; k < classes_; ++k) {
      const std::uint32_t to = trie[s * classes_ + k];
      if (to != kNone) {
        fail[to] = next_[f * classes_ + k];
        next_[s * classes_ + k] = to;
        queue.push_back(to);
      } else {
        next_[s * classes_ + k] = next_[f * classes_ + k];
      }
    }
  }
}

std::vector<MatchAutomaton::Range> MatchAutomaton::Find(std::string_view text) const {
  std::vector<Range> found;
  if (empty()) return found;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < n; ++i) {
    state = Next(state, bytes[i]);
    std::size_t length = anywhere_[state];
    if (whole_[state] > 0 || inner_[state] > 0) {
      const bool end_whole = !IsWordByte(bytes[i]) || i + 1 == n || !IsWordByte(bytes[i + 1]);
      if (end_whole) {
        length = std::max<std::size_t>(length, inner_[state]);
        // A match from inner_ needs no look at the byte before it, which lies within the state's
        // text. A match from whole_ fills that text, so the byte before it must be read from the
        // searched text.
        const std::size_t start = i + 1 - depth_[state];
        if (whole_[state] > 0 &&
            (!starts_alnum_[state] || start == 0 || !IsWordByte(bytes[start - 1]))) {
          length = std::max<std::size_t>(length, whole_[state]);
        }
      }
    }
    if (length == 0) continue;
    Range range{i + 1 - length, i + 1};
    // Only the longest match ending here counts, as it covers the shorter ones. It may reach back
    // over several ranges: after [2, 3) and [5, 6), a match [1, 7) replaces both.
    while (!found.empty() && found.back().second >= range.first) {
      range.first = std::min(range.first, found.back().first);
      found.pop_back();
    }
    found.push_back(range);
  }
  return found;
}

}  // namespace velto::trace
