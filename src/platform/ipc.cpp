/*
 * Decodes the payload of a call into JSON, hands typed arguments out of it, and formats answers
 * and refusals as text. decode_payload has to run before the readers, because they look in the
 * decoded payload and not in the text. A reader finds the key, converts its value and, on failure,
 * wraps the reason with the key and the command. Beside that path stand a store of call bodies,
 * kept under random tokens behind one lock, and the glob patterns that decide which views are
 * granted and which URLs may be opened.
 */
#include "platform/ipc.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/crypto.h"
#include "platform/try.h"

namespace kelm {

// The exchange lets one caller through even when several threads answer at once; later answers are
// dropped without a sign to the caller.
void Responder::operator()(Answer a) {
  bool expected = false;
  if (!done_.compare_exchange_strong(expected, true)) return;
  if (send_) send_(std::move(a));
}

namespace {
// The binary subtype that marks a raw answer; no command answers with binary values otherwise.
constexpr std::uint8_t kRawJsonSubtype = 0x4A;
}  // namespace

// Wraps finished JSON text as a binary value with a marker subtype, so that answer_text can pass
// it on as it is instead of parsing and writing it again.
OrderedJson raw_json_answer(std::string text) {
  return OrderedJson::binary(OrderedJson::binary_t::container_type(text.begin(), text.end()), kRawJsonSubtype);
}

OrderedJson raw_json_answer(std::vector<std::uint8_t> text) {
  return OrderedJson::binary(std::move(text), kRawJsonSubtype);
}

bool is_raw_json_answer(const OrderedJson& v) {
  if (!v.is_binary()) return false;
  const auto& b = v.get_binary();
  return b.has_subtype() && b.subtype() == kRawJsonSubtype;
}

// The view points into the value itself, so it must not outlive it. A value that is not a raw
// answer gives an empty view.
std::string_view raw_json_text(const OrderedJson& v) {
  if (!is_raw_json_answer(v)) return {};
  const auto& b = v.get_binary();
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::string answer_text(const OrderedJson& v) {
  if (is_raw_json_answer(v)) return std::string(raw_json_text(v));
  // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
  // handler would throw here.
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Carries a structured error through a plain error string. The leading 0x1E byte is what
// rejection_record looks for to tell such a record from ordinary error text.
std::string record_rejection(const OrderedJson& record) {
  return "\x1e" + record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<OrderedJson> rejection_record(std::string_view error) {
  if (error.empty() || error[0] != '\x1e') return std::nullopt;
  try {
    return OrderedJson::parse(error.substr(1));
  } catch (...) {
    // Text after the mark that does not parse counts as no record, so the caller can still treat
    // the whole string as plain text.
    return std::nullopt;
  }
}

void replace_lone_surrogates(std::string& t) {
  auto hex4 = [&](std::size_t at) -> int {
    if (at + 4 > t.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      char ch = t[i];
      int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  auto escape_at = [&](std::size_t at) { return at + 1 < t.size() && t[at] == '\\' && t[at + 1] == 'u' ? hex4(at + 2) : -1; };
  // Backslashes occur only inside strings, and each one starts a two-character or \uXXXX escape.
  for (std::size_t i = t.find('\\'); i != std::string::npos && i < t.size(); i = t.find('\\', i)) {
    int v = escape_at(i);
    if (v < 0) {
      i += 2;
      continue;
    }
    if (v >= 0xD800 && v <= 0xDBFF) {
      int low = escape_at(i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A high half followed by a low half is a valid pair, so both six-character escapes are
        // passed over together.
        i += 12;
        continue;
      }
    }
    // Reached by a low half on its own and by a high half without a low one after it. In the
    // second case the next escape is still examined by itself, since the step is six and not
    // twelve.
    if (v >= 0xD800 && v <= 0xDFFF) t.replace(i + 2, 4, "fffd");
    i += 6;
  }
}

// Shortens text that goes into messages. The cut moves back while the first dropped byte is a
// UTF-8 continuation byte, so no character is split: if the limit falls before the third byte of a
// three-byte character, the end moves back two and the whole character goes. The ellipsis comes on
// top of the limit.
std::string echo(std::string_view input) {
  if (input.size() <= kEchoMax) return std::string(input);
  std::size_t end = kEchoMax;
  while (end > 0 && (static_cast<unsigned char>(input[end]) & 0xC0) == 0x80) --end;
  return std::string(input.substr(0, end)) + "\u2026";
}

namespace {
// Thrown out of the parser callback to abandon the parse. It is not derived from Json::exception,
// so the two handlers below stay distinct.
struct TooDeep {};
}  // namespace

// Parses the payload text, if there is any, into the call's payload. The text is moved out and
// reset first, so a second call returns at once and leaves the payload as it is.
std::expected<void, std::string> decode_payload(Call& c) {
  if (!c.payload_text) return {};
  std::string text = std::move(*c.payload_text);
  c.payload_text.reset();
  // JSON text never holds a NUL, and the reader takes one for the end of its input: what follows would be lost
  // unread, so the whole payload is refused instead.
  if (auto nul = text.find('\0'); nul != std::string::npos) {
    std::size_t line_start = text.rfind('\n', nul);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    return std::unexpected(args::invalid_args(
        "", c.cmd,
        "parse error at line " + std::to_string(line) + ", column " + std::to_string(nul - line_start + 1) +
            ": syntax error while parsing value - unexpected NUL character"));
  }
  replace_lone_surrogates(text);
  // The key whose value is being read, so that a refusal can name it.
  std::string key;
  bool top_is_object = false;
  // The depth is the number of containers already open: 0 for the outermost start, 1 for the keys
  // of a top-level object. Deeper keys are passed over, so a bad number in {"a":{"b":1e999}} is
  // reported against "a". Returning true keeps the parsed value.
  Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start && depth == 0) top_is_object = true;
    if (event == Json::parse_event_t::key && depth == 1 && top_is_object) key = parsed.get<std::string>();
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) > kMaxArgumentDepth)
      throw TooDeep{};
    return true;
  };
  try {
    c.payload = Json::parse(text, watch);
  } catch (const TooDeep&) {
    // A value that is not an object holds no keys, however deep it is.
    if (!top_is_object) {
      // With a null payload lookup finds no keys, so required arguments are reported as missing
      // and optional ones read as absent, just as for a shallow payload that is not an object.
      c.payload = Json(nullptr);
      return {};
    }
    return std::unexpected(args::invalid_args(echo(key), c.cmd, "recursion limit exceeded"));
  } catch (const Json::exception& e) {
    // Malformed text, and a number too large for a double ("number overflow parsing '1e999'").
    std::string why = e.what();
    // The library starts its messages with a bracketed id such as
    // "[json.exception.parse_error.101] "; the text after it is what the caller gets.
    if (auto close = why.find("] "); close != std::string::npos) why.erase(0, close + 2);
    // The key is the last top-level one read before the error, and empty if none had been read
    // yet.
    return std::unexpected(args::invalid_args(echo(key), c.cmd, echo(why)));
  }
  return {};
}

// Keeps a body for later collection and returns the token for it, 32 random bytes as 64 hex
// digits. Lapsed entries are swept on each put, so bodies nobody collects do not pile up while new
// ones arrive.
std::string CallBodies::put(std::string label, std::string body, Clock::time_point now) {
  crypto::ensure_sodium();
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  std::string token = crypto::hex_lower(raw, sizeof raw);
  Held held{std::move(label), std::move(body), now + kCallBodyLifetime};
  std::lock_guard l(m_);
  drop_lapsed(now);
  held_.insert_or_assign(token, std::move(held));
  return token;
}

// Hands a body out once: a match removes the entry. An unknown token, a lapsed one and a wrong
// label all give the same empty result, and a wrong label leaves the entry in place for the view
// it was stored for.
std::optional<std::string> CallBodies::take(std::string_view token, std::string_view label, Clock::time_point now) {
  std::lock_guard l(m_);
  drop_lapsed(now);
  auto it = held_.find(token);
  if (it == held_.end() || it->second.label != label) return std::nullopt;
  std::string body = std::move(it->second.body);
  held_.erase(it);
  return body;
}

// Sweeps nothing, so lapsed bodies count until the next put or take.
std::size_t CallBodies::size() const {
  std::lock_guard l(m_);
  return held_.size();
}

// Takes no lock itself: the caller must hold m_, as put and take do. A body whose expiry equals
// now is already gone.
void CallBodies::drop_lapsed(Clock::time_point now) {
  std::erase_if(held_, [now](const auto& e) { return e.second.expires <= now; });
}

CallBodies& call_bodies() {
  // Allocated once and not deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static CallBodies* bodies = new CallBodies();
  return *bodies;
}

States& states() {
  static States* registry = new States();
  return *registry;
}

// The whole text must match. '*' stands for any run of characters, also an empty one; everything
// else is compared exactly, case included.
bool glob_match(std::string_view p, std::string_view t) {
  // Iterative matcher with one backtrack point: linear in practice and never recursive.
  std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // A later star replaces the earlier backtrack point; whatever the earlier one matched can
      // stay as it is.
      star = pi++;
      mark = ti;
    } else if (pi < p.size() && p[pi] == t[ti]) {
      ++pi;
      ++ti;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes in one more character and matching resumes behind it.
      // With "a*bc" against "abbc", the star first takes nothing, "c" fails on the second "b", the
      // star then takes the first "b", and the rest fits.
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Stars left at the end match the empty rest; any other leftover means the text was too short.
  return pi == p.size();
}

namespace permissions {

std::string refusal(std::string_view cmd) { return "Command " + echo(cmd) + " not allowed by ACL"; }
std::string not_found(std::string_view cmd) { return "Command " + echo(cmd) + " not found"; }

// Both conditions must hold: the origin equals the app's own exactly, and the label fits one of
// the granted patterns.
bool view_granted(std::string_view label, std::string_view origin, std::string_view app_origin) {
  if (origin != app_origin) return false;
  for (auto pattern : kGrantedViews)
    if (glob_match(pattern, label)) return true;
  return false;
}

std::string origin_of(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return "";
  std::string_view rest = url.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return "";
  std::string out(url.substr(0, colon + 3));
  out += authority;
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The patterns are anchored at the start of the URL and compared case by case, so any other scheme
// is refused.
bool opener_allows(std::string_view url) {
  for (std::string_view pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
    if (glob_match(pattern, url)) return true;
  return false;
}

}  // namespace permissions

namespace args {

std::string invalid_args(std::string_view key, std::string_view cmd, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(cmd) + "`: " + std::string(reason);
}

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      // Dumping adds the quotes and escapes, and echo keeps a long argument from filling the
      // message.
      return "string " + echo(v.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

namespace {

std::string type_error(const Json& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

// Finds the key's value: nullptr when missing; an error for a bytes payload.
std::expected<const Json*, std::string> lookup(const Call& c, std::string_view key) {
  if (std::holds_alternative<Bytes>(c.payload))
    return std::unexpected(invalid_args(key, c.cmd,
                                        "command " + c.cmd + " expected a value for key " + std::string(key) +
                                            " but the IPC call used a bytes payload"));
  // The returned pointer refers into the call's payload, so it holds only while that payload is
  // unchanged. A payload that is not an object counts as having no keys.
  const Json& p = std::get<Json>(c.payload);
  if (!p.is_object()) return nullptr;
  auto it = p.find(std::string(key));
  if (it == p.end()) return nullptr;
  return &*it;
}

std::string missing(const Call& c, std::string_view key) {
  return invalid_args(key, c.cmd, "command " + c.cmd + " missing required key " + std::string(key));
}

std::expected<std::string, std::string> as_string(const Json& v) {
  if (!v.is_string()) return std::unexpected(type_error(v, "a string"));
  return v.get<std::string>();
}
std::expected<bool, std::string> as_bool(const Json& v) {
  if (!v.is_boolean()) return std::unexpected(type_error(v, "a boolean"));
  return v.get<bool>();
}
// Converts without wrapping or rounding: for u32, 4294967296 and -1 are refused as invalid values,
// and 1.0 as an invalid type because it is stored as floating point.
template <class U>
std::expected<U, std::string> as_unsigned(const Json& v, std::string_view name) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<U>::max())
      return std::unexpected("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
    return static_cast<U>(n);
  }
  // The parser stores non-negative integers as unsigned, but a value built in code from a signed
  // integer lands here.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
    auto n = static_cast<std::uint64_t>(v.get<std::int64_t>());
    if (n > std::numeric_limits<U>::max())
      return std::unexpected("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
    return static_cast<U>(n);
  }
  if (v.is_number_integer())  // negative
    return std::unexpected("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
  return std::unexpected(type_error(v, name));
}
// Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
std::expected<double, std::string> as_number(const Json& v) {
  if (!v.is_number()) return std::unexpected(type_error(v, "f64"));
  return v.get<double>();
}
std::expected<std::vector<std::string>, std::string> as_texts(const Json& v) {
  if (!v.is_array()) return std::unexpected(type_error(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    // One element of another type refuses the whole list, and the message describes that element,
    // not the list.
    if (!e.is_string()) return std::unexpected(type_error(e, "a string"));
    out.push_back(e.get<std::string>());
  }
  return out;
}
// Reads a channel id from text such as "__CHANNEL__:42", which gives id 42.
std::expected<Channel, std::string> as_channel(const Json& v) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  std::string shown = echo(v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, Json::error_handler_t::replace));
  auto fail = [&] {
    return std::unexpected("invalid channel value `" + shown + "`, expected a string in the `" +
                           std::string(prefix) + "ID` format");
  };
  if (!v.is_string()) return fail();
  std::string_view s = v.get_ref<const std::string&>();
  // The largest 64-bit number has 20 digits, so anything longer is refused before it is read. An
  // empty id is refused as well.
  if (s.substr(0, prefix.size()) != prefix || s.size() == prefix.size() || s.size() > prefix.size() + 20) return fail();
  std::uint64_t id = 0;
  for (char ch : s.substr(prefix.size())) {
    if (ch < '0' || ch > '9') return fail();
    auto digit = static_cast<std::uint64_t>(ch - '0');
    // A number past the 64-bit range would wrap into another channel's id.
    if (id > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return fail();
    id = id * 10 + digit;
  }
  // The label stays empty because a converter sees just the value; read<Channel> fills it in from
  // the call.
  return Channel{id, {}};
}

// Required and optional readers share one shape: look up, then convert.
template <class T, class Conv>
std::expected<T, std::string> required(const Call& c, std::string_view key, Conv conv) {
  auto v = TRY(lookup(c, key));
  // An explicit null is not missing here: it goes to the converter, which may refuse it as an
  // invalid type.
  if (!v) return std::unexpected(missing(c, key));
  auto r = conv(*v);
  if (!r) return std::unexpected(invalid_args(key, c.cmd, r.error()));
  return std::move(*r);
}
template <class T, class Conv>
std::expected<std::optional<T>, std::string> optional(const Call& c, std::string_view key, Conv conv) {
  auto v = TRY(lookup(c, key));
  // A missing key and an explicit null both mean absent, but a value of the wrong type is still an
  // error and not quietly dropped.
  if (!v || v->is_null()) return std::optional<T>{};
  auto r = conv(*v);
  if (!r) return std::unexpected(invalid_args(key, c.cmd, r.error()));
  return std::optional<T>(std::move(*r));
}

}  // namespace

template <>
std::expected<std::string, std::string> read<std::string>(const Call& c, std::string_view k) {
  return required<std::string>(c, k, as_string);
}
// Moves the text out of the payload to spare a copy of a large argument. The key stays behind with
// an unspecified string, so read it no more afterwards. Anything that is not a string goes through
// read, which supplies the usual error.
std::expected<std::string, std::string> take_text(Call& c, std::string_view k) {
  if (auto* payload = std::get_if<Json>(&c.payload); payload && payload->is_object()) {
    auto it = payload->find(k);
    if (it != payload->end() && it->is_string()) return std::move(it->get_ref<std::string&>());
  }
  return read<std::string>(c, k);
}
template <>
std::expected<std::optional<std::string>, std::string> read<std::optional<std::string>>(const Call& c,
                                                                                         std::string_view k) {
  return optional<std::string>(c, k, as_string);
}
template <>
std::expected<bool, std::string> read<bool>(const Call& c, std::string_view k) {
  return required<bool>(c, k, as_bool);
}
template <>
std::expected<std::optional<bool>, std::string> read<std::optional<bool>>(const Call& c, std::string_view k) {
  return optional<bool>(c, k, as_bool);
}
template <>
std::expected<std::uint32_t, std::string> read<std::uint32_t>(const Call& c, std::string_view k) {
  return required<std::uint32_t>(c, k, [](const Json& v) { return as_unsigned<std::uint32_t>(v, "u32"); });
}
template <>
std::expected<std::optional<std::uint32_t>, std::string> read<std::optional<std::uint32_t>>(const Call& c,
                                                                                             std::string_view k) {
  return optional<std::uint32_t>(c, k, [](const Json& v) { return as_unsigned<std::uint32_t>(v, "u32"); });
}
template <>
std::expected<std::uint64_t, std::string> read<std::uint64_t>(const Call& c, std::string_view k) {
  return required<std::uint64_t>(c, k, [](const Json& v) { return as_unsigned<std::uint64_t>(v, "u64"); });
}
template <>
std::expected<std::optional<std::uint64_t>, std::string> read<std::optional<std::uint64_t>>(const Call& c,
                                                                                             std::string_view k) {
  return optional<std::uint64_t>(c, k, [](const Json& v) { return as_unsigned<std::uint64_t>(v, "u64"); });
}
template <>
std::expected<double, std::string> read<double>(const Call& c, std::string_view k) {
  return required<double>(c, k, as_number);
}
template <>
std::expected<std::optional<double>, std::string> read<std::optional<double>>(const Call& c, std::string_view k) {
  return optional<double>(c, k, as_number);
}
template <>
std::expected<std::vector<std::string>, std::string> read<std::vector<std::string>>(const Call& c,
                                                                                     std::string_view k) {
  return required<std::vector<std::string>>(c, k, as_texts);
}
template <>
std::expected<Json, std::string> read<Json>(const Call& c, std::string_view k) {
  // Any value passes, null included; the key just has to be there.
  return required<Json>(c, k, [](const Json& v) -> std::expected<Json, std::string> { return v; });
}
template <>
std::expected<std::optional<Json>, std::string> read<std::optional<Json>>(const Call& c, std::string_view k) {
  // The caller cannot tell a null from a missing key in this form.
  return optional<Json>(c, k, [](const Json& v) -> std::expected<Json, std::string> { return v; });
}
template <>
std::expected<JsonObject, std::string> read<JsonObject>(const Call& c, std::string_view k) {
  return required<JsonObject>(c, k, [](const Json& v) -> std::expected<JsonObject, std::string> {
    if (!v.is_object()) return std::unexpected(type_error(v, "a map"));
    return JsonObject{v};
  });
}
template <>
std::expected<Channel, std::string> read<Channel>(const Call& c, std::string_view k) {
  auto r = required<Channel>(c, k, as_channel);
  // Ties the channel to the view that made the call, since the id in the argument does not name
  // one.
  if (r) r->label = c.label;
  return r;
}

}  // namespace args
}  // namespace kelm
