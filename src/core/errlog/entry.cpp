// An error-log entry: building one from a report, and its stored JSON line, written and read strictly.
#include "core/errlog/entry.h"

#include <time.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "core/errlog/chars.h"
#include "core/errlog/entry_json.h"
#include "core/errlog/redact_into.h"
#include "platform/json.h"

namespace kelm {

namespace errlog_detail {

std::uint64_t wall_ms_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // A negative second count would turn into a huge time in the unsigned cast. Otherwise 1 s and
  // 500,000,000 ns give 1000 + 500 = 1500.
  if (ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000;
}

}  // namespace errlog_detail

using namespace errlog_detail;

namespace {

constexpr std::string_view kKinds[] = {"page", "core", "frame", "script", "promise"};

// Drops each character other than ASCII letters, digits and - _ : . and keeps at most 80 of the
// rest. The ellipsis is put only when an 81st turns up, so a place of exactly 80 stays whole.
template <class Out>
void put_clean_where(Out& out, std::string_view where) {
  std::size_t kept = 0;
  for (char c : where) {
    if (!(ascii_alnum(c) || c == '-' || c == '_' || c == ':' || c == '.')) continue;
    if (kept == 80) {
      out.put("\xE2\x80\xA6");
      return;
    }
    out.put(c);
    ++kept;
  }
}

// A stored text field of a report: made valid UTF-8, trimmed, redacted and cut.
std::string clean_text(std::string_view text, std::size_t limit) {
  std::string out, a, b;
  StringOut o{out}, oa{a}, ob{b};
  put_clean_text(o, lossy_utf8(text), limit, oa, ob);
  return out;
}

// Parses a line, noting whether its object names one of the entry's keys twice.
std::optional<Json> parse_entry_object(std::string_view line, bool& repeated) {
  static const std::set<std::string, std::less<>> known = {"t", "kind", "msg", "stack", "where", "v", "os"};
  std::set<std::string, std::less<>> seen;
  // The parsed object holds one value for each key, so a repeat has to be caught while the keys go
  // by. Depth 1 is the top-level object: {"t":1,"t":2} sets `repeated`, a second t inside a nested
  // object does not. Returning true keeps the parsed value.
  Json::parser_callback_t cb = [&](int depth, Json::parse_event_t ev, Json& parsed) {
    if (ev == Json::parse_event_t::key && depth == 1) {
      auto k = parsed.get<std::string>();
      if (known.contains(k) && !seen.insert(k).second) repeated = true;
    }
    return true;
  };
  try {
    return Json::parse(line, cb);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::string_view error_log_os() {
#if defined(__x86_64__)
  return "linux x86_64";
#elif defined(__aarch64__)
  return "linux aarch64";
#elif defined(__i386__)
  return "linux x86";
#elif defined(__arm__)
  return "linux arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "linux riscv64";
#else
  return "linux unknown";
#endif
}

std::string cut_text(std::string_view text, std::size_t limit) {
  std::string out;
  StringOut o{out};
  put_cut(o, text, limit);
  return out;
}

Entry make_error_entry(std::string_view kind, std::string_view msg, std::string_view stack, std::string_view where,
                       std::string_view v) {
  Entry e;
  // A kind outside kKinds is stored as "script" and not refused, so the report still becomes an
  // entry.
  e.kind = std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds) ? std::string(kind) : "script";
  StringOut w{e.where};
  put_clean_where(w, where);
  e.t = wall_ms_now();
  e.msg = clean_text(msg, kMsgLimit);
  e.stack = clean_text(stack, kStackLimit);
  e.v = cut_text(lossy_utf8(v), kVersionLimit);
  e.os = std::string(error_log_os());
  return e;
}

void write_error_entry_json(const Entry& e, std::string& buffer) {
  StringOut o{buffer};
  put_entry_json(o, e.t, e.kind, e.msg, e.stack, e.where, e.v, e.os);
}

std::optional<Entry> parse_error_line(std::string_view line) {
  bool repeated = false;
  auto parsed = parse_entry_object(line, repeated);
  if (!parsed || repeated) return std::nullopt;
  const Json& j = *parsed;
  if (!j.is_object()) return std::nullopt;
  Entry e;
  auto t = j.find("t");
  // The time must be an integer: 1.5, or a number too large for 64 bits, parses as floating point
  // and is refused here. Negative integers are refused below.
  if (t == j.end() || !t->is_number_integer()) return std::nullopt;
  if (t->is_number_unsigned())
    e.t = t->get<std::uint64_t>();
  else if (t->get<std::int64_t>() >= 0)
    e.t = static_cast<std::uint64_t>(t->get<std::int64_t>());
  else
    return std::nullopt;
  // Gives false for a value that is not a string and for a required key that is absent. An absent
  // optional key leaves its field empty, and keys that are not asked for are ignored.
  auto text = [&](const char* key, std::string& out, bool required) {
    auto it = j.find(key);
    if (it == j.end()) return !required;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  if (!text("kind", e.kind, true) || !text("msg", e.msg, true) || !text("stack", e.stack, false) ||
      !text("where", e.where, false) || !text("v", e.v, false) || !text("os", e.os, false))
    return std::nullopt;
  return e;
}

}  // namespace kelm
