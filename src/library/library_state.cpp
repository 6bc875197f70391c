/*
 * Keeps what the Library remembers between openings: each tool's last listing entry, the versions
 * run on this computer, and the records of open tool views with their permission questions. A
 * listing answer flows through fetch_library_listing into listing_from_answer, which refreshes the
 * cached entry when the call succeeded and may fall back on it when the call failed. The version
 * functions share one versions.json per environment, so a listed version can be compared with what
 * ran before. The view functions work on `Packages` and take its guards one after the other, never
 * nested.
 */
#include "library/library_state.h"

#include <charconv>
#include <fstream>
#include <thread>

#include "core/files.h"
#include "core/watchdog.h"
#include "platform/json_compact.h"
#include "platform/paths.h"
#include "signin/api_client.h"

namespace kelm {

namespace {

std::optional<std::filesystem::path> listing_path(std::string_view env_id, const std::string& id) {
  auto dir = library_dir(env_id);
  if (!dir) return std::nullopt;
  return *dir / (id + ".listing.json");
}

// Arrays compare part by part from the left, as numbers: 1.9.0 is older than 1.10.0 because 9 <
// 10, where a text comparison would say the opposite. Equal versions are not older.
bool older(const std::array<std::uint64_t, 3>& a, const std::array<std::uint64_t, 3>& b) {
  return a < b;
}

}  // namespace

void write_library_file(const std::filesystem::path& path, std::string_view data) {
  std::error_code ec;
  // The error_code overload keeps a failed folder creation from throwing; the stream then fails to
  // open and ignores the write.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool is_package_label(std::string_view label) {
  return label.starts_with("tool-") &&
         (label.find("-pkg-") != std::string_view::npos || label.find("-try-") != std::string_view::npos);
}

std::optional<std::filesystem::path> library_dir(std::string_view env_id) {
  auto cache = paths::app_cache_dir();
  if (!cache) return std::nullopt;
  return *cache / "library" / std::string(env_id);
}

std::optional<std::array<std::uint64_t, 3>> parse_tool_version(std::string_view text) {
  std::array<std::uint64_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    std::string_view part = text.substr(0, dot);
    if (part.starts_with('+')) part.remove_prefix(1);
    // Only one plus is stripped, so "++1" fails here, as does an empty part such as the middle of
    // "1..2".
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out[i]);
    // A part of digits can still overflow: 18446744073709551615 fits, one more makes from_chars
    // report an error.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return out;
}

std::map<std::string, std::string> read_versions_seen(std::string_view env_id) {
  std::map<std::string, std::string> out;
  auto dir = library_dir(env_id);
  if (!dir) return out;
  auto text = read_whole_file(*dir / "versions.json");
  if (!text) return out;
  auto json = parse_json_text(*text);
  if (!json || !json->is_object()) return out;
  for (auto& [k, v] : json->items()) {
    // One value that is not a string discards the whole map, including entries already copied, so
    // callers never see a partial one.
    if (!v.is_string()) return {};
    out[k] = v.get<std::string>();
  }
  return out;
}

void record_version_run(std::string_view env_id, const std::string& id, const std::string& version) {
  auto seen = read_versions_seen(env_id);
  auto given = parse_tool_version(version);
  // An equal or newer stored version stays, so running 1.2.0 after 1.3.0 leaves 1.3.0 on record
  // and the file untouched.
  if (auto it = seen.find(id); it != seen.end())
    if (auto stored = parse_tool_version(it->second); stored && given && !older(*stored, *given)) return;
  seen[id] = version;
  auto dir = library_dir(env_id);
  if (!dir) return;
  // Through the atomic writer: a torn versions.json would forget every version run and let an older one in.
  (void)write_file_atomically(*dir / "versions.json", Json(seen).dump());
}

bool listing_is_older(std::string_view env_id, const std::string& id, const std::string& listed) {
  auto seen = read_versions_seen(env_id);
  auto it = seen.find(id);
  if (it == seen.end()) return false;
  auto stored = parse_tool_version(it->second);
  auto given = parse_tool_version(listed);
  // Both sides must parse before the listing can count as older; a tool never run here has no
  // entry and gives false.
  return stored && given && older(*given, *stored);
}

std::optional<PkgRef> pkg_ref_from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  PkgRef ref;
  // All four fields must be present as strings. A missing one fails the whole entry, so callers
  // never hold a half-filled PkgRef.
  for (auto [key, field] : {std::pair{"version", &PkgRef::version}, std::pair{"url", &PkgRef::url},
                            std::pair{"sha256", &PkgRef::sha256}, std::pair{"signature", &PkgRef::signature}}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    ref.*field = it->get<std::string>();
  }
  return ref;
}

std::string pkg_ref_text(const PkgRef& ref) {
  OrderedJson j{{"version", ref.version}, {"url", ref.url}, {"sha256", ref.sha256}, {"signature", ref.signature}};
  return j.dump();
}

Result<ListingAnswer> listing_from_answer(std::string_view env_id, const std::string& id,
                                          const std::expected<Json, std::string>& answer) {
  // Empty when the cache folder is unknown; the answer is then still used, only without saving,
  // deleting or reading a cached entry.
  auto cache = listing_path(env_id, id);
  if (answer) {
    std::optional<PkgRef> ref;
    auto items = answer->is_object() ? answer->find("items") : answer->end();
    if (answer->is_object() && items != answer->end() && items->is_array())
      for (const auto& item : *items)
        if (item.is_object() && item.contains("id") && item["id"].is_string() && item["id"] == id) {
          if (item.contains("package")) ref = pkg_ref_from_json(item["package"]);
          // The first item with this id decides, even when its package is absent or malformed;
          // `ref` then stays empty and the tool counts as not listed.
          break;
        }
    if (ref) {
      if (cache) write_library_file(*cache, pkg_ref_text(*ref));
      return ListingAnswer{*ref};
    }
    // Without this removal, a later failed call would bring the delisted tool back from the cache.
    if (cache) (void)remove_file_if_there(*cache);
    return ListingAnswer{NotListed{}};
  }
  const std::string& text = answer.error();
  // Being signed out and errors already marked "[lib-" reach the caller unchanged; only other
  // failures may be answered from the cached entry.
  if (text == kSignedOut || text.starts_with("[lib-")) return fail(text);
  if (cache)
    if (auto saved = read_whole_file(*cache))
      if (auto json = parse_json_text(*saved))
        if (auto ref = pkg_ref_from_json(*json)) return ListingAnswer{*ref};
  return fail(kLibOffline);
}

rt::Awaitable<Result<ListingAnswer>> fetch_library_listing(Environment env, Auth& auth, std::string id) {
  // Copied first, because `env` is moved into the call and the id is needed after it.
  std::string env_id = env.id;
  auto answer = co_await api_call(std::move(env), auth, "GET", "/v1/library", std::nullopt);
  co_return listing_from_answer(env_id, id, answer);
}

void close_package_windows(Shell* shell, Packages& packages, const std::optional<std::string>& id) {
  std::vector<std::string> closed;
  packages.windows.with([&](auto& windows) {
    if (shell)
      for (const auto& label : shell->view_labels()) {
        if (!is_package_label(label)) continue;
        auto it = windows.find(label);
        // Views are matched to a tool through their records, so this loop has to run before the
        // records are erased below.
        if (id && (it == windows.end() || it->second.tool_id != *id)) continue;
        if (shell->close_view(label)) closed.push_back(label);
      }
    std::erase_if(windows, [&](const auto& entry) { return !id || entry.second.tool_id == *id; });
  });
  packages.questions.with([&](auto& questions) {
    std::erase_if(questions, [&](const auto& entry) {
      const std::string& label = entry.second.label;
      // Erasing a question also ends its wait, through the OpenQuestion destructor. With no id
      // given, questions of package labels go even if their view was not among those just closed.
      return std::find(closed.begin(), closed.end(), label) != closed.end() || (!id && is_package_label(label));
    });
  });
}

void forget_storage(Shell* shell, Packages& packages, bool close_windows) {
  if (close_windows) close_package_windows(shell, packages, std::nullopt);
  // Each tool view's persistent store is a folder below library-profiles, so removing the folder removes them all.
  if (auto data = paths::app_data_dir()) start_profile_folder_removal(*data / "library-profiles");
}

std::optional<PackageWindow> reusable_window(Packages& packages, const std::string& label, std::string_view version) {
  return packages.windows.with([&](auto& windows) -> std::optional<PackageWindow> {
    auto it = windows.find(label);
    if (it == windows.end() || !it->second.package || it->second.package->version != version) return std::nullopt;
    // The returned copy shares ownership of the package, so the package stays alive even if the
    // record is erased once the lock is released.
    return it->second;
  });
}

void library_answer(Packages& packages, std::uint64_t req) {
  std::optional<OpenQuestion> taken;
  packages.questions.with([&](auto& questions) {
    if (auto it = questions.find(req); it != questions.end()) {
      // Moving the question out leaves the map entry without a signal, so erasing it finishes
      // nothing; the wait ends below, after the lock is released.
      taken = std::move(it->second);
      questions.erase(it);
    }
  });
  if (taken && taken->signal) taken->signal->finish();
}

}  // namespace kelm
