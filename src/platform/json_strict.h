#pragma once
// A strict JSON reader for documents that come from outside (signed descriptors, stored server lists): it
// keeps every member in document order with its position (repeated keys included, so a typed reader can decide
// what a repeat means), keeps integers and floating-point numbers apart, and refuses anything after the value
// but white space. nlohmann-json remains the ordinary reader and writer everywhere else.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json.h"

namespace kelm::sjson {

struct Pos {
  std::size_t line = 1;
  std::size_t column = 0;
};

struct Member;

enum class Kind { null, boolean, integer, floating, string, array, object };

struct Value {
  Kind kind = Kind::null;
  Pos pos;  // where the value ends
  bool boolean = false;
  bool negative = false;  // integer: true when below zero (then `signed_int` holds it)
  std::uint64_t unsigned_int = 0;
  std::int64_t signed_int = 0;
  double floating = 0;
  std::string text;             // string value (UTF-8)
  std::string number_text;      // the number as written
  std::vector<Value> items;     // array
  std::vector<Member> members;  // object, in document order, repeats kept

  bool is_null() const { return kind == Kind::null; }
  bool is_string() const { return kind == Kind::string; }
  bool is_object() const { return kind == Kind::object; }
  bool is_array() const { return kind == Kind::array; }
};

struct Member {
  std::string key;
  Pos pos;  // where the key ends
  Value value;
};

struct Options {
  bool refuse_duplicate_keys = true;
  std::size_t max_depth = 128;
};

// Parses a whole document: white space may surround the value, nothing else. Errors read like
// "trailing characters at line 1 column 12" or "duplicate field `a` at line 3 column 8".
std::expected<Value, std::string> parse(std::string_view text, Options options = {});

// The reader's description of a value for type errors: "integer `5`", "string \"x\"", "map", "sequence", ...
std::string describe(const Value& v);
// "invalid type: <describe(v)>, expected <what> at line L column C"
std::string invalid_type(const Value& v, std::string_view what);
std::string at(Pos p);  // "at line L column C"

// The ordinary JSON tree of a value (member order kept; for a repeated key the last value wins).
OrderedJson to_json(const Value& v);

// Strict parse straight to an ordered tree.
std::expected<OrderedJson, std::string> parse_to_json(std::string_view text);

}  // namespace kelm::sjson
