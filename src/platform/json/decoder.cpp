#include "platform/json/decoder.h"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/json/date_time.h"

namespace velto::platform::json {
namespace {

using boost::json::error_code;
using JsonView = boost::json::string_view;

// Deep enough for any real body; the parser recurses, so the bound also guards the stack.
constexpr std::size_t kMaxDepth = 1000;

std::string_view View(JsonView s) { return {s.data(), s.size()}; }

// `key` equals the ASCII `name` under simple case folding: ASCII letters fold onto each other,
// U+212A KELVIN SIGN onto k and U+017F LONG S onto s; no other character folds onto ASCII.
bool FoldEqual(std::string_view key, std::string_view name) {
  if (key.size() < name.size()) return false;
  std::size_t i = 0;
  for (char wanted : name) {
    if (i == key.size()) return false;
    char got = key[i];
    if (static_cast<unsigned char>(got) < 0x80) {
      ++i;
    } else if (key.substr(i, 3) == "\xE2\x84\xAA") {
      got = 'k';
      i += 3;
    } else if (key.substr(i, 2) == "\xC5\xBF") {
      got = 's';
      i += 2;
    } else {
      return false;
    }
    if (AsciiLower(got) != AsciiLower(wanted)) return false;
  }
  return i == key.size();
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The field whose key is `key`, else one whose key equals it under case folding, else null.
const Field* FindField(const Table& table, std::string_view key) {
  for (const Field& field : table.fields) {
    if (field.key == key) return &field;
  }
  const bool ascii = IsAscii(key);  // then only keys of the same length can fold together
  for (const Field& field : table.fields) {
    if (ascii && field.key.size() != key.size()) continue;
    if (FoldEqual(key, field.key)) return &field;
  }
  return nullptr;
}

std::string TypeName(const Slot& slot) {
  switch (slot.kind) {
    case Kind::kText:
      return "string";
    case Kind::kInt64:
      return "int64";
    case Kind::kDouble:
      return "double";
    case Kind::kOptionalInt64:
      return "int64 or null";
    case Kind::kZonelessTime:
      return "date-time text";
    case Kind::kRfc3339Time:
      return "RFC 3339 date-time text";
    case Kind::kRecord:
      return std::string(slot.record->name);
    case Kind::kRecordList:
      return "list of " + std::string(slot.list->element->name);
  }
  return "value";
}

bool HasFractionOrExponent(std::string_view number) {
  return number.find_first_of(".eE") != std::string_view::npos;
}

// Receives the parser's events and stores each value where the field tables say.
class Handler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  explicit Handler(Slot root) : pending_(root) {}

  // Set when a value broke the reading rules (the parser then reports only a code).
  const std::optional<std::string>& failure() const { return failure_; }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_comment_part(JsonView, error_code&) { return true; }
  bool on_comment(JsonView, error_code&) { return true; }

  bool on_object_begin(error_code& ec) { return Open(Kind::kRecord, "object", ec); }
  bool on_array_begin(error_code& ec) { return Open(Kind::kRecordList, "array", ec); }
  bool on_object_end(std::size_t, error_code&) { return Close(); }
  bool on_array_end(std::size_t, error_code&) { return Close(); }

  bool on_key_part(JsonView s, std::size_t, error_code&) {
    if (skip_depth_ == 0) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(JsonView s, std::size_t, error_code&) {
    if (skip_depth_ > 0) return true;
    std::string_view key = View(s);
    if (!key_.empty()) key = key_.append(s.data(), s.size());
    const Frame& top = frames_.back();
    pending_field_ = FindField(*top.slot.record, key);
    pending_ = pending_field_ ? SlotOf(*pending_field_, top.slot.target) : Slot{};
    key_.clear();
    return true;
  }

  bool on_string_part(JsonView s, std::size_t, error_code& ec) {
    if (skip_depth_ > 0) return true;
    if (!in_string_ && !BeginString(ec)) return false;
    AppendString(View(s));
    return true;
  }
  bool on_string(JsonView s, std::size_t, error_code& ec) {
    if (skip_depth_ > 0) return true;
    if (!in_string_ && !BeginString(ec)) return false;
    AppendString(View(s));
    in_string_ = false;
    return EndString(ec);
  }

  bool on_number_part(JsonView s, error_code&) {
    if (skip_depth_ == 0) number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, JsonView s, error_code& ec) {
    return OnNumber(View(s), Form::kInt64, i, 0, ec);
  }
  bool on_uint64(std::uint64_t, JsonView s, error_code& ec) {
    return OnNumber(View(s), Form::kUint64, 0, 0, ec);
  }
  bool on_double(double d, JsonView s, error_code& ec) {
    return OnNumber(View(s), Form::kDouble, 0, d, ec);
  }

  bool on_bool(bool, error_code& ec) {
    if (skip_depth_ > 0) return true;
    const Slot slot = Take();
    return !slot.target || Refuse(slot, "boolean", ec);
  }
  bool on_null(error_code& ec) {
    if (skip_depth_ > 0) return true;
    const Slot slot = Take();
    if (!slot.target) return true;
    switch (slot.kind) {
      case Kind::kOptionalInt64:
        static_cast<std::optional<std::int64_t>*>(slot.target)->reset();
        return true;
      case Kind::kRecordList:
        slot.list->clear(slot.target);
        return true;
      case Kind::kZonelessTime:
        return Fail("json: invalid date-time text for " + Where(slot), ec);
      default:
        return true;
    }
  }

 private:
  // How the parser read a number: its value is only exact for kInt64.
  enum class Form { kInt64, kUint64, kDouble };

  // A record or list being filled. `via` is the enclosing record's field that holds it (null at
  // the root and for list elements); `count` is the number of elements a list has so far.
  struct Frame {
    Slot slot;
    const Field* via;
    std::size_t count;
  };

  static Slot SlotOf(const Field& field, void* record) {
    return {field.kind, field.member(record), field.record, field.list};
  }

  // The slot of the value that begins now: the next element in a list, else the pending one.
  Slot Take() {
    if (!frames_.empty() && frames_.back().slot.kind == Kind::kRecordList) {
      Frame& list = frames_.back();
      ++list.count;
      pending_field_ = nullptr;
      pending_ = {Kind::kRecord, list.slot.list->append(list.slot.target), list.slot.list->element};
    }
    return pending_;
  }

  bool Open(Kind container, const char* json_type, error_code& ec) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    const Slot slot = Take();
    if (!slot.target) {
      skip_depth_ = 1;
      return true;
    }
    if (slot.kind != container) return Refuse(slot, json_type, ec);
    if (container == Kind::kRecordList) slot.list->clear(slot.target);
    frames_.push_back({slot, pending_field_, 0});
    return true;
  }

  bool Close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
    } else {
      frames_.pop_back();
    }
    return true;
  }

  bool BeginString(error_code& ec) {
    string_slot_ = Take();
    in_string_ = true;
    if (!string_slot_.target) return true;
    switch (string_slot_.kind) {
      case Kind::kText:
        static_cast<std::string*>(string_slot_.target)->clear();
        return true;
      case Kind::kZonelessTime:
      case Kind::kRfc3339Time:
        time_text_.clear();
        return true;
      default:
        return Refuse(string_slot_, "string", ec);
    }
  }

  void AppendString(std::string_view s) {
    if (!string_slot_.target) return;
    if (string_slot_.kind == Kind::kText) {
      static_cast<std::string*>(string_slot_.target)->append(s);
    } else {
      time_text_.append(s);
    }
  }

  bool EndString(error_code& ec) {
    const Slot& slot = string_slot_;
    if (!slot.target || slot.kind == Kind::kText) return true;
    const auto time = slot.kind == Kind::kZonelessTime ? ParseZonelessDateTime(time_text_)
                                                       : ParseRfc3339DateTime(time_text_);
    if (!time) return Fail("json: invalid date-time text for " + Where(slot), ec);
    *static_cast<TimePoint*>(slot.target) = *time;
    return true;
  }

  bool OnNumber(std::string_view last, Form form, std::int64_t exact, double approx,
                error_code& ec) {
    if (skip_depth_ > 0) return true;
    std::string_view text = last;
    if (!number_.empty()) text = number_.append(last);
    const bool ok = StoreNumber(Take(), text, form, exact, approx, ec);
    number_.clear();
    return ok;
  }

  bool StoreNumber(const Slot& slot, std::string_view text, Form form, std::int64_t exact,
                   double approx, error_code& ec) {
    if (!slot.target) return true;
    switch (slot.kind) {
      case Kind::kInt64:
      case Kind::kOptionalInt64:
        if (form != Form::kInt64) return RefuseInteger(slot, text, ec);
        if (slot.kind == Kind::kInt64) {
          *static_cast<std::int64_t*>(slot.target) = exact;
        } else {
          *static_cast<std::optional<std::int64_t>*>(slot.target) = exact;
        }
        return true;
      case Kind::kDouble:
        return StoreDouble(slot, text, approx, ec);
      default:
        return Refuse(slot, "number", ec);
    }
  }

  bool RefuseInteger(const Slot& slot, std::string_view text, error_code& ec) {
    if (HasFractionOrExponent(text)) {
      return Fail("json: number with a fraction or exponent for " + Where(slot), ec);
    }
    return Fail("json: number out of range for " + Where(slot), ec);
  }

  // The parser's own doubles can be off in the last place, so the text is read again, correctly
  // rounded. A value too small for a double becomes zero; one too large fails.
  bool StoreDouble(const Slot& slot, std::string_view text, double approx, error_code& ec) {
    double value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err == std::errc::result_out_of_range) {
      if (std::fabs(approx) >= 1) return Fail("json: number out of range for " + Where(slot), ec);
      value = text.starts_with('-') ? -0.0 : 0.0;
    } else if (err != std::errc() || end != text.data() + text.size()) {
      return Fail("json: unreadable number for " + Where(slot), ec);
    }
    *static_cast<double*>(slot.target) = value;
    return true;
  }

  bool Refuse(const Slot& slot, const char* json_type, error_code& ec) {
    return Fail(std::string("json: cannot decode ") + json_type + " into " + Where(slot), ec);
  }

  bool Fail(std::string text, error_code& ec) {
    failure_ = std::move(text);
    ec = boost::json::error::exception;
    return false;
  }

  // The path of the value being read ("[3].activityType.typeId") with its type, or the type
  // alone at the top level.
  std::string Where(const Slot& slot) const {
    std::string path;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& frame = frames_[i];
      if (frame.slot.kind == Kind::kRecordList) {
        path += '[';  // piece by piece: GCC 12's -O3 warns falsely on "[" + ... + "]"
        path += std::to_string(frame.count - 1);
        path += ']';
        continue;
      }
      const Field* field = i + 1 < frames_.size() ? frames_[i + 1].via : pending_field_;
      if (!field) continue;
      if (!path.empty()) path += '.';
      path += field->key;
    }
    if (path.empty()) return TypeName(slot);
    return path + " (" + TypeName(slot) + ")";
  }

  std::vector<Frame> frames_;
  Slot pending_;                          // where the next value goes
  const Field* pending_field_ = nullptr;  // the field it belongs to, if any
  std::size_t skip_depth_ = 0;            // > 0 inside an object or array that is skipped
  std::string key_;                       // a key that arrives in parts
  std::string number_;                    // a number that arrives in parts
  bool in_string_ = false;
  Slot string_slot_;
  std::string time_text_;
  std::optional<std::string> failure_;
};

boost::json::parse_options Options() {
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  return options;
}

}  // namespace

class Decoder::Impl {
 public:
  explicit Impl(Slot root) : parser_(Options(), root) {}

  bool Done() const { return parser_.done(); }
  const errors::Error& failure() const { return failure_; }
  void FailWith(std::string text) { failure_ = errors::New(std::move(text)); }

  // Feeds `data` to the parser and returns how much it took; records any failure.
  std::size_t Feed(std::string_view data, bool more) {
    error_code ec;
    std::size_t used = 0;
    try {
      used = parser_.write_some(more, data.data(), data.size(), ec);
    } catch (const std::exception& e) {
      FailWith(std::string("json: ") + e.what());
      return 0;
    }
    if (ec) FailWith(Describe(ec));
    return used;
  }

 private:
  std::string Describe(const error_code& ec) const {
    if (const auto& own = parser_.handler().failure()) return *own;
    if (ec == boost::json::error::incomplete) return "json: unexpected end of input";
    if (ec == boost::json::error::too_deep) {
      return "json: nesting deeper than " + std::to_string(kMaxDepth) + " levels";
    }
    return "json: " + ec.message();
  }

  boost::json::basic_parser<Handler> parser_;
  errors::Error failure_;
};

Decoder::Decoder(Slot root) : impl_(std::make_unique<Impl>(root)) {}
Decoder::~Decoder() = default;

bool Decoder::Write(std::string_view chunk) {
  if (impl_->failure() || impl_->Done()) return false;
  impl_->Feed(chunk, true);
  return !impl_->failure() && !impl_->Done();
}

errors::Status Decoder::Finish() {
  if (!impl_->failure() && !impl_->Done()) impl_->Feed({}, false);
  if (impl_->failure()) return errors::Fail(impl_->failure());
  return {};
}

errors::Status Decoder::DecodeWhole(std::string_view text) {
  const std::size_t used = impl_->Feed(text, false);
  if (!impl_->failure() && used < text.size()) {
    impl_->FailWith("json: invalid character after top-level value");
  }
  if (impl_->failure()) return errors::Fail(impl_->failure());
  return {};
}

}  // namespace velto::platform::json
