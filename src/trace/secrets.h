// The private values of a run, learnt as they become known, and the scrubber that hides them
// in every line the trace writes.
//
// A text is scrubbed by what it reads as, not by a list of encodings: the scrubber looks for
// the values in the text as it stands and again after each layer of escapes is undone
// (decoded_text.h: percent-escapes, HTML references, JSON and JavaScript escapes), an e-mail
// address or host name whatever its letter case, and hides the original bytes that spelled
// one. A value is found only where it stands whole (match_automaton.h), so a short password
// does not hollow the words that hold it; its Base64 forms (at each of the three alignments a
// longer Base64 text may put it, and that of "user:password" for a pair) are hidden wherever
// they stand. The cost is linear in the text whatever the number of values and matches.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trace/match_automaton.h"

namespace velto::trace {

class Secrets {
 public:
  // Learns `value` (nothing for an empty one).
  void Add(std::string_view value);
  // Learns both, and the Base64 of "user:password" that Basic authorization sends.
  void AddPair(std::string_view user, std::string_view password);

  // `text` with every learnt value hidden as kHidden; runs of hidden bytes that touch show as
  // one marker.
  std::string Scrub(std::string_view text) const;
  // Each line of `text` scrubbed on its own, so that no hidden range joins two lines.
  std::string ScrubLines(std::string_view text) const;
  // The same for the first `limit` bytes of `text`, read on beyond them so that a value
  // standing across the limit is found; the limit moves to the end of a value hidden across
  // it. `shown` is set to how many bytes of `text` the result stands for.
  std::string ScrubPrefix(std::string_view text, std::size_t limit, std::size_t& shown) const;

 private:
  void AddForm(std::string value, MatchAutomaton::Kind kind, bool fold_case);
  void AddBase64(std::string_view value);
  const MatchAutomaton& Automaton(bool fold_case) const;

  std::set<std::string, std::less<>> learnt_;
  std::vector<MatchAutomaton::Value> exact_;
  std::vector<MatchAutomaton::Value> folded_;
  std::size_t longest_ = 0;
  // Built on first use after a value was learnt.
  mutable std::optional<MatchAutomaton> exact_automaton_;
  mutable std::optional<MatchAutomaton> folded_automaton_;
};

// Whether `value` is compared without regard to ASCII letter case: an e-mail address or a
// host name, which services and users write in either case.
bool FoldsCase(std::string_view value);

}  // namespace velto::trace
