/*
 * Keeps the companion's pages as one JSON file each below the person's folder and reads them back
 * as arrays ordered by name. A save, listing or delete first resolves the folder from the user
 * (and kind); where it takes a week or key, that is checked before it becomes a file name. Saves
 * also demand that the JSON carries that same week or key, and listings skip files that do not
 * parse to objects. qovi_moments stores nothing here: it gathers records from the caught store.
 * The functions share no state in memory and take no lock of their own.
 */
#include "stores/companion_pages.h"

#include <algorithm>
#include <cerrno>

#include "core/files.h"
#include "platform/json_compact.h"
#include "stores/caught_moments.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

// ---- Folders ------------------------------------------------------------------------------------------------

std::optional<fs::path> qovi_root_dir(const StoreScope& s) {
  if (!s.app_data) return std::nullopt;
  return *s.app_data / "qovi";
}

PathOr qovi_user_dir(const StoreScope& s, std::string_view user) {
  auto root = qovi_root_dir(s);
  if (!root) return fail(kNoDataFolder);
  return person_dir(*root, s.env, user);
}

// Trails live in "trails", beside "qovi" and not inside it, so qovi_forget_all does not reach
// them. The other kinds are subfolders of the person's Qovi folder and go with it. The kind is
// matched against fixed names and never joined to a path itself, so an unknown one ends in an
// error.
PathOr qovi_kind_dir(const StoreScope& s, std::string_view user, std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kFolders[] = {
      {"crit", "crits"}, {"story", "stories"}, {"teach", "teach"}, {"growing", "growing"}};
  if (kind == "trail") {
    if (!s.app_data) return fail(kNoDataFolder);
    return person_dir(*s.app_data / "trails", s.env, user);
  }
  for (auto [name, folder] : kFolders) {
    if (kind != name) continue;
    auto dir = TRY(qovi_user_dir(s, user));
    return dir / folder;
  }
  return fail("not a kind of page");
}

// ---- Companion pages --------------------------------------------------------------------------------------

namespace {

// Tests ASCII digits only, whatever the locale. An empty text passes, so callers hand in slices of
// a known length.
bool digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text as a JSON object whose `member` is the string `expected`.
bool names_itself(std::string_view json, const char* member, std::string_view expected) {
  auto v = parse_json_text(json);
  if (!v || !v->is_object()) return false;
  auto it = v->find(member);
  return it != v->end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

// Pairs a page with the name it is sorted by, since the JSON need not contain its file name:
// "2025-W07.json" from qovi_pages, the bare key from qovi_items.
struct Named {
  std::string name;
  Json value;
};

// Compares names byte by byte. Weeks have a fixed width with leading zeros, so this order is also
// by date: "2025-W09.json" comes before "2025-W10.json".
Json sorted_by_name(std::vector<Named> pages) {
  std::sort(pages.begin(), pages.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
  Json out = Json::array();
  for (auto& p : pages) out.push_back(std::move(p.value));
  return out;
}

}  // namespace

bool is_week_name(std::string_view week) {
  // The length is tested first, so the slices and indexes that follow stay inside the text.
  if (week.size() != 8 || !digits(week.substr(0, 4)) || week.substr(4, 2) != "-W" || !digits(week.substr(6, 2)))
    return false;
  // "2025-W07" gives 0 * 10 + 7 = 7 and passes; "2025-W00" and "2025-W54" fail. Week 53 passes for
  // every year, whether or not that year has one.
  int n = (week[6] - '0') * 10 + (week[7] - '0');
  return n >= 1 && n <= 53;
}

bool is_page_key(std::string_view key) {
  // The order matters: back() is read only for a key that is_safe_name has accepted.
  return is_safe_name(key, "-") && key.back() != '-';
}

std::expected<void, std::string> qovi_save(const StoreScope& s, std::string_view user, std::string_view week,
                                           std::string_view json) {
  auto dir = TRY(qovi_user_dir(s, user));
  if (!is_week_name(week)) return fail("not a week");
  // The size is tested before parsing, so an oversized text costs no parse. Exactly kPageLimit
  // bytes still passes.
  if (json.size() > kPageLimit) return fail("this page is too large to keep");
  if (!names_itself(json, "week", week)) return fail("not a page");
  // The text is written as it came, not serialised again from the parsed value, so its spacing and
  // member order survive.
  return write_file_beneath(*s.app_data, dir / (std::string(week) + ".json"), json);
}

Json qovi_pages(const StoreScope& s, std::string_view user) {
  auto dir = qovi_user_dir(s, user);
  // A person whose folder cannot be resolved gets an empty list, not an error; qovi_items reports
  // the error instead.
  if (!dir) return Json::array();
  OpenFolder folder(*s.app_data, *dir);
  std::vector<Named> pages;
  std::string buffer;
  for (auto& entry : folder.entries()) {
    const std::string& name = entry.name;
    // 13 is the 8 characters of a week plus the 5 of ".json".
    if (name.size() != 13 || !name.ends_with(".json") || !is_week_name(std::string_view(name).substr(0, 8))) continue;
    auto text = folder.read(entry, buffer);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    // This empties entry.name, and name is a reference to it, so neither may be read after this
    // line.
    pages.push_back({std::move(entry.name), std::move(*v)});
  }
  // A page whose "week" names another week (left by an older writer) is still listed, but never beside the file
  // that holds that week under its own name: the front end keys pages by "week", so the stale one could hide the
  // newer save.
  auto names_week = [](const Named& p) -> std::string {
    auto it = p.value.find("week");
    return it != p.value.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // A page without a text "week" yields ".json" here, which no listed file is called, so it never
  // owns a week and is never dropped as a stale copy either.
  auto own = [&](const Named& p) { return names_week(p) + ".json" == p.name; };
  // Owners are collected in a full pass before anything is erased, because a stale page may come
  // before its owner. If 2025-W06.json says "2025-W07" and 2025-W07.json does too, the first is
  // dropped; without the second file it stays.
  std::vector<std::string> owned;
  for (const auto& p : pages)
    if (own(p)) owned.push_back(names_week(p));
  std::erase_if(pages, [&](const Named& p) {
    return !own(p) && std::find(owned.begin(), owned.end(), names_week(p)) != owned.end();
  });
  return sorted_by_name(std::move(pages));
}

std::expected<void, std::string> qovi_forget_week(const StoreScope& s, std::string_view user, std::string_view week) {
  if (!is_week_name(week)) return fail("not a week");
  auto dir = TRY(qovi_user_dir(s, user));
  return remove_file_beneath(*s.app_data, dir / (std::string(week) + ".json"));
}

std::expected<void, std::string> qovi_forget_all(const StoreScope& s, std::string_view user) {
  auto root = qovi_root_dir(s);
  if (!root) return fail(kNoDataFolder);
  // This is the whole person folder, so the crits, stories and other keyed pages inside it go
  // along with the weeks.
  auto dir = TRY(person_dir(*root, s.env, user));
  // The folders on the way are checked first: a link among them is refused, never followed.
  if (auto on_the_way = open_folder_beneath(*s.app_data, dir.parent_path());
      !on_the_way && on_the_way.error() != ENOENT)
    return std::unexpected(io_error_text(on_the_way.error()));
  std::error_code ec;
  // A folder that is already gone counts as success: ENOENT passes the check above, and remove_all
  // reports no error for a path that does not exist.
  fs::remove_all(dir, ec);  // removes links inside (or the folder's own link), never what they point at
  if (ec) return std::unexpected(io_error_text(ec.value()));
  return {};
}

std::expected<void, std::string> qovi_item_save(const StoreScope& s, std::string_view user, std::string_view kind,
                                                std::string_view key, std::string_view json) {
  auto dir = TRY(qovi_kind_dir(s, user, kind));
  if (!is_page_key(key)) return fail("not a name");
  if (json.size() > kPageLimit) return fail("this page is too large to keep");
  // The key inside must match because qovi_items lists a file only when its "key" equals its file
  // name; a mismatched page would be stored but never shown.
  if (!names_itself(json, "key", key)) return fail("not a page");
  return write_file_beneath(*s.app_data, dir / (std::string(key) + ".json"), json);
}

std::expected<Json, std::string> qovi_items(const StoreScope& s, std::string_view user, std::string_view kind) {
  auto dir = TRY(qovi_kind_dir(s, user, kind));
  OpenFolder folder(*s.app_data, dir);
  std::vector<Named> pages;
  std::string buffer;
  for (const auto& entry : folder.entries()) {
    const std::string& name = entry.name;
    if (name.size() < 5 || !name.ends_with(".json")) continue;
    std::string stem = name.substr(0, name.size() - 5);
    if (!is_page_key(stem)) continue;
    auto text = folder.read(entry, buffer);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    auto k = v->find("key");
    // Stricter than qovi_pages: a file a.json whose "key" says "b" is left out even when there is
    // no b.json.
    if (k == v->end() || !k->is_string() || k->get_ref<const std::string&>() != stem) continue;
    pages.push_back({std::move(stem), std::move(*v)});
  }
  return sorted_by_name(std::move(pages));
}

std::expected<void, std::string> qovi_item_forget(const StoreScope& s, std::string_view user, std::string_view kind,
                                                  std::string_view key) {
  auto dir = TRY(qovi_kind_dir(s, user, kind));
  if (!is_page_key(key)) return fail("not a name");
  // The kind has already picked the folder, so a page with the same key under another kind stays.
  return remove_file_beneath(*s.app_data, dir / (std::string(key) + ".json"));
}

Json qovi_moments(const StoreScope& s, std::string_view user) {
  Json out = Json::object();
  out["env"] = s.env;
  out["user"] = std::string(user);
  // All three members are set before any check, so a caller gets the same shape with an empty
  // array when the person or the root is refused.
  Json& moments = out["moments"] = Json::array();
  auto root = caught_root_dir(s);
  if (!root || !is_safe_env_id(s.env) || !is_safe_user_name(user)) return out;
  // This path is joined by hand and not through person_dir, so the environment and user names must
  // have passed the checks above.
  fs::path person = *root / s.env / user;
  for (const auto& entry : OpenFolder(*s.app_data, person).entries()) {
    const std::string& room = entry.name;
    if (!is_room_name(room)) continue;
    // A plain file named like a room lists as nothing.
    for (auto& m : read_moments(*s.app_data, person / room)) {
      // Overwrites any "room" in the record, so the folder decides. Moments stay grouped by room,
      // newest first within each one, with no sorting across rooms.
      m["room"] = room;
      moments.push_back(std::move(m));
    }
  }
  return out;
}

// ---- Commands ---------------------------------------------------------------------------------------------

void register_qovi_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  using Scope = const StoreScope&;
  // The user is not among the arguments read from the page; the handler receives it from
  // register_person_command. The return type is spelled out because qovi_pages gives a bare Json
  // and not a Result.
  register_person_command(c, sources, "qovi_pages", reads(),
                          [](Scope s, const S& user) -> Result<Json> { return qovi_pages(s, user); });
  register_person_command(c, sources, "qovi_save", reads(arg<S>("week"), arg<S>("json")),
                          [](Scope s, const S& user, const S& week, const S& json) {
                            return null_or_error(qovi_save(s, user, week, json));
                          });
  register_person_command(c, sources, "qovi_forget_week", reads(arg<S>("week")),
                          [](Scope s, const S& user, const S& week) {
                            return null_or_error(qovi_forget_week(s, user, week));
                          });
  register_person_command(c, sources, "qovi_forget_all", reads(),
                          [](Scope s, const S& user) { return null_or_error(qovi_forget_all(s, user)); });
  register_person_command(c, sources, "qovi_item_save", reads(arg<S>("kind"), arg<S>("key"), arg<S>("json")),
                          [](Scope s, const S& user, const S& kind, const S& key, const S& json) {
                            return null_or_error(qovi_item_save(s, user, kind, key, json));
                          });
  register_person_command(c, sources, "qovi_items", reads(arg<S>("kind")),
                          [](Scope s, const S& user, const S& kind) { return qovi_items(s, user, kind); });
  register_person_command(c, sources, "qovi_item_forget", reads(arg<S>("kind"), arg<S>("key")),
                          [](Scope s, const S& user, const S& kind, const S& key) {
                            return null_or_error(qovi_item_forget(s, user, kind, key));
                          });
  register_person_command(c, sources, "qovi_moments", reads(),
                          [](Scope s, const S& user) -> Result<Json> { return qovi_moments(s, user); });
}

}  // namespace kelm
