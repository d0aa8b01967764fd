// How a record tells the decoder and the writer about its JSON form.
//
// A record type lists its members in a field table: for each member its JSON key, the rule its
// value is read by and where it lives in the record. Beside the record, an overload
// `JsonTable(const Record*)` found by argument-dependent lookup returns that table. The tables
// are constant data; the decoder and the writer are the only code that interprets them.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/time_point.h"

namespace velto::platform::json {

// The rule a member's value is read by; each names the member's C++ type in its comment.
enum class Kind : std::uint8_t {
  kText,           // std::string: a JSON string
  kInt64,          // std::int64_t: a JSON number without fraction or exponent
  kDouble,         // double: any JSON number
  kOptionalInt64,  // std::optional<std::int64_t>: as kInt64; null makes it absent
  kZonelessTime,   // TimePoint: "YYYY-MM-DDTh:mm:ss[.f]" without a zone, taken as UTC
  kRfc3339Time,    // TimePoint: an RFC 3339 date-time; null leaves it alone
  kRecord,         // a record with a table of its own: a JSON object
  kRecordList,     // std::vector of such records: a JSON array
};

struct Table;

// How to fill a std::vector of records without knowing its type.
struct ListOps {
  const Table* element;
  void (*clear)(void* list);
  void* (*append)(void* list);  // the new element, valid until the next append
};

// One member of a record.
struct Field {
  std::string_view key;
  Kind kind;
  void* (*member)(void* record);  // the member, as the C++ type its kind names
  const Table* record = nullptr;  // kRecord: the nested record's table
  const ListOps* list = nullptr;  // kRecordList: the element's table and the list operations
};

// A record's name (used in error texts) and its fields in declaration order.
struct Table {
  std::string_view name;
  std::span<const Field> fields;
};

namespace detail {

template <class M>
struct MemberTraits;
template <class C, class T>
struct MemberTraits<T C::*> {
  using Class = C;
  using Type = T;
};

template <class T>
concept HasTable = requires(const T* p) {
  { JsonTable(p) } -> std::same_as<const Table&>;
};

template <class T>
struct IsRecordList : std::false_type {};
template <class E>
struct IsRecordList<std::vector<E>> : std::bool_constant<HasTable<E>> {};

template <class E>
inline constexpr ListOps kListOps{
    &JsonTable(static_cast<const E*>(nullptr)),
    [](void* list) { static_cast<std::vector<E>*>(list)->clear(); },
    [](void* list) -> void* { return &static_cast<std::vector<E>*>(list)->emplace_back(); },
};

// The member as `Stored*`, erased to void*; a type derived from TimePoint is passed as its base.
template <auto Member, class Stored>
void* Access(void* record) {
  using C = typename MemberTraits<decltype(Member)>::Class;
  Stored* stored = &(static_cast<C*>(record)->*Member);
  return stored;
}

}  // namespace detail

// A field whose rule follows from the member's type: text, int64, double, optional int64, a
// record with a table, or a vector of such records.
template <auto Member>
constexpr Field Bind(std::string_view key) {
  using T = typename detail::MemberTraits<decltype(Member)>::Type;
  if constexpr (std::is_same_v<T, std::string>) {
    return {key, Kind::kText, &detail::Access<Member, T>};
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return {key, Kind::kInt64, &detail::Access<Member, T>};
  } else if constexpr (std::is_same_v<T, double>) {
    return {key, Kind::kDouble, &detail::Access<Member, T>};
  } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
    return {key, Kind::kOptionalInt64, &detail::Access<Member, T>};
  } else if constexpr (detail::HasTable<T>) {
    return {key, Kind::kRecord, &detail::Access<Member, T>,
            &JsonTable(static_cast<const T*>(nullptr))};
  } else {
    static_assert(detail::IsRecordList<T>::value, "no JSON rule for this member type");
    return {key, Kind::kRecordList, &detail::Access<Member, T>, nullptr,
            &detail::kListOps<typename T::value_type>};
  }
}

// A time field: the member is a TimePoint (or derives from one); `kTime` says how it is read.
template <auto Member, Kind kTime>
constexpr Field BindTime(std::string_view key) {
  using T = typename detail::MemberTraits<decltype(Member)>::Type;
  static_assert(std::is_base_of_v<TimePoint, T> || std::is_same_v<T, TimePoint>);
  static_assert(kTime == Kind::kZonelessTime || kTime == Kind::kRfc3339Time);
  return {key, kTime, &detail::Access<Member, TimePoint>};
}

}  // namespace velto::platform::json
