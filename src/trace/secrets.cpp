#include "trace/secrets.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>

#include "platform/hidden.h"
#include "trace/decoded_text.h"

namespace velto::trace {
namespace {

// Layers of escapes undone at most: a value percent-encoded inside an address that is itself
// percent-encoded and then HTML-escaped still reads whole.
constexpr int kDecodePasses = 4;
// Base64 shorter than this (a value under six bytes) is too likely to stand in a text by
// chance to be hidden wherever it stands.
constexpr std::size_t kShortestBase64 = 8;
// How far past a limit a text is read, at least, so that a value across it is found.
constexpr std::size_t kReadPast = std::size_t{64} << 10;

std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool MayHoldEscapes(std::string_view text) {
  return text.find_first_of("%&\\") != std::string_view::npos;
}

// The ranges of `text` that learnt values cover, as +1/-1 marks at their ends.
class Cover {
 public:
  explicit Cover(std::size_t size) : marks_(size + 1, 0) {}
  void Mark(std::size_t begin, std::size_t end) {
    ++marks_[begin];
    --marks_[end];
  }
  // Whether byte `i` is covered, asked for i = 0, 1, 2 ... in order.
  bool Covered(std::size_t i) {
    depth_ += marks_[i];
    return depth_ > 0;
  }

 private:
  std::vector<std::int32_t> marks_;
  std::int32_t depth_ = 0;
};

}  // namespace

bool FoldsCase(std::string_view value) {
  if (value.find('@') != std::string_view::npos) return true;
  if (value.find('.') == std::string_view::npos) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    return IsWordByte(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
}

void Secrets::Add(std::string_view value) {
  if (value.empty() || !learnt_.emplace(value).second) return;
  AddForm(std::string(value), MatchAutomaton::Kind::kWhole, FoldsCase(value));
  AddBase64(value);
}

void Secrets::AddPair(std::string_view user, std::string_view password) {
  Add(user);
  Add(password);
  std::string pair(user);
  pair.append(":").append(password);
  if (!learnt_.emplace(pair).second) return;
  AddBase64(pair);
}

void Secrets::AddForm(std::string value, MatchAutomaton::Kind kind, bool fold_case) {
  longest_ = std::max(longest_, value.size());
  (fold_case ? folded_ : exact_).push_back({std::move(value), kind});
  (fold_case ? folded_automaton_ : exact_automaton_).reset();
}

// The Base64 of `value` as it stands alone (padding included) and the characters that spell
// only its bytes when one or two bytes come before it.
void Secrets::AddBase64(std::string_view value) {
  const std::string alone = Base64(value);
  if (alone.size() >= kShortestBase64) AddForm(alone, MatchAutomaton::Kind::kAnywhere, false);
  for (std::size_t before = 0; before < 3; ++before) {
    const std::string encoded = Base64(std::string(before, '\0') + std::string(value));
    const std::size_t first = (4 * before + 2) / 3;              // the first wholly its own
    const std::size_t last = (8 * (before + value.size())) / 6;  // one past the last
    if (last <= first || last - first < kShortestBase64) continue;
    AddForm(encoded.substr(first, last - first), MatchAutomaton::Kind::kAnywhere, false);
  }
}

const MatchAutomaton& Secrets::Automaton(bool fold_case) const {
  auto& automaton = fold_case ? folded_automaton_ : exact_automaton_;
  if (!automaton) automaton.emplace(fold_case ? folded_ : exact_, fold_case);
  return *automaton;
}

std::string Secrets::Scrub(std::string_view text) const {
  std::size_t shown = 0;
  return ScrubPrefix(text, text.size(), shown);
}

std::string Secrets::ScrubLines(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out += Scrub(text.substr(at, end - at));
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

std::string Secrets::ScrubPrefix(std::string_view text, std::size_t limit,
                                 std::size_t& shown) const {
  limit = std::min(limit, text.size());
  const std::size_t read = std::min(text.size(), limit + std::max(kReadPast, 16 * longest_));
  text = text.substr(0, read);
  const MatchAutomaton* automata[] = {&Automaton(false), &Automaton(true)};
  Cover cover(text.size());
  // Each layer's text, and for each of its bytes the original's [begin, end); none: the
  // original itself.
  std::string layer;
  std::vector<std::uint32_t> begin;
  std::vector<std::uint32_t> end;
  std::string_view current = text;
  for (int pass = 0;; ++pass) {
    for (const MatchAutomaton* automaton : automata) {
      for (const auto& [b, e] : automaton->Find(current)) {
        if (pass == 0) {
          cover.Mark(b, e);
        } else {
          cover.Mark(begin[b], end[e - 1]);
        }
      }
    }
    if (pass == kDecodePasses || !MayHoldEscapes(current)) break;
    DecodedText decoded = DecodeOnce(current);
    if (!decoded.changed) break;
    if (pass > 0) {
      for (std::size_t i = 0; i < decoded.text.size(); ++i) {
        decoded.begin[i] = begin[decoded.begin[i]];
        decoded.end[i] = end[decoded.end[i] - 1];
      }
    }
    layer = std::move(decoded.text);
    begin = std::move(decoded.begin);
    end = std::move(decoded.end);
    current = layer;
  }
  std::string out;
  out.reserve(limit);
  bool previous = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const bool covered = cover.Covered(i);
    if (i >= limit && !covered) break;
    if (covered && !previous) out += platform::kHidden;
    if (!covered) out += text[i];
    previous = covered;
  }
  shown = i;
  return out;
}

}  // namespace velto::trace
