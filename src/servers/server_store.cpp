/*
 * Loading turns the file into text, the text into checked records, and puts those in the
 * process-wide list under its lock; writing takes the list back through servers_text to disk. The
 * first load fixes the path, and later writes use that one. The path and the mark for an
 * unreadable file sit in a cell with its own lock, apart from the list. Records are taken over
 * only when the whole file parses, so a failure gives an empty list, not part of one.
 */
#include "servers/server_list.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "core/guarded.h"
#include "platform/crypto.h"
#include "platform/paths.h"
#include "platform/try.h"

// The stored list of added servers: servers.json, its path, reading it strictly and writing it whole.
namespace kelm {

namespace fs = std::filesystem;
using Fail = std::unexpected<std::string>;

namespace {

struct PathCell {
  bool fixed = false;
  std::optional<fs::path> path;
  // servers.json was there but could not be read: it is moved aside before the next write replaces it.
  bool keep_unreadable = false;
};
Guarded<PathCell>& path_cell() {
  static Guarded<PathCell> cell;
  return cell;
}

using sjson::Kind;

// The two failures differ: -1 is the right kind but an invalid value, while the string "5" is an
// invalid type.
std::expected<std::uint64_t, std::string> u64_field(const sjson::Value& v) {
  if (v.kind == Kind::integer && !v.negative) return v.unsigned_int;
  if (v.kind == Kind::integer)
    return Fail("invalid value: " + sjson::describe(v) + ", expected u64 " + sjson::at(v.pos));
  return Fail(sjson::invalid_type(v, "u64"));
}

std::expected<std::string, std::string> text_field(const sjson::Value& v) {
  if (v.kind != Kind::string) return Fail(sjson::invalid_type(v, "a string"));
  return v.text;
}

// The flags tell a missing field from one that is present but empty or 0. Keys not named here are
// skipped without an error.
std::expected<Blocked, std::string> read_blocked(const sjson::Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Blocked"));
  Blocked b;
  bool key = false, fp = false, seen = false;
  for (const auto& m : v.members) {
    if (m.key == "key" || m.key == "fingerprint") {
      auto t = TRY(text_field(m.value));
      (m.key == "key" ? b.key : b.fingerprint) = t;
      (m.key == "key" ? key : fp) = true;
    } else if (m.key == "seen") {
      b.seen = TRY(u64_field(m.value));
      seen = true;
    }
  }
  if (!key) return Fail("missing field `key` " + sjson::at(v.pos));
  if (!fp) return Fail("missing field `fingerprint` " + sjson::at(v.pos));
  if (!seen) return Fail("missing field `seen` " + sjson::at(v.pos));
  return b;
}

// The fields checked and blocked may be absent and then stay 0 and empty; the other five are
// required. A wrong type fails at once, before missing fields are looked for.
std::expected<Stored, std::string> read_stored(const sjson::Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Stored"));
  Stored s;
  bool id = false, address = false, descriptor = false, key = false, added = false;
  for (const auto& m : v.members) {
    if (m.key == "id" || m.key == "address" || m.key == "key") {
      auto t = TRY(text_field(m.value));
      (m.key == "id" ? s.id : m.key == "address" ? s.address : s.key) = t;
      (m.key == "id" ? id : m.key == "address" ? address : key) = true;
    } else if (m.key == "descriptor") {
      s.descriptor = TRY(read_descriptor(m.value));
      descriptor = true;
    } else if (m.key == "added" || m.key == "checked") {
      auto n = TRY(u64_field(m.value));
      (m.key == "added" ? s.added : s.checked) = n;
      if (m.key == "added") added = true;
    } else if (m.key == "blocked") {
      // An absent block is written as null, so null has to read back as no block instead of
      // failing in read_blocked.
      if (m.value.is_null()) {
        s.blocked.reset();
      } else {
        s.blocked = TRY(read_blocked(m.value));
      }
    }
  }
  for (auto [name, present] :
       {std::pair{"id", id}, {"address", address}, {"descriptor", descriptor}, {"key", key}, {"added", added}})
    if (!present) return Fail("missing field `" + std::string(name) + "` " + sjson::at(v.pos));
  return s;
}

// Sets existed before opening, so that on nullopt the caller can tell a file that could not be
// read from one that is not there. An empty file gives empty text, not nullopt.
std::optional<std::string> read_whole_file(const fs::path& p, bool& existed) {
  std::error_code ec;
  existed = fs::exists(p, ec);
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// Moves an unreadable servers.json aside as "servers.json.unreadable-<seconds>" (with "-<n>" when taken).
std::expected<void, std::string> move_unreadable_aside(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  std::string base = p.filename().string() + ".unreadable-" + std::to_string(now_seconds());
  fs::path target = p.parent_path() / base;
  // A rename can replace an existing target, so a free name is sought first: when
  // "servers.json.unreadable-1700000000" is taken, the same name with "-1" is tried, then "-2".
  for (int n = 1; fs::exists(target, ec); ++n) target = p.parent_path() / (base + "-" + std::to_string(n));
  fs::rename(p, target, ec);
  if (ec) return Fail(io_error_text(ec.value()));
  return {};
}

}  // namespace

ServerList& server_list() {
  static ServerList list;
  return list;
}

// Repeated keys are refused by the parser, so the readers above need not decide which value wins.
// One bad record fails the whole text.
std::expected<std::vector<Stored>, std::string> parse_servers_text(std::string_view text) {
  auto v = TRY(sjson::parse(text, {.refuse_duplicate_keys = true}));
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Servers"));
  std::optional<std::vector<Stored>> list;
  for (const auto& m : v.members) {
    if (m.key != "list") continue;
    if (m.value.kind != Kind::array) return Fail(sjson::invalid_type(m.value, "a sequence"));
    // Set before the loop, so that an empty array counts as a list with no servers and not as a
    // missing field.
    list.emplace();
    for (const auto& item : m.value.items) {
      auto s = TRY(read_stored(item));
      list->push_back(std::move(s));
    }
  }
  if (!list) return Fail("missing field `list` " + sjson::at(v.pos));
  return std::move(*list);
}

std::string servers_text(const std::vector<Stored>& list) {
  OrderedJson j = {{"list", OrderedJson(list)}};
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw.
  return j.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

void load_server_list_from(const std::optional<fs::path>& config_dir) {
  auto& cell = path_cell();
  std::vector<Stored> records;
  bool unreadable = false;
  std::optional<fs::path> path;
  if (config_dir) {
    path = *config_dir / "servers.json";
    bool existed = false;
    auto text = read_whole_file(*path, existed);
    if (text) {
      auto parsed = parse_servers_text(*text);
      if (parsed)
        records = std::move(*parsed);
      else
        unreadable = true;
    } else if (existed) {
      unreadable = true;
    }
  }
  // The cell's lock is released before the list's lock is taken below. Writers hold the list lock
  // while they use the cell, so nesting the two here the other way round could deadlock.
  cell.with([&](PathCell& c) {
    if (!c.fixed) {
      c.fixed = true;
      c.path = path;
    }
    c.keep_unreadable = unreadable;
  });
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  sl.list = std::move(records);
}

void load_server_list_at_setup() {
  load_server_list_from(paths::app_config_dir());
}

std::optional<fs::path> servers_path() {
  return path_cell().with([](const PathCell& c) { return c.path; });
}

void forget_servers_path() {
  path_cell().set(PathCell{});
}

// Reads the list without locking it, because the caller already holds that lock and std::mutex
// must not be locked twice by one thread.
std::expected<void, std::string> write_servers_store() {
  auto& cell = path_cell();
  auto [path, keep_unreadable] = cell.with([](const PathCell& c) { return std::pair{c.path, c.keep_unreadable}; });
  if (!path) return {};
  if (keep_unreadable) {
    // The servers and remembered keys of a file this version could not read are kept, not overwritten.
    TRY(move_unreadable_aside(*path));
    // Cleared only after the move succeeded. If the move fails, the function has already returned
    // its error, the old file is untouched and the next write tries again.
    cell.with([](PathCell& c) { c.keep_unreadable = false; });
  }
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  return write_file_atomically(*path, servers_text(server_list().list));
}

// Takes the list lock itself, so it must not be called while holding it.
std::vector<std::string> added_server_ids() {
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  std::vector<std::string> ids;
  for (const auto& s : sl.list) ids.push_back(s.id);
  return ids;
}

std::string server_id_for_domain(std::string_view domain) {
  auto digest = crypto::sha256("kelm-box:" + std::string(domain));
  // Six bytes give the 12 hex digits. The id depends on the domain alone, so a domain gets the
  // same id in every run.
  return "box-" + crypto::hex_lower(digest.data(), 6);
}

std::uint64_t now_seconds() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // A clock set before 1970 gives 0; the bare cast would turn a negative count into a huge number.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace kelm
