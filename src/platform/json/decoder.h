// The engine under DecodeWhole and FirstValueDecoder (decode.h): reads one JSON value into a
// slot described by the field tables (field_table.h), as events arrive from the parser, with
// no intermediate document.
//
// Rules: keys match a field's key exactly, otherwise without regard to letter case (ASCII, plus
// the two non-ASCII letters that fold onto ASCII ones: KELVIN SIGN and LONG S); a key without a
// field is skipped with whatever it holds; a repeated key is decoded again over the earlier value;
// null leaves a field alone, except that it makes an optional integer absent, empties a list and is
// refused for a zoneless time. A value of the wrong JSON type, an integer written with a fraction
// or exponent, a number outside its field's range and malformed JSON fail the decoding; a partly
// filled target is then to be discarded. Error texts never hold the content of a string.
#pragma once

#include <memory>
#include <string_view>

#include "errors/error.h"
#include "platform/json/field_table.h"

namespace velto::platform::json {

// Where a value goes: its rule and the object it is read into. A null target skips the value.
struct Slot {
  Kind kind = Kind::kText;
  void* target = nullptr;
  const Table* record = nullptr;
  const ListOps* list = nullptr;
};

class Decoder {
 public:
  // `root` must outlive the decoder.
  explicit Decoder(Slot root);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Feeds the next piece of a stream. False once the first value is complete or has failed;
  // what follows that value is not looked at.
  bool Write(std::string_view chunk);
  // Ends the stream: success when a whole first value has been read.
  [[nodiscard]] errors::Status Finish();

  // Reads `text`, which must hold exactly one value with only white space around it. Use on a
  // fresh decoder, instead of Write and Finish.
  [[nodiscard]] errors::Status DecodeWhole(std::string_view text);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::platform::json
