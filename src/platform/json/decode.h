// Decoding JSON text into records by their field tables, with the reading rules of decoder.h.
//
//   auto profile = json::DecodeWhole<types::UserProfile>(text);  // one value, nothing after it
//
//   json::FirstValueDecoder<std::vector<types::Activity>> decoder;
//   while (more body && decoder.Write(chunk)) {}                    // false: stop feeding
//   auto activities = decoder.Finish();
//
// T is a record with a field table, or a std::vector of such records. A top-level null gives a
// default-constructed T. Failures are returned, never thrown.
#pragma once

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/json/decoder.h"
#include "platform/json/field_table.h"

namespace velto::platform::json {

namespace detail {

template <class T>
Slot RootSlot(T& value) {
  if constexpr (IsRecordList<T>::value) {
    return {Kind::kRecordList, &value, nullptr, &kListOps<typename T::value_type>};
  } else {
    static_assert(HasTable<T>, "T needs a field table");
    return {Kind::kRecord, &value, &JsonTable(static_cast<const T*>(nullptr))};
  }
}

}  // namespace detail

// `text` must hold exactly one JSON value, with only white space around it.
template <class T>
[[nodiscard]] errors::Result<T> DecodeWhole(std::string_view text) {
  T value{};
  Decoder decoder(detail::RootSlot(value));
  if (auto status = decoder.DecodeWhole(text); !status) return errors::Fail(status.error());
  return value;
}

// Decodes the first JSON value of a stream fed piece by piece; whatever follows that value is
// neither read nor checked. An empty or incomplete stream fails at Finish, which is called once.
template <class T>
class FirstValueDecoder {
 public:
  FirstValueDecoder() : decoder_(detail::RootSlot(value_)) {}
  FirstValueDecoder(const FirstValueDecoder&) = delete;
  FirstValueDecoder& operator=(const FirstValueDecoder&) = delete;

  // False once the first value is complete or has failed: stop feeding then.
  bool Write(std::string_view chunk) { return decoder_.Write(chunk); }

  [[nodiscard]] errors::Result<T> Finish() {
    if (auto status = decoder_.Finish(); !status) return errors::Fail(status.error());
    return std::move(value_);
  }

 private:
  T value_{};  // declared before decoder_, which points into it
  Decoder decoder_;
};

}  // namespace velto::platform::json
