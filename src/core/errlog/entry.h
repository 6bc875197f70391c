#pragma once
// An error-log entry: the record, how one is built from a report (kind, place, cuts, redaction), and its stored
// line, written and read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelm {

// One error-log record; the field order is the key order of its JSON form.
struct Entry {
  std::uint64_t t = 0;
  std::string kind;
  std::string msg;
  std::string stack;
  std::string where;
  std::string v;
  std::string os;
  bool operator==(const Entry&) const = default;
};

// "<os> <architecture the program was built for>", e.g. "linux x86_64".
std::string_view error_log_os();

// Keeps a text of at most `limit` bytes whole; else its longest prefix of at most `limit` bytes that ends on a
// character boundary, followed by "…".
std::string cut_text(std::string_view text, std::size_t limit);

// Builds an entry now: kind normalised, place filtered, message and stack trimmed, redacted and cut.
Entry make_error_entry(std::string_view kind, std::string_view msg, std::string_view stack, std::string_view where,
                       std::string_view v);
// Appends the compact JSON form of the entry (no line feed).
void write_error_entry_json(const Entry& e, std::string& buffer);
// Reads one stored line strictly; nothing when it is not a well-formed entry.
std::optional<Entry> parse_error_line(std::string_view line);

}  // namespace kelm
