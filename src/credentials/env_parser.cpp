#include "credentials/env_parser.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "credentials/env_chars.h"
#include "platform/quote.h"

namespace velto::credentials {
namespace {

// The longest value a reference may expand to; far beyond any setting.
constexpr std::size_t kMaxExpandedValue = std::size_t{1} << 20;

using errors::Fail;

// Every carriage return before a line feed is dropped; a lone one stays.
std::string JoinCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n")) {
    out.append(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  out.append(text);
  return out;
}

// First escape pass of a double-quoted value: backslash pairs, the line feed excepted as a
// second character; \n and \r become the control characters, other pairs stay.
std::string ExpandControlEscapes(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size() || s[i + 1] == '\n') {
      out += s[i];
      continue;
    }
    const char next = s[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == 'r') {
      out += '\r';
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

// Second pass: a backslash and the character after it give that character, except before a
// '$', which is left for reference expansion.
std::string DropBackslashes(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] != '$') ++i;
    out += s[i];
  }
  return out;
}

// The line up to the last '#' that follows a blank; a '#' anywhere else is text.
std::string_view CutComment(std::string_view line) {
  for (std::size_t at = line.rfind('#'); at != std::string_view::npos && at > 0;
       at = line.rfind('#', at - 1)) {
    if (IsBlank(DecodeLastRune(line.substr(0, at)).value)) return line.substr(0, at);
  }
  return line;
}

bool IsNameByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

class Parser {
 public:
  explicit Parser(std::string text) : text_(std::move(text)) {}

  [[nodiscard]] errors::Result<EnvVars> Run() {
    while (FindStatement()) {
      auto key = ReadKey();
      if (!key) return Fail(key.error());
      if (!key->has_value()) break;  // key characters up to the end: nothing to set
      auto value = ReadValue();
      if (!value) return Fail(value.error());
      if (!(*key)->empty()) vars_.insert_or_assign(std::move(**key), std::move(*value));
    }
    return std::move(vars_);
  }

 private:
  std::size_t size() const { return text_.size(); }

  // Skips white space and comments; false at the end of the text.
  bool FindStatement() {
    for (;;) {
      while (pos_ < size()) {
        const Rune rune = DecodeRune(text_, pos_);
        if (!IsWhiteSpace(rune.value)) break;
        pos_ += rune.width;
      }
      if (pos_ == size()) return false;
      if (text_[pos_] != '#') return true;
      pos_ = text_.find('\n', pos_);
      if (pos_ == std::string::npos) {
        pos_ = size();
        return false;
      }
    }
  }

  void SkipBlanks() {
    while (pos_ < size()) {
      const Rune rune = DecodeRune(text_, pos_);
      if (!IsBlank(rune.value)) return;
      pos_ += rune.width;
    }
  }

  // The key and the position behind its separator; no key when the text ends first.
  [[nodiscard]] errors::Result<std::optional<std::string>> ReadKey() {
    constexpr std::string_view kExport = "export";
    if (std::string_view(text_).substr(pos_).starts_with(kExport) &&
        pos_ + kExport.size() < size() && IsBlank(DecodeRune(text_, pos_ + kExport.size()).value)) {
      pos_ += kExport.size();
      SkipBlanks();
      if (pos_ == size()) return Fail(errors::New("zero length string"));
    }
    const std::size_t start = pos_;
    for (std::size_t i = start; i < size(); ++i) {
      const auto b = static_cast<unsigned char>(text_[i]);
      if (b == '=' || b == ':') {
        pos_ = i + 1;
        const std::string_view key(text_.data() + start, i - start);
        return std::string(TrimTrailingWhiteSpace(key));
      }
      if (!IsKeyByte(b)) {
        return Fail(errors::New("unexpected character " +
                                platform::text::Quote(platform::text::Latin1Char(b)) +
                                " in variable name"));
      }
    }
    pos_ = size();
    return std::optional<std::string>();
  }

  [[nodiscard]] errors::Result<std::string> ReadValue() {
    SkipBlanks();
    if (pos_ < size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
      return ReadQuoted(text_[pos_]);
    }
    return ReadUnquoted();
  }

  // A value up to the next `quote` that follows no backslash, over line ends if need be.
  [[nodiscard]] errors::Result<std::string> ReadQuoted(char quote) {
    const std::size_t open = pos_;
    for (std::size_t close = text_.find(quote, open + 1); close != std::string::npos;
         close = text_.find(quote, close + 1)) {
      if (text_[close - 1] == '\\') continue;
      const std::string_view body(text_.data() + open + 1, close - open - 1);
      pos_ = close + 1;
      if (quote == '\'') return std::string(body);
      return Expand(DropBackslashes(ExpandControlEscapes(body)));
    }
    return Fail(errors::New("unterminated quoted value"));
  }

  [[nodiscard]] errors::Result<std::string> ReadUnquoted() {
    std::size_t end = pos_;
    while (end < size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    const std::string_view line(text_.data() + pos_, end - pos_);
    pos_ = end;
    return Expand(TrimBlanks(CutComment(line)));
  }

  // Replaces each reference ($NAME, ${NAME}, \$NAME, ...) once, left to right. A value that
  // grows past kMaxExpandedValue fails: references to references double at every line, so a
  // few hundred bytes could otherwise ask for gigabytes.
  [[nodiscard]] errors::Result<std::string> Expand(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      std::size_t dollar = s.find('$', i);
      if (dollar == std::string_view::npos) dollar = s.size();
      // A backslash right before the '$' belongs to the reference; references never end in one.
      const bool escaped = dollar < s.size() && dollar > i && s[dollar - 1] == '\\';
      const std::size_t begin = escaped ? dollar - 1 : dollar;
      out.append(s.substr(i, begin - i));
      if (dollar == s.size()) break;
      i = begin;
      std::size_t end = dollar + 1;
      const bool paren = end < s.size() && s[end] == '(';
      if (paren) ++end;
      if (end < s.size() && s[end] == '{') ++end;
      const std::size_t name_start = end;
      while (end < s.size() && IsNameByte(s[end])) ++end;
      const std::string_view name = s.substr(name_start, end - name_start);
      if (end < s.size() && s[end] == '}') ++end;
      const std::string_view replacement =
          Replacement(s.substr(i, end - i), escaped || paren, name);
      if (out.size() + replacement.size() > kMaxExpandedValue) {
        return Fail(errors::New("expanded value too long"));
      }
      out += replacement;
      i = end;
    }
    return out;
  }

  // What a reference stands for: with a backslash or '(' its text after the first character,
  // with a name the latest value given to it here, otherwise the reference itself.
  std::string_view Replacement(std::string_view ref, bool literal, std::string_view name) const {
    if (literal) return ref.substr(1);
    if (name.empty()) return ref;
    const auto found = vars_.find(name);
    return found == vars_.end() ? std::string_view() : std::string_view(found->second);
  }

  std::string text_;
  std::size_t pos_ = 0;
  EnvVars vars_;
};

}  // namespace

errors::Result<EnvVars> ParseEnv(std::string_view text) { return Parser(JoinCrLf(text)).Run(); }

}  // namespace velto::credentials
