#pragma once
// A compact JSON reader and writer for the many small records of the personal stores: a strict reader that
// builds the value tree directly, and an encoder that writes a record's compact, key-sorted text straight from
// its source text. Both read thousands of records per call several times faster than the general parser.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace kelm {

// One JSON value with white space around it and nothing else. JSON nested more than 128 levels deep is
// refused too: such a value could not be written out again without exhausting the stack.
std::optional<Json> parse_json_text(std::string_view text);

// Maps a double onto an integer whose order is the total order of doubles (-NaN < -inf < ... < -0 < +0 < ...).
std::int64_t total_order_key(double d);

// Writes records as parse_json_text's value of them would dump (compact, keys sorted at every depth, the last of
// repeated members kept), without building value trees. Keeps its buffers between records, so that a listing
// allocates only while they grow.
class CompactJsonEncoder {
 public:
  CompactJsonEncoder();
  ~CompactJsonEncoder();
  CompactJsonEncoder(const CompactJsonEncoder&) = delete;
  CompactJsonEncoder& operator=(const CompactJsonEncoder&) = delete;

  // Appends the compact text of `text` to `out` when it is one JSON object that parse_json_text reads (else false,
  // `out` as it was). `sort_value` gets its top-level member `sort_key` when that is a number, else 0. A non-empty
  // `extra_name` sets that top-level member to the string `extra_value`, replacing one of that name.
  bool append_object(std::string_view text, std::string& out, const char* sort_key, std::string_view extra_name,
                     std::string_view extra_value, double& sort_value);

 private:
  struct Buffers;
  std::unique_ptr<Buffers> b_;
};

}  // namespace kelm
